#pragma once

// What each instruction set's compilation of the fast path offers the
// dispatcher (VoiceLanes.cpp); this header needs no lane types. A
// renderVoiceSums that returns false has rendered nothing: the voices do not
// share what the lanes take from the first of them.

#include "Voice.h"
#include "VoiceLanes.h"

#include <cstdint>

namespace tesk::lanepath
{

#define TESK_DECLARE_LANE_PATH(isa)                                                                                    \
 namespace isa                                                                                                         \
 {                                                                                                                     \
 bool renderVoiceSums (Voice* const (&voices)[numLaneVoices], float*, int) noexcept;                                  \
 void saturate (float*, int, float) noexcept;                                                                          \
 }

TESK_DECLARE_LANE_PATH (sse2)
#if TESK_HAVE_AVX2_PATH
TESK_DECLARE_LANE_PATH (avx2)
TESK_DECLARE_LANE_PATH (avx512)
#endif

#undef TESK_DECLARE_LANE_PATH

} // namespace tesk::lanepath
