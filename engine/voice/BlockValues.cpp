#include "voice/BlockValues.h"

#include "math/ScalarMath.h"
#include "voice/Formulas.h"

namespace tesk
{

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

float blockValues::rate (const Voice& v) noexcept
{
    return static_cast<float> (v.sampleRate);
}

float blockValues::vco1Rate (const Voice& v) noexcept
{
    return v.osc1.rate();
}

float blockValues::vco2Rate (const Voice& v) noexcept
{
    return v.osc2.rate();
}

float blockValues::lfoSampleRate (const Voice& v) noexcept
{
    return v.lfo.rate();
}

float blockValues::filterRate (const Voice& v) noexcept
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
    return driftFastHz / rate (v);
}

float blockValues::driftSlowStep (const Voice& v) noexcept
{
    return driftSlowHz / rate (v);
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
    return v.settings.sampleHoldRate / rate (v);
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
    return math::exp (v.settings.hpf * -twoPi / rate (v));
}

ReverbShape blockValues::reverbShape (const Voice& v) noexcept
{
    const float size = v.settings.reverbSize;
    // Each feedback factor grows with the size; line B's the less, and it
    // takes the dry signal at 0.87 (reverbLineB), so that the lines differ.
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

} // namespace tesk
