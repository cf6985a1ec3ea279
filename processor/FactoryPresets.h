#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "voice/SynthSettings.h"

namespace tesk
{

// One factory sound: a complete settings record plus its own patch cables.
// The processor offers the bank as host programs and the panel's preset bar
// lists it; a preset's position in the bank is its program number.
struct Preset
{
    // Copies both texts (zero-terminated UTF-8), the settings and the cables;
    // the cable storage is sized to the list, so an empty list allocates nothing.
    Preset (const char* category, const char* name, const SynthSettings& settings, std::initializer_list<Cable> cables);

    // Takes over the texts and the cable storage. The source is left with empty
    // texts and an empty cable list that owns no storage.
    Preset (Preset&& other) noexcept;
    Preset& operator= (Preset&& other) noexcept;

    Preset (const Preset&) = delete;
    Preset& operator= (const Preset&) = delete;

    ~Preset();

    std::string category; // UTF-8
    std::string name;     // UTF-8, may hold " \xE2\x80\x94 " (an em dash)
    SynthSettings settings;
    std::vector<Cable> cables; // exactly this preset's cables, in stored order
};

// Builds the 31 factory presets in bank order. Only getFactoryPresets() needs
// to call it; everything else should share that one bank.
std::vector<Preset> createFactoryPresets();

// The factory bank, built on first use and constant from then on. Every call
// returns the same object, safe to read from any thread without a lock.
const std::vector<Preset>& getFactoryPresets();

} // namespace tesk
