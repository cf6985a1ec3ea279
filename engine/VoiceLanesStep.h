#pragma once

// The per-sample step of eight voices side by side, compiled once per
// instruction set (VoiceLanesAvx2.cpp, VoiceLanesSse2.cpp).
//
// Run mirrors Voice::renderSample() section by section (the numbered comments
// are the scalar step's), with the same operations in the same order, so the
// two can be read side by side.
// Branches of the scalar code become lane selects: both sides are computed and
// each lane keeps the one its own condition picks, which gives every lane the
// scalar result. What the scalar code computes per sample but depends only on
// the settings is computed once per run by the very same expressions.

#include "LaneMath.h"
#include "Lanes.h"
#include "ScalarMath.h"
#include "Voice.h"
#include "VoiceLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tesk::TESK_LANES_ISA
{

namespace detail
{
constexpr float twoPi = 6.2831855f;

inline FloatLanes clampModulation (FloatLanes sum) noexcept
{
    const FloatLanes clamped = limit (sum, -4.0f, 4.0f);
    return bitCast<FloatLanes> (isEqual (clamped, clamped) & bitCast<IntLanes> (clamped)); // NaN: +0
}

// x mod 1 as std::fmod computes it: exact, with the sign of x, and NaN for an
// infinite x. Below 2^23 in magnitude the integer part is found by
// truncation to int; above it every float is a whole number.
inline FloatLanes fmodOne (FloatLanes x) noexcept
{
    const FloatLanes magnitude = bitCast<FloatLanes> (bitCast<UintLanes> (x) & 0x7fffffffu);
    const FloatLanes truncated = __builtin_convertvector(__builtin_convertvector(x, IntLanes), FloatLanes);
    const FloatLanes whole = choose (isBelow (magnitude, 8388608.0f), truncated, x);
    const FloatLanes r = x - whole;
    const UintLanes sign = bitCast<UintLanes> (x) & 0x80000000u;
    return choose (isEqual (r, 0.0f), bitCast<FloatLanes> (sign), r);
}

// Most samples lie on no edge in any lane: then the residual is 0 everywhere
// and its two divisions are skipped.
inline FloatLanes polyBlep (FloatLanes t, FloatLanes dt) noexcept
{
    const IntLanes afterEdge = isBelow (t, dt);
    const IntLanes beforeEdge = isAbove (t, 1.0f - dt);
    if (! anyLane (afterEdge | beforeEdge))
        return FloatLanes {};

    const FloatLanes u1 = t / dt;
    const FloatLanes rising = ((u1 + u1) - u1 * u1) - 1.0f;
    const FloatLanes u2 = (t - 1.0f) / dt;
    const FloatLanes falling = ((u2 * u2 + u2) + u2) + 1.0f;
    return choose (afterEdge, rising, choose (beforeEdge, falling, FloatLanes {}));
}

// std::fmod for the sequencer's non-negative positions and step lengths.
// With the quotient truncated, a - n*b is the exact remainder once n is right,
// and a fused multiply-add gives it exactly; one step either way mends a
// quotient that rounding pushed across a whole number.
inline double sequencerFmod (double a, double b) noexcept
{
#ifdef __FMA__
    if (a >= 0.0 && b > 0.0 && a / b < 4.0e15 && std::isfinite (b))
    {
        const double n = static_cast<double> (static_cast<int64_t> (a / b));
        double r = std::fma (-n, b, a);
        if (r < 0.0)
            r = std::fma (-(n - 1.0), b, a);
        else if (r >= b)
            r = std::fma (-(n + 1.0), b, a);
        return r;
    }
#endif
    return std::fmod (a, b);
}

struct OscillatorLanes
{
    FloatLanes phase;
    FloatLanes integrator;
    FloatLanes dcState;

    void load (Voice* const (&voices)[numLanes], Oscillator Voice::*member) noexcept
    {
        for (int i = 0; i < numLanes; ++i)
        {
            const Oscillator& osc = voices[i]->*member;
            phase[i] = osc.phase;
            integrator[i] = osc.integrator;
            dcState[i] = osc.dcState;
        }
    }

    void store (Voice* const (&voices)[numLanes], Oscillator Voice::*member) const noexcept
    {
        for (int i = 0; i < numLanes; ++i)
        {
            Oscillator& osc = voices[i]->*member;
            osc.phase = phase[i];
            osc.integrator = integrator[i];
            osc.dcState = dcState[i];
        }
    }

    // Oscillator::process for eight voices. `rate` is static_cast<float> of
    // the oscillator's sample rate; `wrapped` receives the lanes that wrapped.
    FloatLanes process (FloatLanes frequency, float rate, int wave, FloatLanes pulseWidth, IntLanes& wrapped) noexcept
    {
        const FloatLanes p = phase;

        const FloatLanes dt = limit (frequency / rate, 0.0000001f, 0.45f);

        FloatLanes out;
        if (wave == 0 || wave == 1)
        {
            const FloatLanes saw = ((p + p) - 1.0f) - polyBlep (p, dt);

            if (wave == 1)
            {
                out = saw;
            }
            else
            {
                integrator = ((dt * saw) * 4.0f + integrator) * 0.9995f;
                out = limit (integrator, -1.1f, 1.1f);
            }
        }
        else
        {
            const FloatLanes twoDt = dt + dt;
            const FloatLanes lower = choose (isAbove (twoDt, 0.03f), twoDt, broadcast (0.03f));
            const FloatLanes oneMinus = 1.0f - twoDt;
            const FloatLanes upper = choose (isBelow (oneMinus, 0.97f), oneMinus, broadcast (0.97f));
            const FloatLanes width =
                choose (isAbove (pulseWidth, upper), upper, choose (isBelow (pulseWidth, lower), lower, pulseWidth));

            const FloatLanes high = choose (isBelow (p, width), broadcast (1.0f), broadcast (-1.0f));
            out = (polyBlep (p, dt) + high) - polyBlep (fmodOne ((p - width) + 1.0f), dt);
        }

        FloatLanes next = p + dt;
        wrapped = isAtLeast (next, 1.0f);
        next = choose (wrapped, next - 1.0f, next);
        phase = next;

        dcState = (out - dcState) * 0.001f + dcState;
        return out - dcState;
    }
};

// The cables feeding one input, in list order, with their sources.
struct InputCables
{
    int32_t count = 0;
    int32_t source[maxCables] = {};
    float depth[maxCables] = {};
};

// Voice::modulationSum for eight voices: the same terms added in list order
// from 0, then clamped.
inline FloatLanes modulationSum (const InputCables& in, float attenuverter, FloatLanes lfoIn, FloatLanes envIn,
                                 FloatLanes sampleHoldIn, FloatLanes vco2In, FloatLanes velocity) noexcept
{
    if (in.count == 0)
        return FloatLanes {}; // the clamp of an empty sum, +0

    FloatLanes sum {};
    for (int32_t i = 0; i < in.count; ++i)
    {
        // Source 5 serves jack numbers no output has: 0.
        FloatLanes source {};
        switch (in.source[i])
        {
            case 0: source = lfoIn; break;
            case 1: source = envIn; break;
            case 2: source = sampleHoldIn; break;
            case 3: source = vco2In; break;
            case 4: source = velocity; break;
            default: break;
        }
        sum += source * in.depth[i] * attenuverter;
    }
    return clampModulation (sum);
}

inline UintLanes xorshift (UintLanes x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

inline FloatLanes randomToFloat (UintLanes r) noexcept
{
    const IntLanes centred = bitCast<IntLanes> (r & 0xFFFFu) - 32768;
    return __builtin_convertvector(centred, FloatLanes) / 32768.0f;
}

// What a run needs of the settings, computed once.
struct RunConstants
{
    float rate;
    float oscRate1, oscRate2, lfoRateHz;
    float attackCoefficient, decayCoefficient, releaseCoefficient;
    float glideCoefficient;
    float driftFastStep, driftSlowStep, driftDepth;
    float sampleHoldStep;
    float mixGain;
    float highestCutoff, filterRate;
    float resonanceFeedback;
    float hpfCoefficient;
    int32_t tap1, tap2;
    float feedbackA, feedbackB;
    float outputGain;
    double stepLength, passLength;
    int32_t seqLength;
    InputCables inputs[7];
};

inline RunConstants makeRunConstants (const Voice& v) noexcept
{
    const SynthSettings& s = v.settings;
    RunConstants k;
    k.rate = static_cast<float> (v.sampleRate);
    k.oscRate1 = static_cast<float> (v.osc1.sampleRate);
    k.oscRate2 = static_cast<float> (v.osc2.sampleRate);
    k.lfoRateHz = static_cast<float> (v.lfo.sampleRate);
    k.attackCoefficient = smoothingCoefficient (s.attack, v.envelope.sampleRate);
    k.decayCoefficient = smoothingCoefficient (s.decay, v.envelope.sampleRate);
    k.releaseCoefficient = smoothingCoefficient (s.release, v.envelope.sampleRate);
    k.glideCoefficient = s.glide > 0.0001f ? smoothingCoefficient (s.glide, v.sampleRate) : 1.0f;
    k.driftFastStep = 0.37f / k.rate;
    k.driftSlowStep = 0.23f / k.rate;
    k.driftDepth = s.drift * 0.065f;
    k.sampleHoldStep = s.sampleHoldRate / k.rate;
    k.mixGain = s.mixerDrive * 3.5f + 1.0f;
    k.highestCutoff = static_cast<float> (v.filter.sampleRate * 0.44);
    k.filterRate = static_cast<float> (v.filter.sampleRate);
    const float resonance = s.resonance < 0.0f ? 0.0f : (s.resonance > 1.05f ? 1.05f : s.resonance);
    k.resonanceFeedback = resonance * 4.15f;
    k.hpfCoefficient = math::exp (s.hpf * -twoPi / k.rate);
    const float size = s.reverbSize;
    k.tap1 = static_cast<int32_t> (static_cast<double> (size) * 12100.0 + 1700.0);
    k.tap2 = static_cast<int32_t> (static_cast<double> (size) * 13700.0 + 2137.0);
    k.feedbackA = size * 0.34f + 0.55f;
    k.feedbackB = size * 0.32f + 0.52f;
    k.outputGain = math::pow (10.0f, s.output / 20.0f);

    const float beats = s.seqStepBeats < 0.03125f ? 0.03125f : s.seqStepBeats;
    k.seqLength = s.seqLength < 1 ? 1 : (s.seqLength > 16 ? 16 : s.seqLength);
    k.stepLength = static_cast<double> (beats) * (v.sampleRate * 60.0) / v.bpm;
    k.passLength = static_cast<double> (k.seqLength) * k.stepLength;

    for (auto& in : k.inputs)
        in.count = 0;
    for (uint64_t i = 0; i < v.numCables; ++i)
    {
        const Cable& cable = v.cables[i];
        if (cable.destination < 0 || cable.destination > 6 || ! std::isfinite (cable.depth))
            continue;
        InputCables& in = k.inputs[cable.destination];
        in.source[in.count] = cable.source >= 0 && cable.source <= 4 ? cable.source : 5;
        in.depth[in.count] = cable.depth;
        ++in.count;
    }
    return k;
}

inline const InputCables& input (const RunConstants& k, ModDestination d) noexcept
{
    return k.inputs[static_cast<int> (d)];
}

// The eight voices' state while a run renders.
struct VoiceLanes
{
    OscillatorLanes osc1, osc2, lfo;
    IntLanes envelopeStage;
    FloatLanes envelopeLevel;
    FloatLanes stages[4];
    FloatLanes pitch, targetPitch, velocity, pitchBend, baseNote;
    IntLanes gate, stepGate;
    FloatLanes subValue, sampleHoldValue, sampleHoldPhase, hpfPrevInput, hpfOutput;
    FloatLanes driftPhaseFast, driftPhaseSlow;
    UintLanes rngState;
    double seqPosition[numLanes];
    int32_t seqStep[numLanes];
    int32_t reverbWritePos[numLanes];

    void load (Voice* const (&voices)[numLanes]) noexcept
    {
        osc1.load (voices, &Voice::osc1);
        osc2.load (voices, &Voice::osc2);
        lfo.load (voices, &Voice::lfo);
        for (int i = 0; i < numLanes; ++i)
        {
            const Voice& v = *voices[i];
            envelopeStage[i] = static_cast<int32_t> (v.envelope.stage);
            envelopeLevel[i] = v.envelope.level;
            for (int n = 0; n < 4; ++n)
                stages[n][i] = v.filter.stages[n];
            pitch[i] = v.pitch;
            targetPitch[i] = v.targetPitch;
            velocity[i] = v.velocity;
            pitchBend[i] = v.pitchBend;
            baseNote[i] = v.baseNote;
            gate[i] = v.gate ? -1 : 0;
            stepGate[i] = v.stepGate ? -1 : 0;
            subValue[i] = v.subValue;
            sampleHoldValue[i] = v.sampleHoldValue;
            sampleHoldPhase[i] = v.sampleHoldPhase;
            hpfPrevInput[i] = v.hpfPrevInput;
            hpfOutput[i] = v.hpfOutput;
            driftPhaseFast[i] = v.driftPhaseFast;
            driftPhaseSlow[i] = v.driftPhaseSlow;
            rngState[i] = v.rngState;
            seqPosition[i] = v.seqPosition;
            seqStep[i] = v.seqStep;
            reverbWritePos[i] = v.reverbWritePos;
        }
    }

    void store (Voice* const (&voices)[numLanes]) const noexcept
    {
        osc1.store (voices, &Voice::osc1);
        osc2.store (voices, &Voice::osc2);
        lfo.store (voices, &Voice::lfo);
        for (int i = 0; i < numLanes; ++i)
        {
            Voice& v = *voices[i];
            v.envelope.stage = static_cast<EnvelopeStage> (envelopeStage[i]);
            v.envelope.level = envelopeLevel[i];
            for (int n = 0; n < 4; ++n)
                v.filter.stages[n] = stages[n][i];
            v.pitch = pitch[i];
            v.targetPitch = targetPitch[i];
            v.velocity = velocity[i];
            v.pitchBend = pitchBend[i];
            v.baseNote = baseNote[i];
            v.gate = gate[i] != 0;
            v.stepGate = stepGate[i] != 0;
            v.subValue = subValue[i];
            v.sampleHoldValue = sampleHoldValue[i];
            v.sampleHoldPhase = sampleHoldPhase[i];
            v.hpfPrevInput = hpfPrevInput[i];
            v.hpfOutput = hpfOutput[i];
            v.driftPhaseFast = driftPhaseFast[i];
            v.driftPhaseSlow = driftPhaseSlow[i];
            v.rngState = rngState[i];
            v.seqPosition = seqPosition[i];
            v.seqStep = seqStep[i];
            v.reverbWritePos = reverbWritePos[i];
        }
    }

    // Samples from now on where no gated lane's sequencer can start a step,
    // close its gate or wrap: on those the full step would change nothing but
    // the position. Zero at the start of every run.
    int32_t quietSequencerSamples = 0;

    // How many of the positions after `position` (each one more) the full
    // step would pass over without an event, given that `position` lies in
    // step `whole` (its stepsIn truncated). The bounds keep 4 samples and a
    // billionth of the distance clear of where the quotients could round
    // across, far more than the rounding of the quotients and of the
    // positions' sums (exact below 2^40 but where a sum gains a bit).
    static int32_t quietSamplesAfter (double position, double whole, bool gateOpen, double gate,
                                      const RunConstants& k) noexcept
    {
        const double stepLength = k.stepLength;
        if (! (position >= 0.0 && position < 0x1p40 && stepLength > 0.0 && stepLength < 0x1p40))
            return 0;
        const double stepStart = whole * stepLength;
        const double margin = 4.0 + 1.0e-9 * (stepStart + k.passLength);
        double limit = stepStart + stepLength - margin;                 // the next step's start
        if (gateOpen)
            limit = std::min (limit, stepStart + gate * stepLength - margin); // the gate closing
        limit = std::min (limit, k.passLength - 1.0 - margin);             // the wrap
        const double samples = limit - position;
        return samples >= 1.0 ? static_cast<int32_t> (std::min (samples, 65536.0)) : 0;
    }

    // Voice::advanceSequencer for the lanes whose key is down, lane by lane:
    // it runs on few samples' worth of work and is all branches.
    void advanceSequencers (const SynthSettings& s, const RunConstants& k) noexcept
    {
        if (quietSequencerSamples > 0)
        {
            --quietSequencerSamples;
            for (int i = 0; i < numLanes; ++i)
                if (gate[i] != 0)
                    seqPosition[i] += 1.0;
            return;
        }

        int32_t quiet = 65536;
        for (int i = 0; i < numLanes; ++i)
        {
            if (gate[i] == 0)
                continue;

            const double stepsIn = seqPosition[i] / k.stepLength;
            const int index = stepsIn < 1.0e15 ? static_cast<int> (static_cast<int64_t> (stepsIn) % k.seqLength) : 0;
            const double fraction = sequencerFmod (seqPosition[i], k.stepLength) / k.stepLength;

            if (index != seqStep[i])
            {
                seqStep[i] = index;
                envelopeStage[i] = static_cast<int32_t> (EnvelopeStage::attack);
                stepGate[i] = -1;
                targetPitch[i] = static_cast<float> (s.steps[index]) + baseNote[i];
            }

            if (fraction >= s.seqGate && stepGate[i] != 0)
            {
                envelopeStage[i] = static_cast<int32_t> (EnvelopeStage::release);
                stepGate[i] = 0;
            }

            quiet = std::min (quiet, stepsIn < 1.0e15 ? quietSamplesAfter (seqPosition[i],
                                                                            static_cast<double> (static_cast<int64_t> (stepsIn)),
                                                                            stepGate[i] != 0, s.seqGate, k)
                                                      : 0);

            seqPosition[i] += 1.0;
            if (seqPosition[i] >= k.passLength)
                seqPosition[i] -= k.passLength;
        }
        quietSequencerSamples = quiet;
    }

    // Envelope::advance for eight voices.
    FloatLanes advanceEnvelope (const SynthSettings& s, const RunConstants& k) noexcept
    {
        const FloatLanes before = envelopeLevel;
        const IntLanes stage = envelopeStage;
        constexpr int32_t idle = static_cast<int32_t> (EnvelopeStage::idle);
        constexpr int32_t attack = static_cast<int32_t> (EnvelopeStage::attack);
        constexpr int32_t decay = static_cast<int32_t> (EnvelopeStage::decay);
        constexpr int32_t sustain = static_cast<int32_t> (EnvelopeStage::sustain);
        constexpr int32_t release = static_cast<int32_t> (EnvelopeStage::release);

        const FloatLanes rising = k.attackCoefficient * (1.02f - before) + before;
        const IntLanes attackTop = isAtLeast (rising, 1.0f);
        const IntLanes attackEnds = attackTop | isEqual (rising, before);

        const FloatLanes falling = k.decayCoefficient * (s.sustain - before) + before;
        const FloatLanes distance = bitCast<FloatLanes> (bitCast<UintLanes> (falling - s.sustain) & 0x7fffffffu);
        const IntLanes decayEnds = isBelow (distance, 0.0002f) | isEqual (falling, before);

        const FloatLanes released = k.releaseCoefficient * (0.0f - before) + before;
        const IntLanes releaseEnds = isBelow (released, 0.00005f) | isEqual (released, before);

        const IntLanes isIdle = isEqual (stage, idle);
        const IntLanes isAttack = isEqual (stage, attack);
        const IntLanes isDecay = isEqual (stage, decay);
        const IntLanes isSustain = isEqual (stage, sustain);
        const IntLanes isRelease = isEqual (stage, release);

        FloatLanes level = before;
        level = choose (isIdle, FloatLanes {}, level);
        level = choose (isAttack, choose (attackTop, broadcast (1.0f), rising), level);
        level = choose (isDecay, falling, level);
        level = choose (isSustain, broadcast (s.sustain), level);
        level = choose (isRelease, choose (releaseEnds, FloatLanes {}, released), level);

        IntLanes next = stage;
        next = choose (isAttack & attackEnds, IntLanes {} + decay, next);
        next = choose (isDecay & decayEnds, IntLanes {} + sustain, next);
        next = choose (isRelease & releaseEnds, IntLanes {} + idle, next);

        envelopeLevel = level;
        envelopeStage = next;
        return level;
    }
};

// One run of samples between two events of a block.
//
// The ladder is the one long dependency of the step: five tanh in a row per
// sample, each needing the one before, and the next sample's ladder needs
// this one's. Everything before it (sections 1 to 11, the cutoff and the VCA
// gain) depends only on the sample before it, so it is computed one sample
// ahead, in four slices placed between the ladder's stages: the processor then
// works on sample n + 1 while sample n's ladder waits for its results. Each
// section still runs exactly once per sample, in the scalar order for any one
// piece of state.
class Run
{
public:
    explicit Run (Voice* const (&voicesToRender)[numLanes]) noexcept
        : voices (voicesToRender),
          s (voicesToRender[0]->settings),
          k (makeRunConstants (*voicesToRender[0]))
    {
        lanes.load (voices);
        for (int i = 0; i < numLanes; ++i)
        {
            linesA[i] = voices[i]->reverbBuffer[0];
            linesB[i] = voices[i]->reverbBuffer[1];
            sharedReverbPosition = sharedReverbPosition && lanes.reverbWritePos[i] == lanes.reverbWritePos[0];
        }
        reverbPosition = lanes.reverbWritePos[0];
        lfoWave = s.lfoShape < 0.5f ? 0 : 2;
        // With no cable into LFO RATE the modulation is +0 and 2^0 is exactly 1.
        lfoRateModulated = input (k, ModDestination::lfoRate).count > 0;
        for (int st = 0; st < 4; ++st)
            shapedStages[st] = tanhLanes (lanes.stages[st]);
    }

    // Flattened: every lane helper and kernel is inlined into the one loop, so
    // lanes stay in registers instead of passing through memory at each call.
    __attribute__ ((flatten)) void render (float* sums, int count) noexcept
    {
        frontRemaining = count;
        Front previous, current, next;
        FloatLanes amp {};
        frontSequencerToEnvelope (current);
        frontPitches (current);
        frontOscillators (current);
        frontFilterInputs (current);

        for (int n = 0; n < count; ++n)
        {
            const bool ahead = n + 1 < count;

            // 12. Ladder, with the next sample's sections between its stages.
            // tanh of each stage's previous output is what the stage after it
            // computed from that very value one sample ago: carried over, not
            // computed again. Only the last stage's needs a call of its own.
            //
            // The previous sample's VCA (13) and the last stage's tanh come
            // after the input's tanh, its output (14 to 16) after the third
            // stage: they need that sample's last stage, which is ready by
            // then, so they do not sit waiting among the chain's steps.
            // Each slice follows the stage it waits beside: the processor
            // runs the older of two ready steps first, and the chain's are
            // then the older.
            FloatLanes x = tanhBelowOneLanes (current.mix * 1.15f - k.resonanceFeedback * lanes.stages[3]);
            for (int st = 0; st < 4; ++st)
            {
                if (n > 0 && st == 0)
                    amp = backAmplifier (previous);
                if (st == 0)
                    shapedStages[3] = tanhBelowOneLanes (lanes.stages[3]);

                const FloatLanes shaped = tanhBelowOneLanes (x);
                if (st > 0)
                    shapedStages[st - 1] = shaped;
                x = (shaped - shapedStages[st]) * current.openness + lanes.stages[st];
                lanes.stages[st] = x;

                if (n > 0 && st == 2)
                    sums[n - 1] = backOutput (amp);
                if (ahead)
                {
                    if (st == 0)
                        frontSequencerToEnvelope (next);
                    else if (st == 1)
                        frontPitches (next);
                    else if (st == 2)
                        frontOscillators (next);
                    else
                        frontFilterInputs (next);
                }
            }

            previous = current;
            current = next;
        }
        sums[count - 1] = backOutput (backAmplifier (previous));

        if (sharedReverbPosition)
            for (int32_t& position : lanes.reverbWritePos)
                position = reverbPosition;
        lanes.store (voices);
    }

private:
    // The drift of the next samples the front will compute. Every voice
    // starts with the same drift phases and advances them alike, so while the
    // lanes agree one pair of sines serves all eight, and those are computed
    // ahead, a few dozen samples at a time, outside the step: a call inside it
    // would make the compiler save every lane register around it.
    struct DriftAhead
    {
        static constexpr int length = 64;
        float phaseFast[length], phaseSlow[length], value[length];
        int size = 0, next = 0;
        bool shared = false;
    };

    void refillDrift() noexcept
    {
        drift.size = std::min (DriftAhead::length, frontRemaining);
        drift.next = 0;
        const IntLanes fastBits = bitCast<IntLanes> (lanes.driftPhaseFast);
        const IntLanes slowBits = bitCast<IntLanes> (lanes.driftPhaseSlow);
        drift.shared = allLanes (isEqual (fastBits, fastBits[0]) & isEqual (slowBits, slowBits[0]));
        if (! drift.shared)
            return;

        float phaseFast = lanes.driftPhaseFast[0];
        float phaseSlow = lanes.driftPhaseSlow[0];
        alignas (32) float argumentsFast[DriftAhead::length] = {};
        alignas (32) float argumentsSlow[DriftAhead::length] = {};
        for (int i = 0; i < drift.size; ++i)
        {
            phaseFast += k.driftFastStep;
            if (phaseFast >= 1.0f)
                phaseFast -= 1.0f;
            phaseSlow += k.driftSlowStep;
            if (phaseSlow >= 1.0f)
                phaseSlow -= 1.0f;
            drift.phaseFast[i] = phaseFast;
            drift.phaseSlow[i] = phaseSlow;
            argumentsFast[i] = twoPi * phaseFast;
            argumentsSlow[i] = twoPi * phaseSlow;
        }

        // Eight samples' sines at a time, the lanes here being time.
        for (int i = 0; i < drift.size; i += numLanes)
        {
            FloatLanes fast, slow;
            std::memcpy (&fast, argumentsFast + i, sizeof (fast));
            std::memcpy (&slow, argumentsSlow + i, sizeof (slow));
            const FloatLanes value = (sinLanes (slow) * 0.3f + sinLanes (fast)) * k.driftDepth;
            std::memcpy (drift.value + i, &value, sizeof (value));
        }
    }

    // What one sample's sections 1 to 11 leave for its ladder and VCA.
    struct Front
    {
        FloatLanes drift {}, lfoOut {}, sampleHold {}, env {};
        FloatLanes f1 {}, f2 {}, out1 {}, out2 {};
        FloatLanes mix {}, openness {}, vcaGain {};
    };

    // Sections 1 to 6.
    void frontSequencerToEnvelope (Front& f) noexcept
    {

        // 1. Sequencer.
        if (s.seqEnable && anyLane (lanes.gate))
            lanes.advanceSequencers (s, k);

        // 2. Glide.
        lanes.pitch = (lanes.targetPitch - lanes.pitch) * k.glideCoefficient + lanes.pitch;

        // 3. Drift.
        if (drift.next == drift.size)
            refillDrift();
        if (drift.shared)
        {
            const int i = drift.next++;
            lanes.driftPhaseFast = broadcast (drift.phaseFast[i]);
            lanes.driftPhaseSlow = broadcast (drift.phaseSlow[i]);
            f.drift = broadcast (drift.value[i]);
        }
        else
        {
            ++drift.next;
            FloatLanes phaseFast = lanes.driftPhaseFast + k.driftFastStep;
            phaseFast = choose (isAtLeast (phaseFast, 1.0f), phaseFast - 1.0f, phaseFast);
            lanes.driftPhaseFast = phaseFast;
            FloatLanes phaseSlow = lanes.driftPhaseSlow + k.driftSlowStep;
            phaseSlow = choose (isAtLeast (phaseSlow, 1.0f), phaseSlow - 1.0f, phaseSlow);
            lanes.driftPhaseSlow = phaseSlow;
            const FloatLanes sinSlow = sinLanes (twoPi * phaseSlow);
            const FloatLanes sinFast = sinLanes (twoPi * phaseFast);
            f.drift = (sinSlow * 0.3f + sinFast) * k.driftDepth;
        }

        // 4. LFO.
        FloatLanes lfoRate = broadcast (1.0f);
        if (lfoRateModulated)
        {
            const FloatLanes rateMod =
                modulationSum (input (k, ModDestination::lfoRate), s.attenuverter, FloatLanes {}, FloatLanes {},
                               lanes.sampleHoldValue, FloatLanes {}, lanes.velocity);
            lfoRate = exp2Lanes (rateMod + rateMod);
        }
        lfoRate = limit (lfoRate * s.lfoRate, 0.02f, 500.0f);
        IntLanes lfoWrapped;
        f.lfoOut = lanes.lfo.process (lfoRate, k.lfoRateHz, lfoWave, broadcast (0.5f), lfoWrapped);

        // 5. Sample-and-hold.
        FloatLanes holdPhase = lanes.sampleHoldPhase + k.sampleHoldStep;
        const IntLanes hold = isAtLeast (holdPhase, 1.0f);
        if (anyLane (hold))
        {
            holdPhase = choose (hold, holdPhase - 1.0f, holdPhase);
            const UintLanes drawn = xorshift (lanes.rngState);
            lanes.rngState =
                bitCast<UintLanes> (choose (hold, bitCast<IntLanes> (drawn), bitCast<IntLanes> (lanes.rngState)));
            lanes.sampleHoldValue = choose (hold, randomToFloat (drawn), lanes.sampleHoldValue);
        }
        lanes.sampleHoldPhase = holdPhase;
        f.sampleHold = lanes.sampleHoldValue;

        // 6. Envelope.
        f.env = lanes.advanceEnvelope (s, k);

        --frontRemaining;
    }

    // Section 7.
    void frontPitches (Front& f) noexcept
    {
        const FloatLanes bend = lanes.pitchBend + lanes.pitchBend;
        const FloatLanes note1 = modulationSum (input (k, ModDestination::vco1Pitch), s.attenuverter, f.lfoOut, f.env,
                                                f.sampleHold, FloatLanes {}, lanes.velocity)
                                     * 12.0f
                                 + (((bend + lanes.pitch) + s.osc1Semitones) + f.drift);
        const FloatLanes note2 = modulationSum (input (k, ModDestination::vco2Pitch), s.attenuverter, f.lfoOut, f.env,
                                                f.sampleHold, FloatLanes {}, lanes.velocity)
                                     * 12.0f
                                 + ((((bend + lanes.pitch) + s.osc2Semitones) + s.osc2Tune) - f.drift * 0.7f);
        f.f1 = exp2Lanes ((note1 - 69.0f) / 12.0f) * 440.0f;
        f.f2 = exp2Lanes ((note2 - 69.0f) / 12.0f) * 440.0f;
    }

    // Sections 8 to 11.
    void frontOscillators (Front& f) noexcept
    {
        // 8. VCO 1.
        IntLanes wrapped;
        const FloatLanes width1 = modulationSum (input (k, ModDestination::pwm1), s.attenuverter, f.lfoOut, f.env,
                                                 f.sampleHold, FloatLanes {}, lanes.velocity)
                                      * 0.45f
                                  + s.pulseWidth1;
        f.out1 = lanes.osc1.process (f.f1, k.oscRate1, s.osc1Wave, width1, wrapped);
        if (s.hardSync)
        {
            lanes.osc2.phase = choose (wrapped, FloatLanes {}, lanes.osc2.phase);
            lanes.osc2.integrator = choose (wrapped, FloatLanes {}, lanes.osc2.integrator);
        }

        // 9. VCO 2.
        const FloatLanes width2 = modulationSum (input (k, ModDestination::pwm2), s.attenuverter, f.lfoOut, f.env,
                                                 f.sampleHold, f.out1, lanes.velocity)
                                      * 0.45f
                                  + s.pulseWidth2;
        IntLanes wrapped2;
        f.out2 = lanes.osc2.process (f.f2, k.oscRate2, s.osc2Wave, width2, wrapped2);

        // 10. Sub-oscillator.
        lanes.subValue = choose (wrapped, -lanes.subValue, lanes.subValue);

        // 11. Noise and the saturating mixer.
        lanes.rngState = xorshift (lanes.rngState);
        const FloatLanes noise = randomToFloat (lanes.rngState);
        f.mix = tanhLanes (
            ((((f.out2 * s.osc2Level) + f.out1 * s.osc1Level) + lanes.subValue * s.subLevel) + noise * s.noiseLevel)
            * k.mixGain);
    }

    // The ladder's cutoff and the VCA's gain.
    void frontFilterInputs (Front& f) noexcept
    {
        // 12. The ladder's coefficient.
        const FloatLanes cutoffMod = modulationSum (input (k, ModDestination::cutoff), s.attenuverter, f.lfoOut, f.env,
                                                    f.sampleHold, f.out2, lanes.velocity);
        const FloatLanes octaves =
            cutoffMod * 5.0f + ((lanes.pitch - 60.0f) * s.keyTrack / 12.0f + f.env * s.filterEnv * 7.0f);
        // The rest depends on the run's settings and these octaves alone,
        // which stand still while notes are held with nothing modulating the
        // cutoff: then the last sample's coefficient serves.
        if (! (cutoff.known && allLanes (isEqual (bitsOf (octaves), bitsOf (cutoff.octaves)))))
        {
            FloatLanes fc = exp2Lanes (octaves) * s.cutoff;
            fc = k.highestCutoff >= 12.0f ? limit (fc, 12.0f, k.highestCutoff)
                                          : choose (isAbove (fc, k.highestCutoff), broadcast (k.highestCutoff),
                                                    choose (isBelow (fc, 12.0f), broadcast (12.0f), fc));
            const FloatLanes g = expLanes (fc * -twoPi / k.filterRate);
            cutoff = { true, octaves, 1.0f - g };
        }
        f.openness = cutoff.openness;

        // 13. The VCA's gain.
        FloatLanes vcaGain = 1.0f
                             + modulationSum (input (k, ModDestination::vca), s.attenuverter, f.lfoOut, f.env,
                                              f.sampleHold, f.out2, lanes.velocity);
        f.vcaGain = limit (vcaGain, 0.0f, 2.0f);
    }

    // Section 13 after the ladder.
    FloatLanes backAmplifier (const Front& f) noexcept
    {
        return tanhBelowOneLanes (lanes.stages[3] * 1.12f) * ((f.env * lanes.velocity) * f.vcaGain);
    }

    // Sections 14 to 16; returns the voices' sum.
    float backOutput (FloatLanes amp) noexcept
    {
        // 14. High-pass.
        const FloatLanes y = k.hpfCoefficient * ((amp + lanes.hpfOutput) - lanes.hpfPrevInput);
        lanes.hpfPrevInput = amp;
        lanes.hpfOutput = y;

        // 15. Reverb: each voice's own lines, read and written in place.
        FloatLanes readA, readB;
        constexpr int32_t mask = Voice::reverbLineLength - 1;
        if (sharedReverbPosition)
        {
            // Every voice writes at the same place (they were cleared and have
            // run together since): one set of indices serves all eight.
            const int32_t w = reverbPosition;
            const int32_t tapA = (w - k.tap1 + Voice::reverbLineLength) & mask;
            const int32_t tapB = (w - k.tap2 + Voice::reverbLineLength) & mask;
            float a[numLanes], b[numLanes];
            for (int i = 0; i < numLanes; ++i)
            {
                a[i] = linesA[i][tapA];
                b[i] = linesB[i][tapB];
            }
            std::memcpy (&readA, a, sizeof (readA));
            std::memcpy (&readB, b, sizeof (readB));
            const FloatLanes writeA = readB * k.feedbackA + y;
            const FloatLanes writeB = k.feedbackB * readA + y * 0.87f;
            std::memcpy (a, &writeA, sizeof (a));
            std::memcpy (b, &writeB, sizeof (b));
            for (int i = 0; i < numLanes; ++i)
            {
                linesA[i][w] = a[i];
                linesB[i][w] = b[i];
            }
            reverbPosition = (w + 1) & mask;
        }
        else
        {
            readAndWriteReverb (y, readA, readB);
        }

        // 16. Output gain, and the sum over the voices in their order.
        const FloatLanes out = k.outputGain * (((readB + readA) * 0.5f - y) * s.reverbMix + y);
        float sum = 0.0f;
        for (int i = 0; i < numLanes; ++i)
            sum += out[i];
        return sum;
    }

    // The reverb of voices that write at different places, lane by lane.
    void readAndWriteReverb (FloatLanes y, FloatLanes& readA, FloatLanes& readB) noexcept
    {
        constexpr int32_t mask = Voice::reverbLineLength - 1;
        for (int i = 0; i < numLanes; ++i)
        {
            const int32_t w = lanes.reverbWritePos[i];
            readA[i] = voices[i]->reverbBuffer[0][(w - k.tap1 + Voice::reverbLineLength) & mask];
            readB[i] = voices[i]->reverbBuffer[1][(w - k.tap2 + Voice::reverbLineLength) & mask];
        }
        const FloatLanes writeA = readB * k.feedbackA + y;
        const FloatLanes writeB = k.feedbackB * readA + y * 0.87f;
        for (int i = 0; i < numLanes; ++i)
        {
            const int32_t w = lanes.reverbWritePos[i];
            voices[i]->reverbBuffer[0][w] = writeA[i];
            voices[i]->reverbBuffer[1][w] = writeB[i];
            lanes.reverbWritePos[i] = (w + 1) & mask;
        }
    }

    Voice* const (&voices)[numLanes];
    const SynthSettings& s;
    const RunConstants k;
    VoiceLanes lanes;
    int lfoWave = 0;
    bool lfoRateModulated = false;
    FloatLanes shapedStages[4];
    DriftAhead drift;
    struct LastCutoff
    {
        bool known = false;
        FloatLanes octaves {}, openness {};
    } cutoff;
    int frontRemaining = 0;
    float* linesA[numLanes];
    float* linesB[numLanes];
    bool sharedReverbPosition = true;
    int32_t reverbPosition = 0;
};

// True when the eight voices share everything renderRun() takes from the
// first voice alone.
inline bool voicesShareSettings (Voice* const (&voices)[numLanes]) noexcept
{
    const Voice& first = *voices[0];
    for (int i = 1; i < numLanes; ++i)
    {
        const Voice& v = *voices[i];
        if (std::memcmp (&v.settings, &first.settings, sizeof (SynthSettings)) != 0 || v.numCables != first.numCables
            || std::memcmp (v.cables, first.cables, sizeof (Cable) * static_cast<size_t> (first.numCables)) != 0
            || std::memcmp (&v.sampleRate, &first.sampleRate, sizeof (double)) != 0
            || std::memcmp (&v.bpm, &first.bpm, sizeof (double)) != 0
            || std::memcmp (&v.osc1.sampleRate, &first.osc1.sampleRate, sizeof (double)) != 0
            || std::memcmp (&v.osc2.sampleRate, &first.osc2.sampleRate, sizeof (double)) != 0
            || std::memcmp (&v.lfo.sampleRate, &first.lfo.sampleRate, sizeof (double)) != 0
            || std::memcmp (&v.envelope.sampleRate, &first.envelope.sampleRate, sizeof (double)) != 0
            || std::memcmp (&v.filter.sampleRate, &first.filter.sampleRate, sizeof (double)) != 0)
            return false;
    }
    return true;
}

} // namespace detail

// False, with nothing rendered, when the voices do not share their settings.
inline bool renderVoiceSums (Voice* const (&voices)[numLanes], float* sums, int count) noexcept
{
    if (! detail::voicesShareSettings (voices))
        return false;

    detail::Run run (voices);
    run.render (sums, count);
    return true;
}

inline void saturate (float* samples, int count, float drive) noexcept
{
    int n = 0;
    for (; n + numLanes <= count; n += numLanes)
    {
        FloatLanes x;
        std::memcpy (&x, samples + n, sizeof (x));
        x = tanhLanes (drive * x);
        std::memcpy (samples + n, &x, sizeof (x));
    }
    for (; n < count; ++n)
        samples[n] = math::tanh (drive * samples[n]);
}

} // namespace tesk::TESK_LANES_ISA
