#pragma once

// One instruction set's compilation of the fast path: included by
// VoiceLanesAvx2.cpp and VoiceLanesSse2.cpp after they define TESK_LANES_ISA.

#include "LaneKernelTable.h"
#include "VoiceLanesIsa.h"
#include "VoiceLanesStep.h"

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

namespace tesk::lanepath::TESK_LANES_ISA
{

namespace
{
using tesk::TESK_LANES_ISA::FloatLanes;
using tesk::TESK_LANES_ISA::numLanes;

// True when the kernel gives the C library's bits on every probe input: the
// kernels' own inputs of interest, then pseudo-random bit patterns.
template <typename Kernel>
bool agrees (Kernel kernel, float (*library) (float)) noexcept
{
    using tesk::kernelProbeInputs;
    constexpr int numListed = static_cast<int> (sizeof (kernelProbeInputs) / sizeof (kernelProbeInputs[0]));
    constexpr int numRandom = 8192;

    uint32_t random = 0x9e3779b9u;
    for (int start = 0; start < numListed + numRandom; start += numLanes)
    {
        float in[numLanes];
        for (int i = 0; i < numLanes; ++i)
        {
            const int n = start + i;
            if (n < numListed)
            {
                in[i] = kernelProbeInputs[n];
            }
            else
            {
                random ^= random << 13;
                random ^= random >> 17;
                random ^= random << 5;
                std::memcpy (&in[i], &random, sizeof (float));
            }
        }

        FloatLanes x;
        std::memcpy (&x, in, sizeof (x));
        const FloatLanes y = kernel (x);
        for (int i = 0; i < numLanes; ++i)
        {
            const float expected = library (in[i]);
            const float got = y[i];
            if (std::memcmp (&expected, &got, sizeof (float)) != 0)
                return false;
        }
    }
    return true;
}

// Agreement with the library both as the processor runs (denormals flushed to
// zero and read as zero) and with IEEE defaults.
template <typename Kernel>
bool agreesInBothModes (Kernel kernel, float (*library) (float)) noexcept
{
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr (saved & ~0x8040u);
    const bool plain = agrees (kernel, library);
    _mm_setcsr (saved | 0x8040u);
    const bool flushed = agrees (kernel, library);
    _mm_setcsr (saved);
    return plain && flushed;
}
} // namespace

LaneKernelChoice probe() noexcept
{
    using namespace tesk::TESK_LANES_ISA;
    namespace d = tesk::TESK_LANES_ISA::detail;

    LaneKernelChoice c;
    c.tanhKernel = agreesInBothModes ([] (FloatLanes x) { return tanhLanes (x); }, d::libraryTanh)
                   && agreesInBothModes ([] (FloatLanes x) { return tanhBelowOneLanes (x); }, d::libraryTanh);

#ifdef __FMA__
    if (agreesInBothModes ([] (FloatLanes x) { return expLanes<true> (x); }, d::libraryExp))
        c.expKernel = 2;
    if (agreesInBothModes ([] (FloatLanes x) { return exp2Lanes<true> (x); }, d::libraryExp2))
        c.exp2Kernel = 2;
#endif
    if (c.expKernel == 0 && agreesInBothModes ([] (FloatLanes x) { return expLanes<false> (x); }, d::libraryExp))
        c.expKernel = 1;
    if (c.exp2Kernel == 0 && agreesInBothModes ([] (FloatLanes x) { return exp2Lanes<false> (x); }, d::libraryExp2))
        c.exp2Kernel = 1;
#ifdef __FMA__
    if (agreesInBothModes ([] (FloatLanes x) { return sinLanes<true> (x); },
                           tesk::TESK_LANES_ISA::laneMathDetail::librarySin))
        c.sinKernel = 2;
#endif
    if (c.sinKernel == 0
        && agreesInBothModes ([] (FloatLanes x) { return sinLanes<false> (x); },
                              tesk::TESK_LANES_ISA::laneMathDetail::librarySin))
        c.sinKernel = 1;
    return c;
}

bool renderVoiceSums (const LaneKernelChoice& choice, Voice* const (&voices)[numLaneVoices], float* sums,
                      int count) noexcept
{
    return tesk::TESK_LANES_ISA::renderVoiceSums (choice, voices, sums, count);
}

void saturate (const LaneKernelChoice& choice, float* samples, int count, float drive) noexcept
{
    tesk::TESK_LANES_ISA::saturate (choice, samples, count, drive);
}

} // namespace tesk::lanepath::TESK_LANES_ISA
