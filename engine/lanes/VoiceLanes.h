#pragma once

// The fast path: eight voices rendered side by side, one voice per SIMD lane.
//
// The scalar engine (Voice::renderSample, one voice after the other) is the
// reference of the sound. The fast path computes the same operations in the
// same order and with the same rounding, so its output equals the reference
// bit for bit; tests hold it to that.
//
// How. For each run of samples between two MIDI events the state of the eight
// voices is loaded into lanes, the run is rendered, and the state is stored
// back, so each Voice stays the state of record: note on and off, the
// processor and the tests read and write voices exactly as before. What
// depends only on the block's settings (segment and glide coefficients, the
// high-pass coefficient, the output gain, reverb taps, which cables feed which
// input) is computed once per run, by the same functions as in the voice.
//
// The transcendental functions are the bulk of the cost. The lanes compute
// them with the engine's own vector kernels (LaneMath.h), which give the bits
// of its scalar functions (ScalarMath.h) on every input, so the sound depends
// on no C library and no processor. The drift sines are shared by all voices
// and computed ahead, eight samples at a time; pow runs once per run.
//
// The run falls back to the scalar loop when the eight voices do not share
// their settings, cables, rates and tempo, which the processor never does.
//
// Instruction sets: AVX-512 (F, VL, DQ, BW) where the processor has it, else
// AVX2 with FMA, else SSE2; all give the same samples.

#include "voice/Voice.h"

#include <cstdint>

namespace tesk
{

inline constexpr int numLaneVoices = 8;

enum class LanePath : int32_t
{
    scalar = 0, // Voice::renderSample, voice after voice: the reference
    sse2 = 1,
    avx2 = 2,
    avx512 = 3 // the AVX2 step with AVX-512's masks and registers, 256 bits wide
};

// "scalar", "sse2", "avx2" or "avx512".
const char* lanePathName (LanePath path) noexcept;

// The fastest path this processor can run.
LanePath fastestLanePath() noexcept;

bool isLanePathAvailable (LanePath path) noexcept;

// Renders `count` samples of the eight voices. sums[i] is the sum of the
// voices' samples in voice order, as `sum += voice.renderSample()` from 0
// gives it. An unavailable path, or voices that do not share their settings,
// cables, rates and tempo, render with the scalar one.
void renderVoiceSums (LanePath path, Voice* const (&voices)[numLaneVoices], float* sums, int count) noexcept;

// y = tanh (drive * x) for every sample, in place, with math::tanh's results.
void saturate (LanePath path, float* samples, int count, float drive) noexcept;

} // namespace tesk
