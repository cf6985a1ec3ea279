// Test entry point for everything that links JUCE: the main thread becomes
// JUCE's message thread, and every JUCE assertion fails the running test.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>

#if JUCE_LINUX
# include <dlfcn.h>
#endif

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
// This program is not a JUCE application, so JUCE leaves Xlib's default error
// handler in place, and that ends the process on any X error. Under a virtual
// display without a window manager, a window without a native title bar (an
// alert box) raises one. Ignore X errors, as JUCE does for its applications.
void ignoreXErrors()
{
#if JUCE_LINUX
    using Handler = int (*) (void*, void*);
    static const Handler ignore = [] (void*, void*) { return 0; };
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler (ignore);
#endif
}
} // namespace

namespace testsupport
{
ToleratedAssertions::ToleratedAssertions()
{
    ++tolerated;
}
ToleratedAssertions::~ToleratedAssertions()
{
    --tolerated;
}
} // namespace testsupport

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        ignoreXErrors();
        AssertionLogger logger;
        juce::Logger::setCurrentLogger (&logger);
        result = RUN_ALL_TESTS();
        juce::Logger::setCurrentLogger (nullptr);
    }
    return result;
}
