#pragma once

// Helpers shared by the tests that link the plug-in's code.

#include <juce_audio_processors/juce_audio_processors.h>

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
} // namespace testsupport
