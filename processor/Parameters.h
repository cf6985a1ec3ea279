#pragma once

// The 51 parameters, declared once. The layout, the per-block settings
// snapshot, the program loader, the saved-state checks and the tests all read
// this table, so an id appears in exactly one place.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace tesk
{

enum class ParameterKind
{
    floating,
    choice,
    toggle,
    integer
};

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float interval;                     // linear float ranges; 0 marks a skewed range
    float centre;                       // skewed ranges: the value at half travel
    float defaultValue;                 // plain units; a choice's index; a toggle's 0 or 1
    const char* label;                  // floats only
    std::array<const char*, 5> choices; // choice texts, unused entries null
};

inline constexpr std::size_t numParameters = 51;

namespace detail
{
using K = ParameterKind;
constexpr std::array<const char*, 5> waves { "Triangle", "Saw", "Square", "Pulse", nullptr };
constexpr std::array<const char*, 5> none {};

constexpr ParameterSpec linear (const char* id, const char* name, float lo, float hi, float step, float def,
                                const char* label = "")
{
    return { id, name, K::floating, lo, hi, step, 0.0f, def, label, none };
}

constexpr ParameterSpec skewed (const char* id, const char* name, float lo, float hi, float centre, float def,
                                const char* label)
{
    return { id, name, K::floating, lo, hi, 0.0f, centre, def, label, none };
}

constexpr ParameterSpec choice (const char* id, const char* name, std::array<const char*, 5> texts, int def)
{
    int count = 0;
    while (count < 5 && texts[static_cast<std::size_t> (count)] != nullptr)
        ++count;
    return {
        id, name, K::choice, 0.0f, static_cast<float> (count - 1), 1.0f, 0.0f, static_cast<float> (def), "", texts
    };
}

constexpr ParameterSpec toggle (const char* id, const char* name)
{
    return { id, name, K::toggle, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "", none };
}

constexpr ParameterSpec integer (const char* id, const char* name, int lo, int hi, int def)
{
    return {
        id, name, K::integer, static_cast<float> (lo), static_cast<float> (hi), 1.0f, 0.0f, static_cast<float> (def),
        "", none
    };
}
} // namespace detail

inline constexpr std::array<ParameterSpec, numParameters> parameterTable {
    detail::choice ("osc1Wave", "VCO 1 Wave", detail::waves, 1),
    detail::choice ("osc2Wave", "VCO 2 Wave", detail::waves, 2),
    detail::choice ("osc1Octave", "VCO 1 Range", { "32'", "16'", "8'", "4'", nullptr }, 2),
    detail::choice ("osc2Octave", "VCO 2 Range", { "32'", "16'", "8'", "4'", "2'" }, 1),
    detail::linear ("osc2Tune", "VCO 2 Tune", -7.0f, 7.0f, 0.01f, 0.0f, " st"),
    detail::linear ("pulseWidth1", "VCO 1 Pulse Width", 0.05f, 0.95f, 0.001f, 0.5f),
    detail::linear ("pulseWidth2", "VCO 2 Pulse Width", 0.05f, 0.95f, 0.001f, 0.5f),
    detail::linear ("drift", "Analog Drift", 0.0f, 1.0f, 0.001f, 0.12f),
    detail::toggle ("hardSync", "Hard Sync"),
    detail::linear ("osc1Level", "VCO 1 Level", 0.0f, 1.0f, 0.001f, 0.72f),
    detail::linear ("osc2Level", "VCO 2 Level", 0.0f, 1.0f, 0.001f, 0.38f),
    detail::linear ("subLevel", "Sub Level", 0.0f, 1.0f, 0.001f, 0.28f),
    detail::linear ("noiseLevel", "Noise Level", 0.0f, 1.0f, 0.001f, 0.0f),
    detail::linear ("mixerDrive", "Mixer Drive", 0.0f, 1.0f, 0.001f, 0.2f),
    detail::skewed ("cutoff", "Ladder Cutoff", 20.0f, 20000.0f, 1000.0f, 1800.0f, " Hz"),
    detail::linear ("resonance", "Ladder Resonance", 0.0f, 1.05f, 0.001f, 0.22f),
    detail::linear ("filterEnv", "Filter Envelope", -1.0f, 1.0f, 0.001f, 0.35f),
    detail::linear ("keyTrack", "Key Tracking", 0.0f, 1.0f, 0.001f, 0.35f),
    detail::skewed ("attack", "Attack", 0.001f, 10.0f, 0.12f, 0.008f, " s"),
    detail::skewed ("decay", "Decay", 0.005f, 10.0f, 0.35f, 0.22f, " s"),
    detail::linear ("sustain", "Sustain", 0.0f, 1.0f, 0.001f, 0.62f),
    detail::skewed ("release", "Release", 0.005f, 15.0f, 0.45f, 0.28f, " s"),
    detail::skewed ("lfoRate", "LFO Rate", 0.02f, 500.0f, 4.0f, 3.5f, " Hz"),
    detail::choice ("lfoShape", "LFO Shape", { "Triangle", "Square", nullptr, nullptr, nullptr }, 0),
    detail::skewed ("sampleHoldRate", "S&H Rate", 0.05f, 100.0f, 5.0f, 7.0f, " Hz"),
    detail::linear ("attenuverter", "Attenuverter", -1.0f, 1.0f, 0.001f, 1.0f),
    detail::skewed ("hpf", "HPF", 10.0f, 2000.0f, 80.0f, 20.0f, " Hz"),
    detail::linear ("reverbMix", "Reverb Mix", 0.0f, 0.7f, 0.001f, 0.08f),
    detail::linear ("reverbSize", "Reverb Size", 0.05f, 0.98f, 0.001f, 0.55f),
    detail::linear ("output", "Output", -30.0f, 6.0f, 0.1f, -6.0f, " dB"),
    detail::skewed ("glide", "Glide", 0.0f, 2.0f, 0.08f, 0.0f, " s"),
    detail::toggle ("seqEnable", "Sequencer"),
    detail::integer ("seqLength", "Sequence Length", 1, 16, 16),
    detail::choice ("seqRate", "Sequence Rate", { "1/32", "1/16", "1/8", "1/4", nullptr }, 1),
    detail::linear ("seqGate", "Sequence Gate", 0.1f, 0.95f, 0.01f, 0.62f),
    detail::integer ("step1", "Step 1", -24, 24, 0),
    detail::integer ("step2", "Step 2", -24, 24, 0),
    detail::integer ("step3", "Step 3", -24, 24, 0),
    detail::integer ("step4", "Step 4", -24, 24, 0),
    detail::integer ("step5", "Step 5", -24, 24, 0),
    detail::integer ("step6", "Step 6", -24, 24, 0),
    detail::integer ("step7", "Step 7", -24, 24, 0),
    detail::integer ("step8", "Step 8", -24, 24, 0),
    detail::integer ("step9", "Step 9", -24, 24, 0),
    detail::integer ("step10", "Step 10", -24, 24, 0),
    detail::integer ("step11", "Step 11", -24, 24, 0),
    detail::integer ("step12", "Step 12", -24, 24, 0),
    detail::integer ("step13", "Step 13", -24, 24, 0),
    detail::integer ("step14", "Step 14", -24, 24, 0),
    detail::integer ("step15", "Step 15", -24, 24, 0),
    detail::integer ("step16", "Step 16", -24, 24, 0),
};

// Position of a parameter in the table (and in the processor's parameter
// list); usable at compile time, where an unknown id fails to compile.
constexpr std::size_t parameterIndex (std::string_view id)
{
    for (std::size_t i = 0; i < parameterTable.size(); ++i)
        if (id == parameterTable[i].id)
            return i;
    throw "unknown parameter id";
}

inline constexpr std::size_t firstStepParameter = parameterIndex ("step1");

// The range of a skewed parameter: the interval follows the maximum, and the
// skew puts the centre value at half travel.
juce::NormalisableRange<float> makeSkewedRange (float min, float max, float centre);

// The range a parameter of the table is built with.
juce::NormalisableRange<float> parameterRange (const ParameterSpec& spec);

// Choice texts of a choice parameter.
juce::StringArray parameterChoices (const ParameterSpec& spec);

} // namespace tesk
