#pragma once

// The voice's formulas, each written once for both renderers: the scalar
// voice (Voice::renderSample and its envelope and oscillators, one voice, the
// reference of the sound) and the lanes (lanes/Step.h and lanes/LaneState.h,
// eight voices side by side). Each renderer keeps its own control flow (the
// scalar one branches, the lanes select lane by lane) and calls these for
// what the sound is: the operations and their order.
//
// A formula is a template over `Ops`, which names the value type and supplies
// what differs between one voice and eight: comparisons (a bool, or a lane
// mask), the select, the clamp and the math kernels. ScalarOps below is the
// one for a float; lanes/LaneOps.h has the one for eight lanes. Formulas that
// need nothing but arithmetic take the value type itself.
//
// Everything here sits in an unnamed namespace on purpose: that gives it
// internal linkage, so each translation unit, each instruction set's
// compilation of the lanes among them, keeps its own copies, and the linker
// can never hand one instruction set's code to another. For the same reason
// it calls no inline function of the standard library (their out-of-line
// copies are shared): builtins and the C functions instead.

#include "math/ScalarMath.h"
#include "voice/BlockValues.h"
#include "voice/SynthSettings.h"
#include "voice/Voice.h"

#include <cstdint>

#include <math.h>

namespace tesk
{

// The modulation's data, outside the unnamed namespace below: the lanes keep
// it in the state of their run, a class of the instruction set's own
// namespace, and a type of data alone has no code to share.

// The sources as they stand at the point of a sample where an input is read
// (0 for those that have not run yet).
template <typename Value>
struct SourcesNow
{
    Value lfo, envelope, sampleHold, vco1, vco2, velocity;
};

// What the five output jacks carry into one input, in the order of ModSource.
template <typename Value>
struct JackValues
{
    Value lfo, envelope, sampleHold, vco2, velocity;
};

namespace
{

constexpr float twoPi = 6.2831855f;

// What the scalar voice computes with.
struct ScalarOps
{
    using Value = float;
    using Mask = bool;

    static float splat (float value) noexcept { return value; }
    static float choose (bool mask, float ifTrue, float ifFalse) noexcept { return mask ? ifTrue : ifFalse; }
    static bool isBelow (float a, float b) noexcept { return a < b; }
    static bool isAbove (float a, float b) noexcept { return a > b; }
    static bool isAtLeast (float a, float b) noexcept { return a >= b; }
    static bool isEqual (float a, float b) noexcept { return a == b; }
    static bool either (bool a, bool b) noexcept { return a || b; }
    static bool any (bool mask) noexcept { return mask; }
    static bool never() noexcept { return false; }
    static float abs (float x) noexcept { return __builtin_fabsf (x); }

    // `if (x > high) x = high; else if (x < low) x = low;`, bounds crossed or
    // not; NaN passes.
    static float clamp (float x, float low, float high) noexcept
    {
        if (x > high)
            return high;
        if (x < low)
            return low;
        return x;
    }

    // x mod 1 with the sign of x: exact.
    static float fractionOf (float x) noexcept { return fmodf (x, 1.0f); }

    // The low sixteen bits of a random draw as a signed fraction in [-1, 1).
    static float bipolar (uint32_t bits) noexcept
    {
        return static_cast<float> (static_cast<int32_t> (bits & 0xFFFFu) - 32768) / 32768.0f;
    }

    static float tanh (float x) noexcept { return math::tanh (x); }
    // tanh of a value the ladder keeps below 1 in magnitude (any value works).
    static float stageTanh (float x) noexcept { return math::tanh (x); }
    static float exp (float x) noexcept { return math::exp (x); }
    static float exp2 (float x) noexcept { return math::exp2 (x); }
    static float sin (float x) noexcept { return math::sin (x); }
};

//==============================================================================
// Random draws: Marsaglia's xorshift32 (13, 17, 5), shared by noise and
// sample-and-hold.
template <typename Bits>
Bits xorshift (Bits x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

//==============================================================================
// Modulation. The cables that feed an input are those with its number and a
// finite depth (a cable of another depth is not heard), summed in list order.
inline bool feedsInput (const Cable& cable, int32_t input) noexcept
{
    return cable.destination == input && __builtin_isfinite (cable.depth);
}

// The sources where LFO RATE is read (section 4): the LFO, the envelope and
// the oscillators have not run yet, and the sample-and-hold has not clocked.
template <typename Value>
SourcesNow<Value> sourcesBeforeLfo (Value sampleHold, Value velocity) noexcept
{
    return { Value {}, Value {}, sampleHold, Value {}, Value {}, velocity };
}

// The sources where the other inputs are read, from section 7 on: each
// oscillator's value joins once it has run (sections 8 and 9).
template <typename Value>
SourcesNow<Value> sourcesAfterEnvelope (Value lfo, Value envelope, Value sampleHold, Value velocity) noexcept
{
    return { lfo, envelope, sampleHold, Value {}, Value {}, velocity };
}

// The patch field's routing: what each input hears of the sources. LFO RATE
// is read before the LFO, the contour and the oscillators run (section 4),
// so it hears the held random value and velocity alone; the other inputs
// hear the LFO, the contour, the held value and velocity, and the VCO 2 jack
// carries nothing into the pitches and PWM 1, VCO 1 into PWM 2, and VCO 2
// into CUTOFF and VCA.
enum class Vco2Jack
{
    nothing,
    vco1,
    vco2
};

struct InputRouting
{
    bool hearsLfoAndEnvelope;
    Vco2Jack vco2Jack;
};

constexpr InputRouting routingOf (ModDestination input) noexcept
{
    switch (input)
    {
        case ModDestination::lfoRate:
            return { false, Vco2Jack::nothing };
        case ModDestination::vco1Pitch:
        case ModDestination::vco2Pitch:
        case ModDestination::pwm1:
            return { true, Vco2Jack::nothing };
        case ModDestination::pwm2:
            return { true, Vco2Jack::vco1 };
        case ModDestination::cutoff:
        case ModDestination::vca:
            return { true, Vco2Jack::vco2 };
    }
    return { false, Vco2Jack::nothing };
}

template <typename Value>
JackValues<Value> jackValuesInto (ModDestination input, const SourcesNow<Value>& now) noexcept
{
    const InputRouting routing = routingOf (input);
    const Value vco2Jack = routing.vco2Jack == Vco2Jack::vco1   ? now.vco1
                           : routing.vco2Jack == Vco2Jack::vco2 ? now.vco2
                                                                : Value {};
    return { routing.hearsLfoAndEnvelope ? now.lfo : Value {}, routing.hearsLfoAndEnvelope ? now.envelope : Value {},
             now.sampleHold, vco2Jack, now.velocity };
}

// Whether output jack `source` can carry anything but 0 into `input` (a jack
// number no output has carries 0).
constexpr bool carriesInto (ModDestination input, int32_t source) noexcept
{
    const InputRouting routing = routingOf (input);
    switch (static_cast<ModSource> (source))
    {
        case ModSource::lfo:
        case ModSource::env:
            return routing.hearsLfoAndEnvelope;
        case ModSource::vco2:
            return routing.vco2Jack != Vco2Jack::nothing;
        case ModSource::sampleHold:
        case ModSource::velocity:
            return true;
    }
    return false;
}

// What output jack `source` carries; a jack number no output has carries 0.
template <typename Value>
Value jackValue (int32_t source, const JackValues<Value>& jacks) noexcept
{
    switch (static_cast<ModSource> (source))
    {
        case ModSource::lfo:
            return jacks.lfo;
        case ModSource::env:
            return jacks.envelope;
        case ModSource::sampleHold:
            return jacks.sampleHold;
        case ModSource::vco2:
            return jacks.vco2;
        case ModSource::velocity:
            return jacks.velocity;
    }
    return Value {};
}

// One cable's contribution, and the clamp of an input's sum, in which a NaN
// (inf - inf) counts as no modulation.
template <typename Value>
Value cableTerm (Value source, float depth, float attenuverter) noexcept
{
    return source * depth * attenuverter;
}

// An input's sum stays within four units (four octaves of pitch at 12
// semitones a unit, for one).
template <typename Ops>
typename Ops::Value clampModulation (typename Ops::Value sum) noexcept
{
    const auto clamped = Ops::clamp (sum, -4.0f, 4.0f);
    return Ops::choose (Ops::isEqual (clamped, clamped), clamped, typename Ops::Value {});
}

//==============================================================================
// After a jump to an absurd tempo a position's count of steps can exceed any
// integer: a position of this many steps or more plays step 0 until it has
// wound back.
inline constexpr double stepsCountedBelow = 1.0e15;

// One sample of the step sequencer for a voice whose key is down: a step's
// start retriggers the contour from its level (even when two neighbouring
// steps play the same pitch) and sets the pitch to glide to; the step's gate
// closes at its fraction; the position moves on and wraps at the pass's end.
// Returns the position in steps, where the sample lay.
inline double sequencerSample (double& position, int32_t& step, EnvelopeStage& stage, bool& stepGate,
                               float& targetPitch, float baseNote, const SynthSettings& s,
                               const SequencerTiming& timing) noexcept
{
    const double stepsIn = position / timing.stepLength;
    const int index =
        stepsIn < stepsCountedBelow ? static_cast<int> (static_cast<int64_t> (stepsIn) % timing.length) : 0;
    const double fraction = fmod (position, timing.stepLength) / timing.stepLength;

    if (index != step)
    {
        step = index;
        stage = EnvelopeStage::attack;
        stepGate = true;
        targetPitch = static_cast<float> (s.steps[index]) + baseNote;
    }

    if (fraction >= s.seqGate && stepGate)
    {
        stage = EnvelopeStage::release;
        stepGate = false;
    }

    position += 1.0;
    if (position >= timing.passLength)
        position -= timing.passLength;
    return stepsIn;
}

//==============================================================================
// Glide and drift.
template <typename Value>
Value glide (Value pitch, Value target, float coefficient) noexcept
{
    return (target - pitch) * coefficient + pitch;
}

// A phase in [0, 1) one step on; `wrapped` receives where it wrapped.
template <typename Ops, typename Step>
typename Ops::Value advancePhase (typename Ops::Value phase, Step step, typename Ops::Mask& wrapped) noexcept
{
    const auto next = phase + step;
    wrapped = Ops::isAtLeast (next, 1.0f);
    return Ops::choose (wrapped, next - 1.0f, next);
}

template <typename Ops>
typename Ops::Value advancePhase (typename Ops::Value phase, float step) noexcept
{
    typename Ops::Mask wrapped;
    return advancePhase<Ops> (phase, step, wrapped);
}

// The drift's two slow sines at unrelated rates, and their sum, the slow one
// at 0.3 of the fast one's depth.
inline constexpr float driftFastHz = 0.37f;
inline constexpr float driftSlowHz = 0.23f;

template <typename Value>
Value driftArgument (Value phase) noexcept
{
    return twoPi * phase;
}

template <typename Value>
Value driftOf (Value sineSlow, Value sineFast, float depth) noexcept
{
    return (sineSlow * 0.3f + sineFast) * depth;
}

//==============================================================================
// The LFO: its square is a pulse of this width. Its rate from its
// modulation's factor 2^(2 mod).
inline constexpr float lfoPulseWidth = 0.5f;

template <typename Ops>
typename Ops::Value lfoRateOf (typename Ops::Value modulationFactor, float rate) noexcept
{
    return Ops::clamp (modulationFactor * rate, 0.02f, 500.0f);
}

template <typename Ops>
typename Ops::Value lfoModulationFactor (typename Ops::Value rateModulation) noexcept
{
    return Ops::exp2 (rateModulation + rateModulation);
}

//==============================================================================
// The contour's segments. Each gives the new level and whether the segment
// ends. In single precision a one-pole segment can stall short of its
// threshold once each step is below half an ulp of the level (a 0.22 s decay
// at 48 kHz stops 3.1e-4 above sustain): a step that leaves the level
// unchanged therefore ends the segment as reaching the threshold would.
template <typename Ops>
struct Segment
{
    typename Ops::Value level;
    typename Ops::Mask ends;
};

// The attack aims past the top, at 1.02, so that it reaches 1 in a finite
// time; the decay ends within 0.0002 of the sustain level, the release
// below 0.00005, where the level is silent.
template <typename Ops>
Segment<Ops> attackSegment (typename Ops::Value before, float coefficient) noexcept
{
    const auto rising = coefficient * (1.02f - before) + before;
    const auto top = Ops::isAtLeast (rising, 1.0f);
    return { Ops::choose (top, 1.0f, rising), Ops::either (top, Ops::isEqual (rising, before)) };
}

template <typename Ops>
Segment<Ops> decaySegment (typename Ops::Value before, float coefficient, float sustain) noexcept
{
    const auto falling = coefficient * (sustain - before) + before;
    return { falling,
             Ops::either (Ops::isBelow (Ops::abs (falling - sustain), 0.0002f), Ops::isEqual (falling, before)) };
}

template <typename Ops>
Segment<Ops> releaseSegment (typename Ops::Value before, float coefficient) noexcept
{
    const auto released = coefficient * (0.0f - before) + before;
    const auto ends = Ops::either (Ops::isBelow (released, 0.00005f), Ops::isEqual (released, before));
    return { Ops::choose (ends, 0.0f, released), ends };
}

// The contour's state machine: what each stage does to the level, with the
// block's segment coefficients (BlockValues.h), and whether it ends there;
// and the stage an ending stage moves on to. The scalar voice runs the rule
// of its stage; the lanes run every stage's rule and each lane keeps its
// own stage's. A stage number no stage has leaves the level as it is.
template <typename Ops, typename Block>
Segment<Ops> contourSegment (EnvelopeStage stage, typename Ops::Value level, const Block& block, float sustain) noexcept
{
    switch (stage)
    {
        case EnvelopeStage::idle:
            return { Ops::splat (0.0f), Ops::never() };
        case EnvelopeStage::attack:
            return attackSegment<Ops> (level, block.attackCoefficient());
        case EnvelopeStage::decay:
            return decaySegment<Ops> (level, block.decayCoefficient(), sustain);
        case EnvelopeStage::sustain:
            return { Ops::splat (sustain), Ops::never() }; // a changed sustain applies at once
        case EnvelopeStage::release:
            return releaseSegment<Ops> (level, block.releaseCoefficient());
    }
    return { level, Ops::never() };
}

constexpr EnvelopeStage stageAfter (EnvelopeStage stage) noexcept
{
    switch (stage)
    {
        case EnvelopeStage::attack:
            return EnvelopeStage::decay;
        case EnvelopeStage::decay:
            return EnvelopeStage::sustain;
        case EnvelopeStage::release:
            return EnvelopeStage::idle;
        case EnvelopeStage::idle:
        case EnvelopeStage::sustain:
            break;
    }
    return stage; // ends only where a key or the sequencer moves it
}

// Every stage, in the order of their numbers.
inline constexpr EnvelopeStage contourStages[] = { EnvelopeStage::idle, EnvelopeStage::attack, EnvelopeStage::decay,
                                                   EnvelopeStage::sustain, EnvelopeStage::release };

//==============================================================================
// Pitches as MIDI note numbers, and their frequencies. The wheel bends by up
// to two semitones; a unit of pitch modulation is an octave (12 semitones);
// VCO 2 drifts the other way, at 0.7 of the depth, so that the two beat
// slowly against each other. Note 69 is A at 440 Hz.
template <typename Value>
Value bendSemitones (Value pitchBend) noexcept
{
    return pitchBend + pitchBend;
}

template <typename Value>
Value vco1Note (Value modulation, Value bend, Value pitch, float semitones, Value drift) noexcept
{
    return modulation * 12.0f + (((bend + pitch) + semitones) + drift);
}

template <typename Value>
Value vco2Note (Value modulation, Value bend, Value pitch, float semitones, float tune, Value drift) noexcept
{
    return modulation * 12.0f + ((((bend + pitch) + semitones) + tune) - drift * 0.7f);
}

template <typename Ops>
typename Ops::Value noteFrequency (typename Ops::Value note) noexcept
{
    return Ops::exp2 ((note - 69.0f) / 12.0f) * 440.0f;
}

// A pulse width under modulation: a unit of modulation moves it by 0.45, from
// the middle nearly to either edge.
template <typename Value>
Value modulatedWidth (Value modulation, float width) noexcept
{
    return modulation * 0.45f + width;
}

//==============================================================================
// The band-limited oscillator of both VCOs and the LFO, one sample: a PolyBLEP
// saw, its leaky integral (the "triangle"), or a PolyBLEP pulse, then a DC
// blocker. `rate` is the sample rate as a float; `wrapped` receives where the
// phase wrapped. The increment stays between 1e-7 of a cycle (a frequency of
// 0 barely moves) and 0.45 (below the Nyquist frequency). The triangle
// integrates the saw at 4 times the increment, leaking 0.0005 a sample, and
// is heard clamped to 1.1; the DC blocker is a one-pole of 0.001 a sample
// (a step halves in about 693 samples).

// The PolyBLEP residual at phase t for the increment dt: subtracted at a
// falling edge, added at a rising one. Most samples lie on no edge (in no
// lane): then it is 0 and the divisions are skipped.
template <typename Ops>
typename Ops::Value polyBlepResidual (typename Ops::Value t, typename Ops::Value dt) noexcept
{
    using Value = typename Ops::Value;
    const auto afterEdge = Ops::isBelow (t, dt);
    const auto beforeEdge = Ops::isAbove (t, 1.0f - dt);
    if (! Ops::any (Ops::either (afterEdge, beforeEdge)))
        return Value {};

    const Value u1 = t / dt;
    const Value rising = ((u1 + u1) - u1 * u1) - 1.0f;
    const Value u2 = (t - 1.0f) / dt;
    const Value falling = ((u2 * u2 + u2) + u2) + 1.0f;
    return Ops::choose (afterEdge, rising, Ops::choose (beforeEdge, falling, Value {}));
}

template <typename Ops>
typename Ops::Value oscillatorSample (typename Ops::Value& phase, typename Ops::Value& integrator,
                                      typename Ops::Value& dcState, typename Ops::Value frequency, float rate,
                                      Wave wave, typename Ops::Value pulseWidth, typename Ops::Mask& wrapped) noexcept
{
    using Value = typename Ops::Value;
    const Value p = phase;
    const Value dt = Ops::clamp (frequency / rate, 0.0000001f, 0.45f);

    Value out;
    if (wave == Wave::triangle || wave == Wave::saw)
    {
        const Value saw = ((p + p) - 1.0f) - polyBlepResidual<Ops> (p, dt);
        if (wave == Wave::saw)
        {
            out = saw;
        }
        else
        {
            integrator = ((dt * saw) * 4.0f + integrator) * 0.9995f;
            out = Ops::clamp (integrator, -1.1f, 1.1f);
        }
    }
    else
    {
        // Both edges of the pulse stay at least two increments apart so the
        // residuals never overlap. Above dt = 0.25 the bounds cross on purpose.
        const Value twoDt = dt + dt;
        const Value lower = Ops::choose (Ops::isAbove (twoDt, 0.03f), twoDt, Ops::splat (0.03f));
        const Value oneMinus = 1.0f - twoDt;
        const Value upper = Ops::choose (Ops::isBelow (oneMinus, 0.97f), oneMinus, Ops::splat (0.97f));
        const Value width = Ops::choose (Ops::isAbove (pulseWidth, upper), upper,
                                         Ops::choose (Ops::isBelow (pulseWidth, lower), lower, pulseWidth));

        const Value high = Ops::choose (Ops::isBelow (p, width), Ops::splat (1.0f), Ops::splat (-1.0f));
        out = (polyBlepResidual<Ops> (p, dt) + high) - polyBlepResidual<Ops> (Ops::fractionOf ((p - width) + 1.0f), dt);
    }

    phase = advancePhase<Ops> (p, dt, wrapped);

    dcState = (out - dcState) * 0.001f + dcState;
    return out - dcState;
}

// Hard sync: VCO 1's wrap restarts VCO 2.
template <typename Ops>
void hardSync (typename Ops::Mask vco1Wrapped, typename Ops::Value& phase, typename Ops::Value& integrator) noexcept
{
    phase = Ops::choose (vco1Wrapped, 0.0f, phase);
    integrator = Ops::choose (vco1Wrapped, 0.0f, integrator);
}

// The sub-oscillator: a plain square one octave below VCO 1, flipping at its
// wraps.
template <typename Ops>
typename Ops::Value subOscillator (typename Ops::Value sub, typename Ops::Mask vco1Wrapped) noexcept
{
    return Ops::choose (vco1Wrapped, -sub, sub);
}

//==============================================================================
// The saturating mixer.
template <typename Ops>
typename Ops::Value mixerOutput (typename Ops::Value vco1, typename Ops::Value vco2, typename Ops::Value sub,
                                 typename Ops::Value noise, const SynthSettings& s, float gain) noexcept
{
    return Ops::tanh (((((vco2 * s.osc2Level) + vco1 * s.osc1Level) + sub * s.subLevel) + noise * s.noiseLevel) * gain);
}

//==============================================================================
// The ladder. Its cutoff in octaves above the setting: five octaves per unit
// of modulation, key tracking relative to note 60 (12 semitones an octave),
// seven octaves for the envelope at full amount; and the one-pole
// coefficient 1 - g (the stages' openness) that cutoff gives, the cutoff
// kept between 12 Hz and the highest (BlockValues.h).
template <typename Value>
Value cutoffOctaves (Value modulation, Value pitch, Value envelope, const SynthSettings& s) noexcept
{
    return modulation * 5.0f + ((pitch - 60.0f) * s.keyTrack / 12.0f + envelope * s.filterEnv * 7.0f);
}

template <typename Ops>
typename Ops::Value ladderOpenness (typename Ops::Value octaves, float cutoff, float highest,
                                    float filterSampleRate) noexcept
{
    const auto fc = Ops::clamp (Ops::exp2 (octaves) * cutoff, 12.0f, highest);
    return 1.0f - Ops::exp (fc * -twoPi / filterSampleRate);
}

// The ladder's input before its tanh: the mix, driven by 1.15 into the
// ladder's saturation, against the resonance's feedback from the last stage.
template <typename Value>
Value ladderInput (Value mix, float feedback, Value lastStage) noexcept
{
    return mix * 1.15f - feedback * lastStage;
}

// One stage from the tanh of its input and of its previous output.
template <typename Value>
Value ladderStage (Value shapedInput, Value shapedPrevious, Value openness, Value previous) noexcept
{
    return (shapedInput - shapedPrevious) * openness + previous;
}

//==============================================================================
// The VCA's gain under modulation (1 plus the modulation, within 0 and 2), and
// its output: the last stage through a tanh that it drives by 1.12, so that
// the VCA saturates a little, times the envelope, velocity and gain.
template <typename Ops>
typename Ops::Value amplifierGain (typename Ops::Value modulation) noexcept
{
    return Ops::clamp (1.0f + modulation, 0.0f, 2.0f);
}

template <typename Ops>
typename Ops::Value amplifierOutput (typename Ops::Value lastStage, typename Ops::Value envelope,
                                     typename Ops::Value velocity, typename Ops::Value gain) noexcept
{
    return Ops::stageTanh (lastStage * 1.12f) * ((envelope * velocity) * gain);
}

//==============================================================================
// The one-pole, one-zero high-pass.
template <typename Value>
Value highPass (Value input, Value previousInput, Value previousOutput, float coefficient) noexcept
{
    return coefficient * ((input + previousOutput) - previousInput);
}

//==============================================================================
// The reverb: two cross-fed delay lines, what each writes and the wet/dry mix
// of what they read.
template <typename Value>
Value reverbLineA (Value readB, Value dry, const ReverbShape& shape) noexcept
{
    return readB * shape.feedbackA + dry;
}

template <typename Value>
Value reverbLineB (Value readA, Value dry, const ReverbShape& shape) noexcept
{
    return shape.feedbackB * readA + dry * 0.87f;
}

template <typename Value>
Value reverbMix (Value readA, Value readB, Value dry, float mix) noexcept
{
    return ((readB + readA) * 0.5f - dry) * mix + dry;
}

// Where a line is read, `tap` samples behind the write position, and where
// it is written next; the mask keeps every index inside the line. A
// position is one voice's, or one per lane.
template <int lineLength, typename Position>
Position reverbReadIndex (Position writePosition, int32_t tap) noexcept
{
    return (writePosition - tap + lineLength) & (lineLength - 1);
}

template <int lineLength, typename Position>
Position nextReverbPosition (Position writePosition) noexcept
{
    return (writePosition + 1) & (lineLength - 1);
}

template <typename Value>
struct ReverbReads
{
    Value lineA, lineB;
};

// One sample of the reverb's lines: each is read `tap` samples behind the
// write position, then both are written there, each with the other's echo
// and the dry signal, and the position moves on. `Lines` is where a renderer
// keeps its lines (line 0 is A, line 1 is B), read and written at an index
// of `position`'s kind: one voice's, or eight voices' side by side.
template <int lineLength, typename Lines, typename Position, typename Value>
ReverbReads<Value> reverbSample (Lines& lines, Position& position, Value dry, const ReverbShape& shape) noexcept
{
    const Position w = position;
    const Value readA = lines.read (0, reverbReadIndex<lineLength> (w, shape.tap1));
    const Value readB = lines.read (1, reverbReadIndex<lineLength> (w, shape.tap2));
    lines.write (0, w, reverbLineA (readB, dry, shape));
    lines.write (1, w, reverbLineB (readA, dry, shape));
    position = nextReverbPosition<lineLength> (w);
    return { readA, readB };
}

} // namespace
} // namespace tesk
