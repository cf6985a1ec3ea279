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
// A rate nobody can run at (zero, negative, NaN or infinite) must not reach
// the voice's divisions.
bool isUsableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= 1.0;
}
} // namespace

Voice::Voice() noexcept = default;

void Voice::prepare (double newRate) noexcept
{
    const double usable = isUsableRate (newRate) ? newRate : 8000.0;
    const double floored = usable > 8000.0 ? usable : 8000.0;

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
    if (std::fabs (baseNote - static_cast<float> (note)) < 0.1f)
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

float Voice::modulationSum (int destination, float lfoIn, float envIn, float sampleHoldIn, float vco2In) const noexcept
{
    float sum = 0.0f;

    for (uint64_t i = 0; i < numCables; ++i)
    {
        const Cable& cable = cables[i];
        if (cable.destination != destination || ! isHeard (cable))
            continue;

        const float value = modulationSource (cable.source, lfoIn, envIn, sampleHoldIn, vco2In, velocity);
        sum += cableTerm (value, cable.depth, settings.attenuverter);
    }

    return clampModulation<ScalarOps> (sum);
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

    // 4. LFO; its rate input sees only the held random value and velocity.
    const float rateMod = modulationSum (static_cast<int> (ModDestination::lfoRate), 0.0f, 0.0f, sampleHoldValue, 0.0f);
    const float lfoRate = lfoRateOf<ScalarOps> (lfoModulationFactor<ScalarOps> (rateMod), s.lfoRate);
    const float lfoOut = lfo.process (lfoRate, static_cast<int> (block.lfoWave()), 0.5f, nullptr);

    // 5. Sample-and-hold.
    bool hold = false;
    sampleHoldPhase = advancePhase<ScalarOps> (sampleHoldPhase, block.sampleHoldStep(), hold);
    if (hold)
        sampleHoldValue = ScalarOps::bipolar (nextRandom());
    const float sampleHold = sampleHoldValue;

    // 6. Envelope: its stage's segment; where the segment ends, the next stage.
    const auto segment = contourSegment<ScalarOps> (envelope.stage, envelope.level, block, s.sustain);
    envelope.level = segment.level;
    if (segment.ends)
        envelope.stage = stageAfter (envelope.stage);
    const float env = envelope.level;

    // 7. Pitches as MIDI note numbers.
    const float bend = bendSemitones (pitchBend);
    const float note1 =
        vco1Note (modulationSum (static_cast<int> (ModDestination::vco1Pitch), lfoOut, env, sampleHold, 0.0f), bend,
                  pitch, s.osc1Semitones, drift);
    const float note2 =
        vco2Note (modulationSum (static_cast<int> (ModDestination::vco2Pitch), lfoOut, env, sampleHold, 0.0f), bend,
                  pitch, s.osc2Semitones, s.osc2Tune, drift);
    const float f1 = noteFrequency<ScalarOps> (note1);
    const float f2 = noteFrequency<ScalarOps> (note2);

    // 8. VCO 1, whose wrap drives hard sync and the sub-oscillator.
    bool wrapped = false;
    const float width1 = modulatedWidth (
        modulationSum (static_cast<int> (ModDestination::pwm1), lfoOut, env, sampleHold, 0.0f), s.pulseWidth1);
    const float out1 = osc1.process (f1, s.osc1Wave, width1, &wrapped);
    if (s.hardSync)
        hardSync<ScalarOps> (wrapped, osc2.phase, osc2.integrator);

    // 9. VCO 2; the VCO 2 jack carries VCO 1 into PWM 2.
    const float width2 = modulatedWidth (
        modulationSum (static_cast<int> (ModDestination::pwm2), lfoOut, env, sampleHold, out1), s.pulseWidth2);
    const float out2 = osc2.process (f2, s.osc2Wave, width2, nullptr);

    // 10. Sub-oscillator.
    subValue = subOscillator<ScalarOps> (subValue, wrapped);

    // 11. Noise and the saturating mixer.
    const float noise = ScalarOps::bipolar (nextRandom());
    const float mix = mixerOutput<ScalarOps> (out1, out2, subValue, noise, s, block.mixerGain());

    // 12. Four-stage transistor-style ladder.
    const float cutoffMod = modulationSum (static_cast<int> (ModDestination::cutoff), lfoOut, env, sampleHold, out2);
    const float openness = ladderOpenness<ScalarOps> (cutoffOctaves (cutoffMod, pitch, env, s), s.cutoff,
                                                      block.highestCutoff(), block.filterRate());
    float x = math::tanh (ladderInput (mix, block.resonanceFeedback(), filter.stages[LadderFilter::lastStage]));
    for (float& stage : filter.stages)
    {
        const float previous = stage;
        x = ladderStage (math::tanh (x), math::tanh (previous), openness, previous);
        stage = x;
    }

    // 13. VCA.
    const float vcaGain = amplifierGain<ScalarOps> (
        modulationSum (static_cast<int> (ModDestination::vca), lfoOut, env, sampleHold, out2));
    const float amp = amplifierOutput<ScalarOps> (filter.stages[LadderFilter::lastStage], env, velocity, vcaGain);

    // 14. One-pole, one-zero high-pass.
    const float y = highPass (amp, hpfPrevInput, hpfOutput, block.highPassCoefficient());
    hpfPrevInput = amp;
    hpfOutput = y;

    // 15. Two cross-fed delay lines.
    const ReverbShape shape = block.reverbShape();
    const int32_t w = reverbWritePos;
    const float readA = reverbBuffer[0][reverbReadIndex<reverbLineLength> (w, shape.tap1)];
    const float readB = reverbBuffer[1][reverbReadIndex<reverbLineLength> (w, shape.tap2)];
    reverbBuffer[0][w] = reverbLineA (readB, y, shape);
    reverbBuffer[1][w] = reverbLineB (readA, y, shape);
    reverbWritePos = nextReverbPosition<reverbLineLength> (w);

    // 16. Output gain in dB.
    return block.outputGain() * reverbMix (readA, readB, y, s.reverbMix);
}

} // namespace tesk
