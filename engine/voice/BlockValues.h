#pragma once

// What the voice derives from its settings and rates alone: values that stay
// the same for every sample of a block (the processor writes the settings at
// a block's start). Each is one function of the voice (defined in Voice.cpp,
// beside the voice that reads them at every sample), and
// TESK_BLOCK_VALUES below is their one list:
// - the scalar voice reads them through BlockValuesNow, which calls each
//   function where its value is read, at every sample (a test may change a
//   voice's settings between any two);
// - the lanes compute each once per run, into their run constants, which are
//   made from the same list (lanes/Step.h) and read the same way.
// A value added to the list and defined once reaches both renderers; a
// renderer that reads one the list lacks does not compile.

#include "voice/SynthSettings.h"
#include "voice/Voice.h"

#include <cstdint>

namespace tesk
{

// The reverb's two delay taps (sample counts, the same at every rate) and
// feedback factors.
struct ReverbShape
{
    int32_t tap1, tap2;
    float feedbackA, feedbackB;
};

// The step sequencer's length in steps and its step and pass lengths in
// samples.
struct SequencerTiming
{
    int32_t length;
    double stepLength, passLength;
};

// Every value the voice derives per block, its type and name. Each reads the
// voice's settings, rates and tempo alone, never what rendering changes: the
// lanes compute it once for a whole run.
// - sampleRate, vco1SampleRate, vco2SampleRate, lfoSampleRate,
//   filterSampleRate: the voice's and its parts' rates as the floats they
//   divide by (the ladder's is the host's, not floored);
// - attack-, decay- and releaseCoefficient, glideCoefficient: one-pole
//   smoothing coefficients (the glide's is 1, no glide, for a time of
//   glideThreshold or less);
// - driftFastStep, driftSlowStep: the steps of the drift's two phases, and
//   driftDepth, its depth in semitones;
// - lfoWave: the triangle below a shape of 0.5, else the square;
// - sampleHoldStep: the step of the sample-and-hold's phase;
// - mixerGain: into the mixer's tanh;
// - highestCutoff (Hz) and resonanceFeedback (the factor of the last stage
//   fed back): the ladder's;
// - highPassCoefficient, reverbShape, and outputGain (from its dB);
// - sequencerTiming, at the voice's tempo.
#define TESK_BLOCK_VALUES(VALUE)                                                                                       \
 VALUE (float, sampleRate)                                                                                             \
 VALUE (float, vco1SampleRate)                                                                                         \
 VALUE (float, vco2SampleRate)                                                                                         \
 VALUE (float, lfoSampleRate)                                                                                          \
 VALUE (float, filterSampleRate)                                                                                       \
 VALUE (float, attackCoefficient)                                                                                      \
 VALUE (float, decayCoefficient)                                                                                       \
 VALUE (float, releaseCoefficient)                                                                                     \
 VALUE (float, glideCoefficient)                                                                                       \
 VALUE (float, driftFastStep)                                                                                          \
 VALUE (float, driftSlowStep)                                                                                          \
 VALUE (float, driftDepth)                                                                                             \
 VALUE (Wave, lfoWave)                                                                                                 \
 VALUE (float, sampleHoldStep)                                                                                         \
 VALUE (float, mixerGain)                                                                                              \
 VALUE (float, highestCutoff)                                                                                          \
 VALUE (float, resonanceFeedback)                                                                                      \
 VALUE (float, highPassCoefficient)                                                                                    \
 VALUE (ReverbShape, reverbShape)                                                                                      \
 VALUE (float, outputGain)                                                                                             \
 VALUE (SequencerTiming, sequencerTiming)

namespace blockValues
{
#define TESK_DECLARE_BLOCK_VALUE(Type, name) Type name (const Voice& voice) noexcept;
TESK_BLOCK_VALUES (TESK_DECLARE_BLOCK_VALUE)
#undef TESK_DECLARE_BLOCK_VALUE
} // namespace blockValues

// The block's values as the scalar voice reads them: each computed from the
// voice where it is read.
struct BlockValuesNow
{
    const Voice& voice;

#define TESK_BLOCK_VALUE_NOW(Type, name)                                                                               \
 Type name() const noexcept                                                                                            \
 {                                                                                                                     \
  return blockValues::name (voice);                                                                                    \
 }
    TESK_BLOCK_VALUES (TESK_BLOCK_VALUE_NOW)
#undef TESK_BLOCK_VALUE_NOW
};

} // namespace tesk
