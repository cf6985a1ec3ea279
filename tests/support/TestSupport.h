#pragma once

// Helpers shared by every test program that links JUCE, the VST3 host test
// included; helpers that need the plug-in's own code are in
// ProcessorTestSupport.h.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace testsupport
{
// While one of these lives, JUCE assertions are logged instead of failing the
// test: for the few tests that feed JUCE deliberately bad input.
struct ToleratedAssertions
{
    ToleratedAssertions();
    ~ToleratedAssertions();
    ToleratedAssertions (const ToleratedAssertions&) = delete;
    ToleratedAssertions& operator= (const ToleratedAssertions&) = delete;
};

using Bytes = std::vector<juce::uint8>;

// The raw bytes of a MIDI message.
inline Bytes bytesOf (const juce::MidiMessage& m)
{
    return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
}
} // namespace testsupport
