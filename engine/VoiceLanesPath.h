#pragma once

// One instruction set's compilation of the fast path: included by
// VoiceLanesSse2.cpp, VoiceLanesAvx2.cpp and VoiceLanesAvx512.cpp after they
// define TESK_LANES_ISA.

#include "VoiceLanesIsa.h"
#include "VoiceLanesStep.h"

namespace tesk::lanepath::TESK_LANES_ISA
{

bool renderVoiceSums (Voice* const (&voices)[numLaneVoices], float* sums, int count) noexcept
{
    return tesk::TESK_LANES_ISA::renderVoiceSums (voices, sums, count);
}

void saturate (float* samples, int count, float drive) noexcept
{
    tesk::TESK_LANES_ISA::saturate (samples, count, drive);
}

} // namespace tesk::lanepath::TESK_LANES_ISA
