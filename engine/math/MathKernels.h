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
    KernelArrayFunction overArray; // count is a multiple of 8
    // Runs `steps` calls where each input depends on the previous result, the
    // shape of the filter's chain of tanh calls; returns the last result.
    void (*chain) (float* lanes, int steps);
};

struct MathKernelList
{
    const char* compilation; // "scalar", "sse2", "avx2" or "avx512"
    MathKernel kernels[8];
    int count;
    // The lanes' clamp, limit(x, low, high), over an array, for the tests;
    // null in the scalar list.
    void (*limit) (const float* in, float* out, std::size_t count, float low, float high);
};

// Inputs where the kernels change branch or where a slip would show: each
// function's edge classes and branch boundaries, and the inputs on which
// glibc's FMA builds of expf and sinf give other results than its plain
// build (which the kernels follow).
inline constexpr float kernelEdgeInputs[] = {
    0x1.04845ep+5f,
    -0x1.f8cbb2p+5f,
    0x1.ab6152p+5f,
    -0x1.46b80ep+6f,
    // Signed zeros, subnormals, tiny, huge, infinities and NaNs (the
    // library returns x + x for them, keeping payload and sign).
    0.0f,
    -0.0f,
    0x1p-140f,
    -0x1.8p-149f,
    0x1p-60f,
    -0x1p-30f,
    1.0e30f,
    -1.0e30f,
    __builtin_inff(),
    -__builtin_inff(),
    __builtin_nanf (""),
    -__builtin_nanf ("0x123"),
    // tanh's branches: 2^-55, 2^-26, 1 and 22, and each of expm1's ways of
    // scaling by 2^k.
    0x1p-55f,
    -0x1p-26f,
    0.17f,
    -0.5f,
    0.99999994f,
    1.0f,
    -3.0f,
    10.0f,
    -21.999998f,
    22.0f,
    // exp2f and expf: the edges of the table-driven range, overflow,
    // underflow to zero and to the smallest subnormal.
    0.015625f,
    -88.0f,
    88.72283f,
    88.72284f,
    -103.278f,
    -103.97209f,
    127.99999f,
    128.0f,
    -149.5f,
    -150.0f,
    // sinf: the direct branch, each quadrant, the fast and the long
    // reduction.
    0x1p-13f,
    0.74999994f,
    0.75f,
    2.3561945f,
    3.9269907f,
    5.497787f,
    6.2831855f,
    -119.99999f,
    120.0f,
    1.0e6f,
    -0x1.99999ap+40f,
    // logf: 1, the smallest normal, subnormals, negatives.
    0x1p-126f,
    0x1.fffffep-127f,
    -1.0f,
    0x1.66p-1f,
};

MathKernelList scalarMathKernels() noexcept;
MathKernelList sse2MathKernels() noexcept;

// Only where the compiler can build them (x86-64 GCC or Clang); call only when
// cpuRunsAvx2() or cpuRunsAvx512() (CpuFeatures.h) says so.
MathKernelList avx2MathKernels() noexcept;
MathKernelList avx512MathKernels() noexcept;

} // namespace tesk
