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
// depends only on the block's settings (the voice's per-block values,
// voice/BlockValues.h, and which cables feed which input) is computed once
// per run, by the same functions as in the voice.
//
// The transcendental functions are the bulk of the cost. The lanes compute
// them with the engine's own vector kernels (math/LaneMath.h), which give the
// bits of its scalar functions (math/ScalarMath.h) on every input, so the
// sound depends on no C library and no processor. The drift sines are shared
// by all voices and computed ahead, eight samples at a time; pow runs once per
// run.
//
// The run falls back to the scalar loop when the eight voices do not share
// their settings, cables, rates and tempo, which the processor never does.
//
// Instruction sets: the paths of simd/LanePaths.h, the widest the processor
// runs chosen by the processor; all give the same samples.

#include "simd/LanePaths.h"
#include "voice/Voice.h"

namespace tesk
{

// Renders `count` samples of the eight voices. sums[i] is the sum of the
// voices' samples in voice order, as `sum += voice.renderSample()` from 0
// gives it. A path this processor does not run renders with the widest
// narrower one it runs (runnableLanePath); voices that do not share their
// settings, cables, rates and tempo render with the scalar one.
void renderVoiceSums (LanePath path, Voice* const (&voices)[numVoices], float* sums, int count) noexcept;

// y = tanh (drive * x) for every sample, in place, with math::tanh's results.
void saturate (LanePath path, float* samples, int count, float drive) noexcept;

} // namespace tesk
