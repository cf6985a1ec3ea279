#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tesk
{

// The step sequencer's steps, and the shortest step it plays, in beats.
inline constexpr int32_t numSteps = 16;
inline constexpr float shortestStepBeats = 0.03125f;

// The whole sound of one voice in the units the engine computes with. The
// processor fills one of these per audio block from its 51 parameters, and
// every factory preset stores one. Field order is the parameter order.
struct SynthSettings
{
    int32_t osc1Wave = 1; // 0 triangle, 1 saw, 2 square, 3 pulse
    int32_t osc2Wave = 2;
    float osc1Semitones = 0.0f; // octave offset
    float osc2Semitones = -12.0f;
    float osc2Tune = 0.0f;    // semitones
    float pulseWidth1 = 0.5f; // fraction of the period spent high
    float pulseWidth2 = 0.5f;
    float drift = 0.12f;
    bool hardSync = false;
    float osc1Level = 0.72f;
    float osc2Level = 0.38f;
    float subLevel = 0.28f;
    float noiseLevel = 0.0f;
    float mixerDrive = 0.2f;
    float cutoff = 1800.0f; // Hz
    float resonance = 0.22f;
    float filterEnv = 0.35f;
    float keyTrack = 0.35f;
    float attack = 0.008f;       // seconds
    float decay = 0.22f;         // seconds
    float sustain = 0.62f;       // level
    float release = 0.28f;       // seconds
    float lfoRate = 3.5f;        // Hz
    float lfoShape = 0.0f;       // below 0.5 triangle, otherwise square
    float sampleHoldRate = 7.0f; // Hz
    float attenuverter = 1.0f;
    float hpf = 20.0f; // Hz
    float reverbMix = 0.08f;
    float reverbSize = 0.55f;
    float output = -6.0f; // dB
    float glide = 0.0f;   // seconds
    bool seqEnable = false;
    int32_t seqLength = numSteps;
    float seqStepBeats = 0.25f; // beats per step
    float seqGate = 0.62f;
    int32_t steps[numSteps] = {}; // semitone offset per step
};

static_assert (std::is_trivially_copyable_v<SynthSettings>);
static_assert (sizeof (SynthSettings) == 51 * 4, "one four-byte slot per parameter");

// The oscillators' waves, numbered as osc1Wave and osc2Wave number them. The
// square and the pulse are the same wave to the oscillator, a pulse of the
// width it is given (the VCOs' width settings; the LFO's square gets 0.5).
// The LFO runs the triangle or the square.
enum class Wave : int32_t
{
    triangle = 0, // a leaky-integrated saw
    saw = 1,
    square = 2,
    pulse = 3
};

// The patch field's outputs. The numbers are stored in saved states and
// presets: never renumber them.
enum class ModSource : int32_t
{
    lfo = 0,
    env = 1,
    sampleHold = 2,
    vco2 = 3,
    velocity = 4
};

// One past the last jack: a jack added after VELOCITY moves this along.
inline constexpr int32_t numModSources = static_cast<int32_t> (ModSource::velocity) + 1;

// The patch field's inputs; stored like ModSource.
enum class ModDestination : int32_t
{
    vco1Pitch = 0,
    vco2Pitch = 1,
    pwm1 = 2,
    pwm2 = 3,
    cutoff = 4,
    vca = 5,
    lfoRate = 6
};

// One past the last input: an input added after LFO RATE moves this along.
inline constexpr int32_t numModDestinations = static_cast<int32_t> (ModDestination::lfoRate) + 1;

// One patch cable. Source and destination are kept as plain integers because
// a saved state may carry any number; out-of-range ones simply do nothing.
struct Cable
{
    int32_t source = static_cast<int32_t> (ModSource::lfo);
    int32_t destination = static_cast<int32_t> (ModDestination::cutoff);
    float depth = 0.5f;
    uint32_t colour = 0xffff8a2au; // 0xAARRGGBB, only the panel looks at it
};

static_assert (std::is_trivially_copyable_v<Cable>);

// The most cables one voice evaluates; longer lists keep their tail unheard.
inline constexpr std::size_t maxCables = 16;

} // namespace tesk
