#include "voice/Voice.h"

#include "math/ScalarMath.h"
#include "voice/BlockValues.h"
#include "voice/Formulas.h"

#include <cmath>
#include <cstring>

namespace tesk
{

namespace
{
// The voice computes at this rate at least (all but its ladder, which takes
// the host's rate as it is).
constexpr double lowestVoiceRate = 8000.0;

// A rate nobody can run at (zero, negative, NaN or infinite) must not reach
// the voice's divisions.
bool isUsableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= 1.0;
}
} // namespace

//==============================================================================
// What the voice derives from its settings and rates alone (BlockValues.h).
// Defined here, beside renderSample, which reads them at every sample, so
// that the compiler can inline them there; the lanes call them once per run.
namespace
{
// A segment or glide time below this many seconds counts as this long.
constexpr double shortestTime = 0.0001;

// One-pole smoothing coefficient 1 - e^(-1/x) for a time constant in seconds,
// with x formed in double and narrowed to float.
float smoothingCoefficient (float seconds, double rate) noexcept
{
    const double floored = static_cast<double> (seconds) > shortestTime ? static_cast<double> (seconds) : shortestTime;
    const float x = static_cast<float> (floored * rate);
    return 1.0f - math::exp (-1.0f / x);
}

// The drift's depth in semitones for each unit of its setting: at full
// drift its two sines together move the pitch by up to 0.0845 semitones.
constexpr float driftSemitonesPerUnit = 0.065f;

// The mixer's gain into its tanh is 1 plus this at full drive.
constexpr float mixerDriveGain = 3.5f;

// The ladder's cutoff stays below this fraction of its rate, short of the
// Nyquist frequency, where its one-pole stages still behave.
constexpr double highestCutoffPerRate = 0.44;

// The resonance's feedback per unit of its setting, clamped to 0..1.05:
// beyond about 0.96 the loop gain passes the 4 at which a four-stage ladder
// sustains its own oscillation.
constexpr float highestResonance = 1.05f;
constexpr float feedbackPerResonance = 4.15f;

// The reverb's delay taps in samples, the same at every rate: size 0 to 1
// spreads line A's from 1700 to 13800 and line B's from 2137 to 15837, two
// lengths that share no small ratio, so that the echoes of the two
// cross-fed lines do not fall together.
constexpr double tapAShortest = 1700.0;
constexpr double tapASpread = 12100.0;
constexpr double tapBShortest = 2137.0;
constexpr double tapBSpread = 13700.0;
} // namespace

float blockValues::sampleRate (const Voice& v) noexcept
{
    return static_cast<float> (v.sampleRate);
}

float blockValues::vco1SampleRate (const Voice& v) noexcept
{
    return v.osc1.floatSampleRate();
}

float blockValues::vco2SampleRate (const Voice& v) noexcept
{
    return v.osc2.floatSampleRate();
}

float blockValues::lfoSampleRate (const Voice& v) noexcept
{
    return v.lfo.floatSampleRate();
}

float blockValues::filterSampleRate (const Voice& v) noexcept
{
    return static_cast<float> (v.filter.sampleRate);
}

float blockValues::attackCoefficient (const Voice& v) noexcept
{
    return smoothingCoefficient (v.settings.attack, v.envelope.sampleRate);
}

float blockValues::decayCoefficient (const Voice& v) noexcept
{
    return smoothingCoefficient (v.settings.decay, v.envelope.sampleRate);
}

float blockValues::releaseCoefficient (const Voice& v) noexcept
{
    return smoothingCoefficient (v.settings.release, v.envelope.sampleRate);
}

float blockValues::glideCoefficient (const Voice& v) noexcept
{
    const float seconds = v.settings.glide;
    return seconds > glideThreshold ? smoothingCoefficient (seconds, v.sampleRate) : 1.0f;
}

float blockValues::driftFastStep (const Voice& v) noexcept
{
    return driftFastHz / sampleRate (v);
}

float blockValues::driftSlowStep (const Voice& v) noexcept
{
    return driftSlowHz / sampleRate (v);
}

float blockValues::driftDepth (const Voice& v) noexcept
{
    return v.settings.drift * driftSemitonesPerUnit;
}

Wave blockValues::lfoWave (const Voice& v) noexcept
{
    return v.settings.lfoShape < 0.5f ? Wave::triangle : Wave::square;
}

float blockValues::sampleHoldStep (const Voice& v) noexcept
{
    return v.settings.sampleHoldRate / sampleRate (v);
}

float blockValues::mixerGain (const Voice& v) noexcept
{
    return v.settings.mixerDrive * mixerDriveGain + 1.0f;
}

float blockValues::highestCutoff (const Voice& v) noexcept
{
    return static_cast<float> (v.filter.sampleRate * highestCutoffPerRate);
}

float blockValues::resonanceFeedback (const Voice& v) noexcept
{
    const float resonance = v.settings.resonance;
    const float clamped = resonance < 0.0f ? 0.0f : (resonance > highestResonance ? highestResonance : resonance);
    return clamped * feedbackPerResonance;
}

float blockValues::highPassCoefficient (const Voice& v) noexcept
{
    return math::exp (v.settings.hpf * -twoPi / sampleRate (v));
}

ReverbShape blockValues::reverbShape (const Voice& v) noexcept
{
    const float size = v.settings.reverbSize;
    // Each line's feedback grows with the size, A's from 0.55 and B's from
    // 0.52 (both below 0.9 at the largest size, so the tail dies away), B's
    // the slower; B also takes the dry signal at 0.87 (reverbLineB), so that
    // the lines differ.
    return { static_cast<int32_t> (static_cast<double> (size) * tapASpread + tapAShortest),
             static_cast<int32_t> (static_cast<double> (size) * tapBSpread + tapBShortest), size * 0.34f + 0.55f,
             size * 0.32f + 0.52f };
}

float blockValues::outputGain (const Voice& v) noexcept
{
    return math::pow (10.0f, v.settings.output / 20.0f);
}

SequencerTiming blockValues::sequencerTiming (const Voice& v) noexcept
{
    const SynthSettings& s = v.settings;
    const float beats = s.seqStepBeats < shortestStepBeats ? shortestStepBeats : s.seqStepBeats;
    const int32_t length = s.seqLength < 1 ? 1 : (s.seqLength > numSteps ? numSteps : s.seqLength);
    const double stepLength = static_cast<double> (beats) * (v.sampleRate * 60.0) / v.bpm;
    return { length, stepLength, static_cast<double> (length) * stepLength };
}

//==============================================================================

Voice::Voice() noexcept = default;

void Voice::prepare (double newRate) noexcept
{
    const double usable = isUsableRate (newRate) ? newRate : lowestVoiceRate;
    const double floored = usable > lowestVoiceRate ? usable : lowestVoiceRate;

    sampleRate = floored;
    osc1.sampleRate = floored;
    osc2.sampleRate = floored;
    lfo.sampleRate = floored;
    envelope.sampleRate = floored;
    filter.sampleRate = usable;

    // Slightly different start phases keep the two VCOs from starting in
    // perfect unison.
    osc1.phase = 9233.0f / 65536.0f;
    osc2.phase = 9250.0f / 65536.0f;
    lfo.phase = 9376.0f / 65536.0f;
    for (auto* osc : { &osc1, &osc2, &lfo })
    {
        osc->integrator = 0.0f;
        osc->dcState = 0.0f;
    }

    envelope.stage = EnvelopeStage::idle;
    envelope.level = 0.0f;
    for (auto& stage : filter.stages)
        stage = 0.0f;

    std::memset (reverbBuffer, 0, sizeof (reverbBuffer));
    reverbWritePos = 0;

    sampleHoldValue = 0.0f;
    sampleHoldPhase = 0.0f;
    hpfPrevInput = 0.0f;
    hpfOutput = 0.0f;
}

void Voice::noteOn (int note, float noteVelocity) noexcept
{
    const bool wasIdle = envelope.stage == EnvelopeStage::idle;

    gate = true;
    seqPosition = 0.0;
    seqStep = -1;

    targetPitch = baseNote = static_cast<float> (note);
    if (wasIdle || ! (settings.glide > glideThreshold))
        pitch = targetPitch;

    // The attack rises from wherever the level is, so a retriggered voice
    // does not click back to zero.
    envelope.stage = EnvelopeStage::attack;
    stepGate = true;

    velocity = noteVelocity > 1.0f ? 1.0f : (noteVelocity < 0.0f ? 0.0f : noteVelocity);
}

void Voice::noteOff (int note) noexcept
{
    if (std::fabs (baseNote - static_cast<float> (note)) < 0.1f) // the note numbers are whole
    {
        gate = false;
        stepGate = false;
        envelope.stage = EnvelopeStage::release;
    }
}

void Voice::setCables (const std::vector<Cable>& list) noexcept
{
    numCables = list.size() < maxCables ? list.size() : maxCables;
    for (uint64_t i = 0; i < numCables; ++i)
        cables[i] = list[i];
}

namespace
{
// The sum of the cables that feed an input, each with what its output jack
// carries into it, clamped.
float cableSum (const Voice& voice, int input, const JackValues<float>& jacks) noexcept
{
    float sum = 0.0f;

    for (uint64_t i = 0; i < voice.numCables; ++i)
    {
        const Cable& cable = voice.cables[i];
        if (feedsInput (cable, input))
            sum += cableTerm (jackValue (cable.source, jacks), cable.depth, voice.settings.attenuverter);
    }

    return clampModulation<ScalarOps> (sum);
}

// The modulation arriving at an input, from the sources as they stand where
// it is read (voice/Formulas.h: jackValuesInto).
float modulationInto (const Voice& voice, ModDestination input, const SourcesNow<float>& now) noexcept
{
    return cableSum (voice, static_cast<int> (input), jackValuesInto (input, now));
}

// The voice's reverb lines as the reverb reads and writes them.
struct ReverbLines
{
    float (&lines)[2][Voice::reverbLineLength];

    float read (int line, int32_t index) const noexcept { return lines[line][index]; }
    void write (int line, int32_t index, float value) noexcept { lines[line][index] = value; }
};
} // namespace

float Voice::modulationSum (int destination, float lfoIn, float envIn, float sampleHoldIn, float vco2In) const noexcept
{
    return cableSum (*this, destination, { lfoIn, envIn, sampleHoldIn, vco2In, velocity });
}

uint32_t Voice::nextRandom() noexcept
{
    rngState = xorshift (rngState);
    return rngState;
}

float Voice::renderSample() noexcept
{
    const SynthSettings& s = settings;
    const BlockValuesNow block { *this };

    // 1. Sequencer: runs only while a key holds the voice.
    if (s.seqEnable && gate)
        sequencerSample (seqPosition, seqStep, envelope.stage, stepGate, targetPitch, baseNote, s,
                         block.sequencerTiming());

    // 2. Glide.
    pitch = glide (pitch, targetPitch, block.glideCoefficient());

    // 3. Two slow sines at unrelated rates make the analogue-style drift.
    driftPhaseFast = advancePhase<ScalarOps> (driftPhaseFast, block.driftFastStep());
    driftPhaseSlow = advancePhase<ScalarOps> (driftPhaseSlow, block.driftSlowStep());
    const float drift = driftOf (math::sin (driftArgument (driftPhaseSlow)), math::sin (driftArgument (driftPhaseFast)),
                                 block.driftDepth());

    // 4. LFO; its rate input is read before the LFO, the contour and the
    // oscillators run, and before the sample-and-hold clocks.
    const float rateMod = modulationInto (*this, ModDestination::lfoRate, sourcesBeforeLfo (sampleHoldValue, velocity));
    const float lfoRate = lfoRateOf<ScalarOps> (lfoModulationFactor<ScalarOps> (rateMod), s.lfoRate);
    const float lfoOut = lfo.process (lfoRate, static_cast<int> (block.lfoWave()), lfoPulseWidth, nullptr);

    // 5. Sample-and-hold.
    bool hold = false;
    sampleHoldPhase = advancePhase<ScalarOps> (sampleHoldPhase, block.sampleHoldStep(), hold);
    if (hold)
        sampleHoldValue = ScalarOps::bipolar (nextRandom());

    // 6. Envelope: its stage's segment; where the segment ends, the next stage.
    const auto segment = contourSegment<ScalarOps> (envelope.stage, envelope.level, block, s.sustain);
    envelope.level = segment.level;
    if (segment.ends)
        envelope.stage = stageAfter (envelope.stage);
    const float env = envelope.level;
    SourcesNow<float> now = sourcesAfterEnvelope (lfoOut, env, sampleHoldValue, velocity);

    // 7. Pitches as MIDI note numbers.
    const float bend = bendSemitones (pitchBend);
    const float note1 =
        vco1Note (modulationInto (*this, ModDestination::vco1Pitch, now), bend, pitch, s.osc1Semitones, drift);
    const float note2 = vco2Note (modulationInto (*this, ModDestination::vco2Pitch, now), bend, pitch, s.osc2Semitones,
                                  s.osc2Tune, drift);
    const float f1 = noteFrequency<ScalarOps> (note1);
    const float f2 = noteFrequency<ScalarOps> (note2);

    // 8. VCO 1, whose wrap drives hard sync and the sub-oscillator.
    bool wrapped = false;
    const float width1 = modulatedWidth (modulationInto (*this, ModDestination::pwm1, now), s.pulseWidth1);
    now.vco1 = osc1.process (f1, s.osc1Wave, width1, &wrapped);
    if (s.hardSync)
        hardSync<ScalarOps> (wrapped, osc2.phase, osc2.integrator);

    // 9. VCO 2.
    const float width2 = modulatedWidth (modulationInto (*this, ModDestination::pwm2, now), s.pulseWidth2);
    now.vco2 = osc2.process (f2, s.osc2Wave, width2, nullptr);

    // 10. Sub-oscillator.
    subValue = subOscillator<ScalarOps> (subValue, wrapped);

    // 11. Noise and the saturating mixer.
    const float noise = ScalarOps::bipolar (nextRandom());
    const float mix = mixerOutput<ScalarOps> (now.vco1, now.vco2, subValue, noise, s, block.mixerGain());

    // 12. Four-stage transistor-style ladder.
    const float cutoffMod = modulationInto (*this, ModDestination::cutoff, now);
    const float openness = ladderOpenness<ScalarOps> (cutoffOctaves (cutoffMod, pitch, env, s), s.cutoff,
                                                      block.highestCutoff(), block.filterSampleRate());
    float x = math::tanh (ladderInput (mix, block.resonanceFeedback(), filter.stages[LadderFilter::lastStage]));
    for (float& stage : filter.stages)
    {
        const float previous = stage;
        x = ladderStage (math::tanh (x), math::tanh (previous), openness, previous);
        stage = x;
    }

    // 13. VCA.
    const float vcaGain = amplifierGain<ScalarOps> (modulationInto (*this, ModDestination::vca, now));
    const float amp = amplifierOutput<ScalarOps> (filter.stages[LadderFilter::lastStage], env, velocity, vcaGain);

    // 14. One-pole, one-zero high-pass.
    const float y = highPass (amp, hpfPrevInput, hpfOutput, block.highPassCoefficient());
    hpfPrevInput = amp;
    hpfOutput = y;

    // 15. Two cross-fed delay lines.
    ReverbLines lines { reverbBuffer };
    const auto reads = reverbSample<reverbLineLength> (lines, reverbWritePos, y, block.reverbShape());

    // 16. Output gain in dB.
    return block.outputGain() * reverbMix (reads.lineA, reads.lineB, y, s.reverbMix);
}

} // namespace tesk
