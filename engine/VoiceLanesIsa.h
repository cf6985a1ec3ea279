#pragma once

// What each instruction set's compilation of the fast path offers the
// dispatcher (VoiceLanes.cpp). The functions take the MathChoice as three
// plain values so that this header needs no lane types.

#include "Voice.h"
#include "VoiceLanes.h"

#include <cstdint>

namespace tesk::lanepath
{

struct Choice
{
    bool tanhKernel = false;
    int32_t expKernel = 0;
    int32_t exp2Kernel = 0;
    int32_t sinKernel = 0;
};

#define TESK_DECLARE_LANE_PATH(isa)                                                                                    \
 namespace isa                                                                                                         \
 {                                                                                                                     \
 Choice probe() noexcept;                                                                                              \
 void renderVoiceSums (const Choice&, Voice* const (&voices)[numLaneVoices], float*, int) noexcept;                    \
 void saturate (const Choice&, float*, int, float) noexcept;                                                           \
 }

TESK_DECLARE_LANE_PATH (sse2)
#if TESK_HAVE_AVX2_PATH
TESK_DECLARE_LANE_PATH (avx2)
#endif

#undef TESK_DECLARE_LANE_PATH

} // namespace tesk::lanepath
