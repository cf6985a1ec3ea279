// Test entry point for everything that links JUCE: the main thread becomes
// JUCE's message thread, and every JUCE assertion fails the running test.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>

namespace
{
std::atomic<int> tolerated { 0 };

class AssertionLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure") && tolerated.load() == 0)
        {
            if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
                ADD_FAILURE() << message;
            else
                std::cerr << message << std::endl;
            return;
        }

        std::cerr << message << std::endl;
    }
};
} // namespace

namespace testsupport
{
ToleratedAssertions::ToleratedAssertions() { ++tolerated; }
ToleratedAssertions::~ToleratedAssertions() { --tolerated; }
} // namespace testsupport

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        AssertionLogger logger;
        juce::Logger::setCurrentLogger (&logger);
        result = RUN_ALL_TESTS();
        juce::Logger::setCurrentLogger (nullptr);
    }
    return result;
}
