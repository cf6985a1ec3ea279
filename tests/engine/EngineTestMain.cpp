// Entry point of the engine's tests: where the C library is glibc, it runs
// its plain builds of the math functions, the oracle the engine's math is
// compared with.

#include "GlibcOracle.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    oracle::restartWithPlainBuilds (argv);
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
