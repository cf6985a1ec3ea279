#pragma once

// The engine's math kernels as lists, each beside the C library function it
// reproduces: the scalar functions (ScalarMath.h) and the lane kernels of
// every compilation (LaneMath.h), for the programs that compare them with
// glibc, the oracle: the exhaustive proof, the tests and the benchmarks.
//
// The lists are plain data built in the kernels' own translation units
// (MathKernelsScalar.cpp, MathKernelsSse2.cpp, ...): code compiled for AVX2
// must not share an inline function with code that runs without it, so
// those units instantiate nothing but the kernels.

#include "simd/LanePaths.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tesk
{

// A float's bits and back, for the programs that walk inputs by bit pattern.
inline float fromBits (uint32_t bits) noexcept
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

inline uint32_t toBits (float f) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &f, sizeof (bits));
    return bits;
}

using KernelArrayFunction = void (*) (const float* in, float* out, std::size_t count);

struct MathKernel
{
    const char* name;              // the library function's name, then what else tells two of its kernels apart
    float (*library) (float);      // the C library function it reproduces (glibc's is the oracle)
    KernelArrayFunction overArray; // count is a multiple of numVoices, the lanes' width
    // Runs `steps` calls where each input depends on the previous result, the
    // shape of the filter's chain of tanh calls, on numVoices values side by
    // side; leaves the last results in `lanes`.
    void (*chain) (float* lanes, int steps);
};

inline constexpr int maxKernelsPerList = 8;

struct MathKernelList
{
    const char* compilation; // its path's name (lanePathName)
    MathKernel kernels[maxKernelsPerList];
    int count; // the first `count` kernels are the list
    // The lanes' clamp, limit(x, low, high), over an array, for the tests;
    // null in the scalar list.
    void (*limit) (const float* in, float* out, std::size_t count, float low, float high);
};

// True for each of a function's kernels: "tanhf" and "tanhf below 1" are
// both tanhf's.
bool isKernelOf (const MathKernel& kernel, const char* function) noexcept;

// The list of the compilation a path renders with (the scalar path computes
// with the scalar functions); only for a path isLanePathAvailable() says
// this processor runs.
MathKernelList mathKernels (LanePath path) noexcept;

// The lists themselves, each made in its compilation's own translation unit
// (MathKernelsScalar.cpp, MathKernelsSse2.cpp, ...).
MathKernelList scalarMathKernels() noexcept;
#define TESK_DECLARE_MATH_KERNEL_LIST(isa, cpuCheck)                                                                   \
 namespace isa                                                                                                         \
 {                                                                                                                     \
 MathKernelList mathKernelList() noexcept;                                                                             \
 }
TESK_LANE_COMPILATIONS (TESK_DECLARE_MATH_KERNEL_LIST)
#undef TESK_DECLARE_MATH_KERNEL_LIST

} // namespace tesk
