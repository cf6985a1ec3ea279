#pragma once

// The lane kernels of both compilations as lists, each kernel beside the C
// library function it reproduces, for the programs that compare the two: the
// exhaustive proof, the tests and the benchmarks.
//
// The lists are plain data built in the kernels' own translation units
// (LaneKernelsAvx2.cpp, LaneKernelsSse2.cpp): code compiled for AVX2 must not
// share an inline function with code that runs without it, so those units
// instantiate nothing but the kernels.

#include <cstddef>

namespace tesk
{

using LaneArrayFunction = void (*) (const float* in, float* out, std::size_t count);

struct LaneKernel
{
    const char* name;            // the library function's name, then " fused" for the FMA variant
    float (*library) (float);    // the C library function it reproduces
    bool fused;                  // reproduces the library's FMA build
    LaneArrayFunction overArray; // count is a multiple of 8
    // Runs `steps` calls where each input depends on the previous result, the
    // shape of the filter's chain of tanh calls; returns the last result.
    void (*chain) (float* lanes, int steps);
};

struct LaneKernelList
{
    const char* instructionSet;
    LaneKernel kernels[5];
    int count;
};

LaneKernelList sse2LaneKernels() noexcept;

// Only where the compiler can build them (x86-64 GCC or Clang); call only when
// cpuRunsAvx2Kernels() says so.
LaneKernelList avx2LaneKernels() noexcept;
bool cpuRunsAvx2Kernels() noexcept;

} // namespace tesk
