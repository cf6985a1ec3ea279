#pragma once

// The lane kernels of both compilations as lists, each kernel beside the C
// library function it reproduces, for the programs that compare the two: the
// exhaustive proof, the tests and the benchmarks; and the inputs that tell
// which variant of a kernel the running library matches.
//
// The lists are plain data built in the kernels' own translation units
// (LaneKernelsAvx2.cpp, LaneKernelsSse2.cpp): code compiled for AVX2 must not
// share an inline function with code that runs without it, so those units
// instantiate nothing but the kernels.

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

using LaneArrayFunction = void (*) (const float* in, float* out, std::size_t count);

struct LaneKernel
{
    const char* name;            // the library function's name, then " fused" for the FMA variant
                                 // or what else tells two of its kernels apart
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
    LaneKernel kernels[8];
    int count;
    // The lanes' clamp, limit(x, low, high), over an array, for the tests.
    void (*limit) (const float* in, float* out, std::size_t count, float low, float high);
};

// All the inputs on which glibc's FMA build of expf, or of sinf, and its
// plain build give different results (tools/prove_kernels finds them). No
// input tells exp2f's two builds apart: they agree everywhere.
inline constexpr float expfBuildDependentInputs[] = { 0x1.04845ep+5f, -0x1.f8cbb2p+5f };
inline constexpr float sinfBuildDependentInputs[] = {
    0x1.ab6152p+5f,  0x1.46b80ep+6f,  0x1.46ba88p+6f,  0x1.52e6cp+6f,  0x1.9eb0a8p+6f,  0x1.d0f4aap+6f,
    -0x1.ab6152p+5f, -0x1.46b80ep+6f, -0x1.46ba88p+6f, -0x1.52e6cp+6f, -0x1.9eb0a8p+6f, -0x1.d0f4aap+6f,
};

// Inputs on which a kernel variant that does not match the running C library
// shows it: each function's edge classes and branch boundaries, and the
// inputs above.
inline constexpr float kernelProbeInputs[] = {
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
    // sinf: the direct branch, each quadrant, the library's own range.
    0x1p-13f,
    0.74999994f,
    0.75f,
    2.3561945f,
    3.9269907f,
    5.497787f,
    6.2831855f,
    -119.99999f,
    120.0f,
};

LaneKernelList sse2LaneKernels() noexcept;

// Only where the compiler can build them (x86-64 GCC or Clang); call only when
// cpuRunsAvx2Kernels() or cpuRunsAvx512Kernels() says so.
LaneKernelList avx2LaneKernels() noexcept;
bool cpuRunsAvx2Kernels() noexcept;
LaneKernelList avx512LaneKernels() noexcept;
bool cpuRunsAvx512Kernels() noexcept;

} // namespace tesk
