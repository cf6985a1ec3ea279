#pragma once

// The per-sample step of eight voices side by side, compiled once per
// instruction set (lanes/Compilation*.cpp).
//
// Run renders one run of samples between two events of a block. Its sections
// are those of Voice::renderSample (voice/Voice.cpp), under the same numbers
// and in the same order, and compute through the same formulas
// (voice/Formulas.h), so the two read side by side and give the same bits.
// What differs is only how: where the scalar voice branches, the lanes
// compute both sides and each lane keeps the one its own condition picks; what
// the scalar voice computes at each sample from the settings alone, a run
// computes once (RunConstants), through the very functions the voice calls.
//
// How the sections are laid out in time is the schedule, in render() alone:
// the ladder is the one long dependency of the step, and the next sample's
// sections fill its gaps.

#include "lanes/LaneOps.h"
#include "lanes/LaneState.h"
#include "math/ScalarMath.h"
#include "simd/Lanes.h"
#include "voice/Formulas.h"
#include "voice/Voice.h"

#include <cstring>

namespace tesk::TESK_LANES_ISA
{

namespace step
{

//==============================================================================
// Modulation. The cables feeding one input, in list order, with their
// sources' jack numbers (voice/Formulas.h: jackValue).

struct InputCables
{
    int32_t count = 0;
    int32_t source[maxCables] = {};
    float depth[maxCables] = {};
};

// Voice::modulationSum for eight voices: the terms of the cables the run
// lists for the input (RunConstants), added in list order from 0, then
// clamped.
__attribute__ ((always_inline)) inline FloatLanes modulationSum (const InputCables& in, float attenuverter,
                                                                 const JackValues<FloatLanes>& jacks) noexcept
{
    if (in.count == 0)
        return FloatLanes {}; // the clamp of an empty sum, +0

    FloatLanes sum {};
    for (int32_t i = 0; i < in.count; ++i)
        sum += cableTerm (jackValue (in.source[i], jacks), in.depth[i], attenuverter);
    return clampModulation<LaneOps> (sum);
}

//==============================================================================
// What a run needs of the settings and rates: the voice's per-block values
// (voice/BlockValues.h), each computed once through the very function the
// scalar voice calls, made from the same list and read the same way
// (`constants.glideCoefficient()`); and the cables that feed each input.
struct RunConstants
{
    explicit RunConstants (const Voice& v) noexcept
    {
#define TESK_COMPUTE_BLOCK_VALUE(Type, name) values.name = blockValues::name (v);
        TESK_BLOCK_VALUES (TESK_COMPUTE_BLOCK_VALUE)
#undef TESK_COMPUTE_BLOCK_VALUE

        // The cables that feed each input, in list order. A cable from a jack
        // that carries nothing into its input adds a zero (its depth is
        // finite): the sum keeps its value, and its sign only where the sum
        // is a zero, which is +0 but where flush-to-zero turns a tiny negative
        // partial sum into -0 (the scalar voice then adds the +0). Every input
        // loses the sign of a zero modulation before it reaches the sound
        // (2^x of it, x + a pitch that is then 2^x, a clamped width or gain),
        // so such a cable is left out, unless the attenuverter makes its term
        // a NaN (0 x inf).
        const bool unheardTermsAreZero = __builtin_isfinite (v.settings.attenuverter);
        for (int32_t input = 0; input < numModDestinations; ++input)
        {
            InputCables& in = inputs[input];
            for (uint64_t i = 0; i < v.numCables; ++i)
            {
                const Cable& cable = v.cables[i];
                if (! feedsInput (cable, input)
                    || (unheardTermsAreZero && ! carriesInto (static_cast<ModDestination> (input), cable.source)))
                    continue;
                in.source[in.count] = cable.source;
                in.depth[in.count] = cable.depth;
                ++in.count;
            }
        }
    }

#define TESK_RUN_CONSTANT(Type, name)                                                                                  \
 Type name() const noexcept                                                                                            \
 {                                                                                                                     \
  return values.name;                                                                                                  \
 }
    TESK_BLOCK_VALUES (TESK_RUN_CONSTANT)
#undef TESK_RUN_CONSTANT

    const InputCables& input (ModDestination d) const noexcept
    {
        return inputs[static_cast<int> (d)];
    }

private:
    struct Values
    {
#define TESK_BLOCK_VALUE_MEMBER(Type, name) Type name;
        TESK_BLOCK_VALUES (TESK_BLOCK_VALUE_MEMBER)
#undef TESK_BLOCK_VALUE_MEMBER
    } values;
    InputCables inputs[numModDestinations];
};

//==============================================================================
// One run of samples between two events of a block.
class Run
{
public:
    explicit Run (Voice* const (&voicesToRender)[numLanes]) noexcept
        : voices (voicesToRender),
          settings (voicesToRender[0]->settings),
          constants (*voicesToRender[0])
    {
        lanes.load (voices);
        for (int i = 0; i < numLanes; ++i)
        {
            reverbLines.lines[0][i] = voices[i]->reverbBuffer[0];
            reverbLines.lines[1][i] = voices[i]->reverbBuffer[1];
            sharedReverbPosition = sharedReverbPosition && lanes.reverbWritePos[i] == lanes.reverbWritePos[0];
        }
        reverbPosition = lanes.reverbWritePos[0];
        // With no cable into LFO RATE the modulation is +0 and 2^0 is exactly 1.
        lfoRateModulated = constants.input (ModDestination::lfoRate).count > 0;
        for (int stage = 0; stage < numStages; ++stage)
            shapedOutputs[stage] = LaneOps::tanh (lanes.stages[stage]);
    }

    // The schedule. The ladder (12) is the one long dependency of the step:
    // five tanh in a row per sample (its input's and one per stage), each
    // needing the one before, and the next sample's ladder needs this one's.
    // Everything before it (the front: sections 1 to 11, with the ladder's
    // coefficient and the VCA's gain) depends only on the sample before, so
    // it is computed one sample ahead, in four slices placed beside the
    // ladder's four stages; the VCA (13) and what follows it (14 to 16), which
    // need the last stage, come one sample behind. The processor so works on
    // three samples while the ladder waits for its results, and each section
    // still runs exactly once per sample, in the scalar order for any one
    // piece of state.
    //
    // One pass of the loop: sample n's ladder down the left, and beside each
    // of its steps what is placed there.
    //
    //   the input's tanh     sample n-1's VCA (13), the last stage's tanh
    //   stage 0              sample n+1's front: frontToEnvelope (1 to 6)
    //   stage 1                                  frontPitches (7)
    //   stage 2              sample n-1's afterAmplifier (14 to 16);
    //                                            frontOscillatorsAndMixer (8 to 11)
    //   stage 3                                  frontCutoffAndVcaGain (12, 13)
    //
    // Each slice follows the step it waits beside: the processor runs the
    // older of two ready steps first, and the chain's are then the older. The
    // VCA and the last stage's tanh need sample n-1's last stage, and the
    // rest the VCA, which are ready by then: they do not sit waiting among
    // the chain's steps.
    //
    // Flattened: every section, formula and kernel is inlined into the one
    // loop, so lanes stay in registers instead of passing through memory at
    // each call.
    __attribute__ ((flatten)) void render (float* sums, int count) noexcept
    {
        static_assert (numStages == 4, "the plan places one slice of the front beside each of the ladder's four "
                                       "stages: a ladder of another length needs a plan of its own");
        Front previous, current, next;
        FloatLanes amp {};
        frontToEnvelope (current, count);
        frontPitches (current);
        frontOscillatorsAndMixer (current);
        frontCutoffAndVcaGain (current);

        for (int n = 0; n < count; ++n)
        {
            const bool ahead = n + 1 < count;

            FloatLanes x = LaneOps::stageTanh (
                ladderInput (current.mix, constants.resonanceFeedback(), lanes.stages[LadderFilter::lastStage]));
            if (n > 0)
                amp = amplifier (previous);
            shapedOutputs[LadderFilter::lastStage] = LaneOps::stageTanh (lanes.stages[LadderFilter::lastStage]);

            x = ladderStep<0> (x, current.openness);
            if (ahead)
                frontToEnvelope (next, count - (n + 1));

            x = ladderStep<1> (x, current.openness);
            if (ahead)
                frontPitches (next);

            x = ladderStep<2> (x, current.openness);
            if (n > 0)
                sums[n - 1] = afterAmplifier (amp);
            if (ahead)
                frontOscillatorsAndMixer (next);

            ladderStep<3> (x, current.openness);
            if (ahead)
                frontCutoffAndVcaGain (next);

            previous = current;
            current = next;
        }
        sums[count - 1] = afterAmplifier (amplifier (previous));

        if (sharedReverbPosition)
            lanes.reverbWritePos = IntLanes {} + reverbPosition;
        lanes.store (voices);
    }

private:
    static constexpr int numStages = LadderFilter::numStages;

    // What one sample's front leaves for its ladder, VCA and output.
    struct Front
    {
        FloatLanes drift {}, lfo {}, sampleHold {}, envelope {};
        FloatLanes vco1Frequency {}, vco2Frequency {};
        SourcesNow<FloatLanes> now {}; // for the inputs read from section 7 on
        FloatLanes mix {}, openness {}, vcaGain {};
    };

    // The front's slices, in the order of Voice::renderSample's sections.
    // `samplesLeft` counts the samples of the run from this one on, whose
    // drift is yet to come.
    __attribute__ ((always_inline)) void frontToEnvelope (Front& front, int samplesLeft) noexcept
    {
        sequencer();
        glidePitch();
        drift (front, samplesLeft);
        lfo (front);
        sampleAndHold (front);
        envelope (front);
    }

    __attribute__ ((always_inline)) void frontPitches (Front& front) noexcept { pitches (front); }

    __attribute__ ((always_inline)) void frontOscillatorsAndMixer (Front& front) noexcept
    {
        subNoiseAndMixer (front, oscillators (front));
    }

    __attribute__ ((always_inline)) void frontCutoffAndVcaGain (Front& front) noexcept
    {
        ladderCoefficient (front);
        vcaGain (front);
    }

    //==========================================================================
    // The sections, numbered as in Voice::renderSample.

    // 1. Sequencer: runs only while a key holds the voice.
    __attribute__ ((always_inline)) void sequencer() noexcept
    {
        if (settings.seqEnable && anyLane (lanes.gate))
            lanes.advanceSequencers (settings, constants.sequencerTiming());
    }

    // 2. Glide.
    __attribute__ ((always_inline)) void glidePitch() noexcept
    {
        lanes.pitch = glide (lanes.pitch, lanes.targetPitch, constants.glideCoefficient());
    }

    // 3. Drift. Every voice starts with the same drift phases and advances
    // them alike, so while the lanes agree one pair of sines serves all eight,
    // and those are computed ahead, a few dozen samples at a time, outside the
    // step: a call inside it would make the compiler save every lane register
    // around it.
    struct DriftAhead
    {
        static constexpr int length = 64;
        float phaseFast[length], phaseSlow[length], value[length];
        int size = 0, next = 0;
        bool shared = false;
    };

    __attribute__ ((always_inline)) void drift (Front& front, int samplesLeft) noexcept
    {
        if (driftAhead.next == driftAhead.size)
            computeDriftAhead (samplesLeft);
        if (driftAhead.shared)
        {
            const int i = driftAhead.next++;
            lanes.driftPhaseFast = broadcast (driftAhead.phaseFast[i]);
            lanes.driftPhaseSlow = broadcast (driftAhead.phaseSlow[i]);
            front.drift = broadcast (driftAhead.value[i]);
            return;
        }

        ++driftAhead.next;
        lanes.driftPhaseFast = advancePhase<LaneOps> (lanes.driftPhaseFast, constants.driftFastStep());
        lanes.driftPhaseSlow = advancePhase<LaneOps> (lanes.driftPhaseSlow, constants.driftSlowStep());
        front.drift = driftOf (LaneOps::sin (driftArgument (lanes.driftPhaseSlow)),
                               LaneOps::sin (driftArgument (lanes.driftPhaseFast)), constants.driftDepth());
    }

    void computeDriftAhead (int samplesLeft) noexcept
    {
        driftAhead.size = lesser (DriftAhead::length, samplesLeft);
        driftAhead.next = 0;
        const IntLanes fastBits = bitCast<IntLanes> (lanes.driftPhaseFast);
        const IntLanes slowBits = bitCast<IntLanes> (lanes.driftPhaseSlow);
        driftAhead.shared = allLanes (isEqual (fastBits, fastBits[0]) & isEqual (slowBits, slowBits[0]));
        if (! driftAhead.shared)
            return;

        float phaseFast = lanes.driftPhaseFast[0];
        float phaseSlow = lanes.driftPhaseSlow[0];
        alignas (32) float argumentsFast[DriftAhead::length] = {};
        alignas (32) float argumentsSlow[DriftAhead::length] = {};
        for (int i = 0; i < driftAhead.size; ++i)
        {
            phaseFast = advancePhase<ScalarOps> (phaseFast, constants.driftFastStep());
            phaseSlow = advancePhase<ScalarOps> (phaseSlow, constants.driftSlowStep());
            driftAhead.phaseFast[i] = phaseFast;
            driftAhead.phaseSlow[i] = phaseSlow;
            argumentsFast[i] = driftArgument (phaseFast);
            argumentsSlow[i] = driftArgument (phaseSlow);
        }

        // Eight samples' sines at a time, the lanes here being time.
        for (int i = 0; i < driftAhead.size; i += numLanes)
        {
            FloatLanes fast, slow;
            std::memcpy (&fast, argumentsFast + i, sizeof (fast));
            std::memcpy (&slow, argumentsSlow + i, sizeof (slow));
            const FloatLanes value = driftOf (LaneOps::sin (slow), LaneOps::sin (fast), constants.driftDepth());
            std::memcpy (driftAhead.value + i, &value, sizeof (value));
        }
    }

    // The modulation arriving at an input, with what the sources carry into it.
    __attribute__ ((always_inline)) FloatLanes modulationInto (ModDestination input,
                                                               const SourcesNow<FloatLanes>& now) const noexcept
    {
        return modulationSum (constants.input (input), settings.attenuverter, jackValuesInto (input, now));
    }

    // 4. LFO; its rate input is read before the LFO, the contour and the
    // oscillators run, and before the sample-and-hold clocks.
    __attribute__ ((always_inline)) void lfo (Front& front) noexcept
    {
        FloatLanes factor = broadcast (1.0f);
        if (lfoRateModulated)
            factor = lfoModulationFactor<LaneOps> (
                modulationInto (ModDestination::lfoRate, sourcesBeforeLfo (lanes.sampleHoldValue, lanes.velocity)));
        IntLanes wrapped;
        front.lfo = lanes.lfo.process (lfoRateOf<LaneOps> (factor, settings.lfoRate), constants.lfoSampleRate(),
                                       constants.lfoWave(), broadcast (lfoPulseWidth), wrapped);
    }

    // 5. Sample-and-hold.
    __attribute__ ((always_inline)) void sampleAndHold (Front& front) noexcept
    {
        IntLanes hold;
        lanes.sampleHoldPhase = advancePhase<LaneOps> (lanes.sampleHoldPhase, constants.sampleHoldStep(), hold);
        if (anyLane (hold))
        {
            const UintLanes drawn = xorshift (lanes.rngState);
            lanes.rngState =
                bitCast<UintLanes> (choose (hold, bitCast<IntLanes> (drawn), bitCast<IntLanes> (lanes.rngState)));
            lanes.sampleHoldValue = choose (hold, LaneOps::bipolar (drawn), lanes.sampleHoldValue);
        }
        front.sampleHold = lanes.sampleHoldValue;
    }

    // 6. Envelope.
    __attribute__ ((always_inline)) void envelope (Front& front) noexcept
    {
        front.envelope = lanes.advanceEnvelope (constants, settings.sustain);
        front.now = sourcesAfterEnvelope (front.lfo, front.envelope, front.sampleHold, lanes.velocity);
    }

    // 7. Pitches as MIDI note numbers.
    __attribute__ ((always_inline)) void pitches (Front& front) noexcept
    {
        const FloatLanes bend = bendSemitones (lanes.pitchBend);
        const FloatLanes note1 = vco1Note (modulationInto (ModDestination::vco1Pitch, front.now), bend, lanes.pitch,
                                           settings.osc1Semitones, front.drift);
        const FloatLanes note2 = vco2Note (modulationInto (ModDestination::vco2Pitch, front.now), bend, lanes.pitch,
                                           settings.osc2Semitones, settings.osc2Tune, front.drift);
        front.vco1Frequency = noteFrequency<LaneOps> (note1);
        front.vco2Frequency = noteFrequency<LaneOps> (note2);
    }

    // 8. VCO 1, whose wrap drives hard sync and the sub-oscillator, and
    // 9. VCO 2. Returns where VCO 1 wrapped.
    __attribute__ ((always_inline)) IntLanes oscillators (Front& front) noexcept
    {
        IntLanes vco1Wrapped;
        const FloatLanes width1 =
            modulatedWidth (modulationInto (ModDestination::pwm1, front.now), settings.pulseWidth1);
        front.now.vco1 = lanes.osc1.process (front.vco1Frequency, constants.vco1SampleRate(),
                                             static_cast<Wave> (settings.osc1Wave), width1, vco1Wrapped);
        if (settings.hardSync)
            hardSync<LaneOps> (vco1Wrapped, lanes.osc2.phase, lanes.osc2.integrator);

        const FloatLanes width2 =
            modulatedWidth (modulationInto (ModDestination::pwm2, front.now), settings.pulseWidth2);
        IntLanes vco2Wrapped;
        front.now.vco2 = lanes.osc2.process (front.vco2Frequency, constants.vco2SampleRate(),
                                             static_cast<Wave> (settings.osc2Wave), width2, vco2Wrapped);
        return vco1Wrapped;
    }

    // 10. Sub-oscillator, and 11. noise and the saturating mixer.
    __attribute__ ((always_inline)) void subNoiseAndMixer (Front& front, IntLanes vco1Wrapped) noexcept
    {
        lanes.subValue = subOscillator<LaneOps> (lanes.subValue, vco1Wrapped);

        lanes.rngState = xorshift (lanes.rngState);
        const FloatLanes noise = LaneOps::bipolar (lanes.rngState);
        front.mix = mixerOutput<LaneOps> (front.now.vco1, front.now.vco2, lanes.subValue, noise, settings,
                                          constants.mixerGain());
    }

    // 12. The ladder's coefficient. It depends on the run's settings and the
    // cutoff's octaves alone, which stand still while notes are held with
    // nothing modulating the cutoff: then the last sample's serves.
    __attribute__ ((always_inline)) void ladderCoefficient (Front& front) noexcept
    {
        const FloatLanes octaves =
            cutoffOctaves (modulationInto (ModDestination::cutoff, front.now), lanes.pitch, front.envelope, settings);
        if (! (lastCutoff.known && allLanes (isEqual (bitsOf (octaves), bitsOf (lastCutoff.octaves)))))
            lastCutoff = { true, octaves,
                           ladderOpenness<LaneOps> (octaves, settings.cutoff, constants.highestCutoff(),
                                                    constants.filterSampleRate()) };
        front.openness = lastCutoff.openness;
    }

    // 12. One stage of the ladder from its input; returns its output. The
    // input is the output of the stage before (from stage 1 on), so the
    // input's tanh is also that stage's output's, which it takes at its next
    // sample.
    template <int stage>
    __attribute__ ((always_inline)) FloatLanes ladderStep (FloatLanes input, FloatLanes openness) noexcept
    {
        static_assert (stage >= 0 && stage < numStages);
        const FloatLanes shapedInput = LaneOps::stageTanh (input);
        if constexpr (stage > 0)
            shapedOutputs[stage - 1] = shapedInput;
        const FloatLanes out = ladderStage (shapedInput, shapedOutputs[stage], openness, lanes.stages[stage]);
        lanes.stages[stage] = out;
        return out;
    }

    // 13. The VCA's gain, before the ladder.
    __attribute__ ((always_inline)) void vcaGain (Front& front) noexcept
    {
        front.vcaGain = amplifierGain<LaneOps> (modulationInto (ModDestination::vca, front.now));
    }

    // 13. The VCA, after the ladder.
    __attribute__ ((always_inline)) FloatLanes amplifier (const Front& front) noexcept
    {
        return amplifierOutput<LaneOps> (lanes.stages[LadderFilter::lastStage], front.envelope, lanes.velocity,
                                         front.vcaGain);
    }

    // What follows a sample's VCA: the high-pass, the reverb and the output
    // gain; returns the voices' sum.
    __attribute__ ((always_inline)) float afterAmplifier (FloatLanes amp) noexcept
    {
        const FloatLanes y = highPassFilter (amp);
        return outputGainAndSum (reverb (y), y);
    }

    // 14. High-pass.
    __attribute__ ((always_inline)) FloatLanes highPassFilter (FloatLanes amp) noexcept
    {
        const FloatLanes y = highPass (amp, lanes.hpfPrevInput, lanes.hpfOutput, constants.highPassCoefficient());
        lanes.hpfPrevInput = amp;
        lanes.hpfOutput = y;
        return y;
    }

    // 16. Output gain, and the sum over the voices in their order.
    __attribute__ ((always_inline)) float outputGainAndSum (const ReverbReads<FloatLanes>& reads, FloatLanes y) noexcept
    {
        const FloatLanes out = constants.outputGain() * reverbMix (reads.lineA, reads.lineB, y, settings.reverbMix);
        float sum = 0.0f;
        for (int i = 0; i < numLanes; ++i)
            sum += out[i];
        return sum;
    }

    // The eight voices' reverb lines, side by side.
    struct ReverbLanes
    {
        float* lines[2][numLanes];

        // At one index of every voice's line.
        FloatLanes read (int line, int32_t index) const noexcept
        {
            float values[numLanes];
            for (int i = 0; i < numLanes; ++i)
                values[i] = lines[line][i][index];
            FloatLanes lanes;
            std::memcpy (&lanes, values, sizeof (lanes));
            return lanes;
        }

        void write (int line, int32_t index, FloatLanes value) noexcept
        {
            float values[numLanes];
            std::memcpy (values, &value, sizeof (values));
            for (int i = 0; i < numLanes; ++i)
                lines[line][i][index] = values[i];
        }

        // At each voice's own index.
        FloatLanes read (int line, IntLanes index) const noexcept
        {
            FloatLanes lanes;
            for (int i = 0; i < numLanes; ++i)
                lanes[i] = lines[line][i][index[i]];
            return lanes;
        }

        void write (int line, IntLanes index, FloatLanes value) noexcept
        {
            for (int i = 0; i < numLanes; ++i)
                lines[line][i][index[i]] = value[i];
        }
    };

    // 15. Reverb: each voice's own lines, read and written in place.
    __attribute__ ((always_inline)) ReverbReads<FloatLanes> reverb (FloatLanes y) noexcept
    {
        constexpr int32_t length = Voice::reverbLineLength;
        // Voices cleared together and run together since write at the same
        // place: then one set of indices serves all eight.
        if (sharedReverbPosition)
            return reverbSample<length> (reverbLines, reverbPosition, y, constants.reverbShape());
        return reverbSample<length> (reverbLines, lanes.reverbWritePos, y, constants.reverbShape());
    }

    Voice* const (&voices)[numLanes];
    const SynthSettings& settings;
    const RunConstants constants;
    LaneState lanes;
    bool lfoRateModulated = false;
    FloatLanes shapedOutputs[numStages]; // the tanh of each stage's last output
    DriftAhead driftAhead;
    struct LastCutoff
    {
        bool known = false;
        FloatLanes octaves {}, openness {};
    } lastCutoff;
    ReverbLanes reverbLines;
    bool sharedReverbPosition = true;
    int32_t reverbPosition = 0;
};

} // namespace step

// Renders `count` samples of the eight voices into sums (none for a count of
// 0 or less); false, with nothing rendered, when the voices do not share
// their settings.
inline bool renderVoiceSums (Voice* const (&voices)[numLanes], float* sums, int count) noexcept
{
    if (! voicesShareSettings (voices))
        return false;
    if (count <= 0)
        return true; // a run renders at least one sample

    step::Run run (voices);
    run.render (sums, count);
    return true;
}

// y = tanh (drive * x) for every sample, in place.
inline void saturate (float* samples, int count, float drive) noexcept
{
    int n = 0;
    for (; n + numLanes <= count; n += numLanes)
    {
        FloatLanes x;
        std::memcpy (&x, samples + n, sizeof (x));
        x = LaneOps::tanh (drive * x);
        std::memcpy (samples + n, &x, sizeof (x));
    }
    for (; n < count; ++n)
        samples[n] = math::tanh (drive * samples[n]);
}

} // namespace tesk::TESK_LANES_ISA
