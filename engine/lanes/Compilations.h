#pragma once

// Each instruction set's compilation of the lanes as the one dispatcher
// (VoiceLanes.cpp) sees it; this header needs no lane types. Each is the same
// source (Compilation.inc) compiled for its instruction set, in a namespace of
// its own, one for every entry of TESK_LANE_COMPILATIONS (simd/LanePaths.h).

#include "simd/LanePaths.h"
#include "voice/Voice.h"

namespace tesk
{

struct LaneCompilation
{
    // False, with nothing rendered, when the voices do not share what the
    // lanes take from the first of them.
    bool (*renderVoiceSums) (Voice* const (&voices)[numVoices], float* sums, int count) noexcept;
    void (*saturate) (float* samples, int count, float drive) noexcept;
};

// tesk::sse2::compilation (CompilationSse2.cpp), and so on.
#define TESK_DECLARE_LANE_COMPILATION(isa, cpuCheck)                                                                   \
 namespace isa                                                                                                         \
 {                                                                                                                     \
 extern const LaneCompilation compilation;                                                                             \
 }
TESK_LANE_COMPILATIONS (TESK_DECLARE_LANE_COMPILATION)
#undef TESK_DECLARE_LANE_COMPILATION

} // namespace tesk
