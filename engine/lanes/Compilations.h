#pragma once

// Each instruction set's compilation of the lanes as the one dispatcher
// (VoiceLanes.cpp) sees it; this header needs no lane types. Each is the same
// source (Compilation.inc) compiled for its instruction set, in a namespace of
// its own.

#include "lanes/VoiceLanes.h"
#include "voice/Voice.h"

namespace tesk
{

struct LaneCompilation
{
    // False, with nothing rendered, when the voices do not share what the
    // lanes take from the first of them.
    bool (*renderVoiceSums) (Voice* const (&voices)[numLaneVoices], float* sums, int count) noexcept;
    void (*saturate) (float* samples, int count, float drive) noexcept;
};

extern const LaneCompilation sse2Lanes; // CompilationSse2.cpp
#if TESK_HAVE_AVX2_PATH
extern const LaneCompilation avx2Lanes;   // CompilationAvx2.cpp
extern const LaneCompilation avx512Lanes; // CompilationAvx512.cpp
#endif

} // namespace tesk
