#include "Voice.h"

#include "ScalarMath.h"

#include <cmath>
#include <cstring>

namespace tesk
{

namespace
{
constexpr float twoPi = 6.2831855f;

// A rate nobody can run at (zero, negative, NaN or infinite) must not reach
// the voice's divisions.
bool isUsableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= 1.0;
}

float clampModulation (float sum) noexcept
{
    if (sum > 4.0f)
        return 4.0f;
    if (sum < -4.0f)
        return -4.0f;
    return sum == sum ? sum : 0.0f; // NaN from inf - inf counts as no modulation
}
} // namespace

float smoothingCoefficient (float seconds, double rate) noexcept
{
    const double floored = static_cast<double> (seconds) > 0.0001 ? static_cast<double> (seconds) : 0.0001;
    const float x = static_cast<float> (floored * rate);
    return 1.0f - math::exp (-1.0f / x);
}

float Envelope::advance (const SynthSettings& s) noexcept
{
    // In single precision a one-pole segment can stall short of its threshold
    // once each step is below half an ulp of the level (a 0.22 s decay at
    // 48 kHz stops 3.1e-4 above sustain). A step that leaves the level
    // unchanged therefore ends the segment as reaching the threshold would.
    const float before = level;

    switch (stage)
    {
        case EnvelopeStage::idle:
            level = 0.0f;
            break;

        case EnvelopeStage::attack:
            level = smoothingCoefficient (s.attack, sampleRate) * (1.02f - level) + level;
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = EnvelopeStage::decay;
            }
            else if (level == before)
            {
                stage = EnvelopeStage::decay;
            }
            break;

        case EnvelopeStage::decay:
            level = smoothingCoefficient (s.decay, sampleRate) * (s.sustain - level) + level;
            if (std::fabs (level - s.sustain) < 0.0002f || level == before)
                stage = EnvelopeStage::sustain;
            break;

        case EnvelopeStage::sustain:
            level = s.sustain;
            break;

        case EnvelopeStage::release:
            level = smoothingCoefficient (s.release, sampleRate) * (0.0f - level) + level;
            if (level < 0.00005f || level == before)
            {
                stage = EnvelopeStage::idle;
                level = 0.0f;
            }
            break;
    }

    return level;
}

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
    if (wasIdle || ! (settings.glide > 0.0001f))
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
        if (cable.destination != destination || ! std::isfinite (cable.depth))
            continue;

        float value = 0.0f;
        switch (static_cast<ModSource> (cable.source))
        {
            case ModSource::lfo:
                value = lfoIn;
                break;
            case ModSource::env:
                value = envIn;
                break;
            case ModSource::sampleHold:
                value = sampleHoldIn;
                break;
            case ModSource::vco2:
                value = vco2In;
                break;
            case ModSource::velocity:
                value = velocity;
                break;
            default:
                break;
        }

        sum += value * cable.depth * settings.attenuverter;
    }

    return clampModulation (sum);
}

uint32_t Voice::nextRandom() noexcept
{
    // Marsaglia's xorshift32 (13, 17, 5), shared by noise and sample-and-hold.
    uint32_t x = rngState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rngState = x;
    return x;
}

void Voice::advanceSequencer() noexcept
{
    const float beats = settings.seqStepBeats < 0.03125f ? 0.03125f : settings.seqStepBeats;
    const int length = settings.seqLength < 1 ? 1 : (settings.seqLength > 16 ? 16 : settings.seqLength);

    const double stepLength = static_cast<double> (beats) * (sampleRate * 60.0) / bpm;

    // After a jump to an absurd tempo the quotient can exceed any integer;
    // such a position plays step 0 until it has wound back.
    const double stepsIn = seqPosition / stepLength;
    const int index = stepsIn < 1.0e15 ? static_cast<int> (static_cast<int64_t> (stepsIn) % length) : 0;
    const double fraction = std::fmod (seqPosition, stepLength) / stepLength;

    // Every step start retriggers the contour from its current level, even
    // when two neighbouring steps play the same pitch.
    if (index != seqStep)
    {
        seqStep = index;
        envelope.stage = EnvelopeStage::attack;
        stepGate = true;
        targetPitch = static_cast<float> (settings.steps[index]) + baseNote;
    }

    if (fraction >= settings.seqGate && stepGate)
    {
        envelope.stage = EnvelopeStage::release;
        stepGate = false;
    }

    const double passLength = static_cast<double> (length) * stepLength;
    seqPosition += 1.0;
    if (seqPosition >= passLength)
        seqPosition -= passLength;
}

float Voice::renderSample() noexcept
{
    const SynthSettings& s = settings;
    const float rate = static_cast<float> (sampleRate);

    // 1. Sequencer: runs only while a key holds the voice.
    if (s.seqEnable && gate)
        advanceSequencer();

    // 2. Glide.
    const float glideCoefficient = s.glide > 0.0001f ? smoothingCoefficient (s.glide, sampleRate) : 1.0f;
    pitch = (targetPitch - pitch) * glideCoefficient + pitch;

    // 3. Two slow sines at unrelated rates make the analogue-style drift.
    driftPhaseFast += 0.37f / rate;
    if (driftPhaseFast >= 1.0f)
        driftPhaseFast -= 1.0f;
    driftPhaseSlow += 0.23f / rate;
    if (driftPhaseSlow >= 1.0f)
        driftPhaseSlow -= 1.0f;
    const float drift =
        (math::sin (twoPi * driftPhaseSlow) * 0.3f + math::sin (twoPi * driftPhaseFast)) * (s.drift * 0.065f);

    // 4. LFO; its rate input sees only the held random value and velocity.
    const float rateMod = modulationSum (static_cast<int> (ModDestination::lfoRate), 0.0f, 0.0f, sampleHoldValue, 0.0f);
    float lfoRate = math::exp2 (rateMod + rateMod) * s.lfoRate;
    if (lfoRate > 500.0f)
        lfoRate = 500.0f;
    else if (lfoRate < 0.02f)
        lfoRate = 0.02f;
    const float lfoOut = lfo.process (lfoRate, s.lfoShape < 0.5f ? 0 : 2, 0.5f, nullptr);

    // 5. Sample-and-hold.
    sampleHoldPhase += s.sampleHoldRate / rate;
    if (sampleHoldPhase >= 1.0f)
    {
        sampleHoldPhase -= 1.0f;
        sampleHoldValue = static_cast<float> (static_cast<int32_t> (nextRandom() & 0xFFFFu) - 32768) / 32768.0f;
    }
    const float sampleHold = sampleHoldValue;

    // 6. Envelope.
    const float env = envelope.advance (s);

    // 7. Pitches as MIDI note numbers.
    const float bend = pitchBend + pitchBend;
    const float note1 =
        modulationSum (static_cast<int> (ModDestination::vco1Pitch), lfoOut, env, sampleHold, 0.0f) * 12.0f
        + (((bend + pitch) + s.osc1Semitones) + drift);
    const float note2 =
        modulationSum (static_cast<int> (ModDestination::vco2Pitch), lfoOut, env, sampleHold, 0.0f) * 12.0f
        + ((((bend + pitch) + s.osc2Semitones) + s.osc2Tune) - drift * 0.7f);
    const float f1 = math::exp2 ((note1 - 69.0f) / 12.0f) * 440.0f;
    const float f2 = math::exp2 ((note2 - 69.0f) / 12.0f) * 440.0f;

    // 8. VCO 1, whose wrap drives hard sync and the sub-oscillator.
    bool wrapped = false;
    const float width1 =
        modulationSum (static_cast<int> (ModDestination::pwm1), lfoOut, env, sampleHold, 0.0f) * 0.45f + s.pulseWidth1;
    const float out1 = osc1.process (f1, s.osc1Wave, width1, &wrapped);
    if (s.hardSync && wrapped)
    {
        osc2.phase = 0.0f;
        osc2.integrator = 0.0f;
    }

    // 9. VCO 2; the VCO 2 jack carries VCO 1 into PWM 2.
    const float width2 =
        modulationSum (static_cast<int> (ModDestination::pwm2), lfoOut, env, sampleHold, out1) * 0.45f + s.pulseWidth2;
    const float out2 = osc2.process (f2, s.osc2Wave, width2, nullptr);

    // 10. Sub-oscillator: a plain square one octave below VCO 1.
    if (wrapped)
        subValue = -subValue;

    // 11. Noise and the saturating mixer.
    const float noise = static_cast<float> (static_cast<int32_t> (nextRandom() & 0xFFFFu) - 32768) / 32768.0f;
    const float mix =
        math::tanh (((((out2 * s.osc2Level) + out1 * s.osc1Level) + subValue * s.subLevel) + noise * s.noiseLevel)
                   * (s.mixerDrive * 3.5f + 1.0f));

    // 12. Four-stage transistor-style ladder.
    const float cutoffMod = modulationSum (static_cast<int> (ModDestination::cutoff), lfoOut, env, sampleHold, out2);
    float fc =
        math::exp2 (cutoffMod * 5.0f + ((pitch - 60.0f) * s.keyTrack / 12.0f + env * s.filterEnv * 7.0f)) * s.cutoff;
    const float highest = static_cast<float> (filter.sampleRate * 0.44);
    if (fc > highest)
        fc = highest;
    else if (fc < 12.0f)
        fc = 12.0f;
    const float g = math::exp (fc * -twoPi / static_cast<float> (filter.sampleRate));

    const float resonance = s.resonance < 0.0f ? 0.0f : (s.resonance > 1.05f ? 1.05f : s.resonance);
    float x = math::tanh (mix * 1.15f - (resonance * 4.15f) * filter.stages[3]);
    for (float& stage : filter.stages)
    {
        const float previous = stage;
        x = (math::tanh (x) - math::tanh (previous)) * (1.0f - g) + previous;
        stage = x;
    }

    // 13. VCA.
    float vcaGain = 1.0f + modulationSum (static_cast<int> (ModDestination::vca), lfoOut, env, sampleHold, out2);
    vcaGain = vcaGain < 0.0f ? 0.0f : (vcaGain > 2.0f ? 2.0f : vcaGain);
    const float amp = math::tanh (filter.stages[3] * 1.12f) * ((env * velocity) * vcaGain);

    // 14. One-pole, one-zero high-pass.
    const float h = math::exp (s.hpf * -twoPi / rate);
    const float y = h * ((amp + hpfOutput) - hpfPrevInput);
    hpfPrevInput = amp;
    hpfOutput = y;

    // 15. Two cross-fed delay lines. Their lengths are sample counts, the same
    // at every rate; the mask keeps every index inside the lines.
    const float size = s.reverbSize;
    const int32_t tap1 = static_cast<int32_t> (static_cast<double> (size) * 12100.0 + 1700.0);
    const int32_t tap2 = static_cast<int32_t> (static_cast<double> (size) * 13700.0 + 2137.0);
    const int32_t w = reverbWritePos;
    const float readA = reverbBuffer[0][(w - tap1 + reverbLineLength) & (reverbLineLength - 1)];
    const float readB = reverbBuffer[1][(w - tap2 + reverbLineLength) & (reverbLineLength - 1)];
    reverbBuffer[0][w] = readB * (size * 0.34f + 0.55f) + y;
    reverbBuffer[1][w] = (size * 0.32f + 0.52f) * readA + y * 0.87f;
    reverbWritePos = (w + 1) & (reverbLineLength - 1);

    // 16. Output gain in dB.
    return math::pow (10.0f, s.output / 20.0f) * (((readB + readA) * 0.5f - y) * s.reverbMix + y);
}

} // namespace tesk
