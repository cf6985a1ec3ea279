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

// Runs JUCE's message loop for about this long. JUCE has a loop that returns
// after a while only where modal loops are compiled in, which a test build of
// the shared code does (ORVIK_TEST_BUILD) and the deliverables never do. In
// any other build this does nothing, and the tests that wait for a message
// skip themselves with ORVIK_SKIP_WITHOUT_MESSAGE_LOOP().
inline void runMessageLoop (int milliseconds)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
#else
    juce::ignoreUnused (milliseconds);
#endif
}

#if JUCE_MODAL_LOOPS_PERMITTED
# define ORVIK_SKIP_WITHOUT_MESSAGE_LOOP() static_cast<void> (0)
#else
# define ORVIK_SKIP_WITHOUT_MESSAGE_LOOP()                                                                             \
  GTEST_SKIP() << "waits for JUCE's message loop, which only a test build (-DORVIK_TEST_BUILD=ON) can run"
#endif

using Bytes = std::vector<juce::uint8>;

// The raw bytes of a MIDI message.
inline Bytes bytesOf (const juce::MidiMessage& m)
{
    return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
}
} // namespace testsupport
