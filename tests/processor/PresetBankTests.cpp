// The factory bank, checked against its own table written out here: every
// preset's category, name, settings and cables. Then what the bank does in a
// processor: every value fits its parameter, loads back to the same settings,
// and every preset plays a held note.

#include "FactoryPresets.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using tesk::Cable;
using tesk::PluginProcessor;
using tesk::Preset;
using tesk::SynthSettings;

//==============================================================================
// The defaults, one by one: the parameter defaults in engine units.
SynthSettings defaults()
{
    // expectedSettings copies this record and then applies only a preset's own changes, so editing
    // a value here changes what every preset that does not override that field is expected to
    // hold.
    SynthSettings s;
    s.osc1Wave = 1;
    s.osc2Wave = 2;
    s.osc1Semitones = 0.0f;
    // Every semitone value must be an entry of the octave tables used below: -12 is entry 1 of the
    // osc2 table {-24, -12, 0, 12, 24}.
    s.osc2Semitones = -12.0f;
    s.osc2Tune = 0.0f;
    s.pulseWidth1 = 0.5f;
    s.pulseWidth2 = 0.5f;
    s.drift = 0.12f;
    s.hardSync = false;
    s.osc1Level = 0.72f;
    s.osc2Level = 0.38f;
    s.subLevel = 0.28f;
    s.noiseLevel = 0.0f;
    s.mixerDrive = 0.2f;
    s.cutoff = 1800.0f;
    s.resonance = 0.22f;
    s.filterEnv = 0.35f;
    s.keyTrack = 0.35f;
    s.attack = 0.008f;
    s.decay = 0.22f;
    s.sustain = 0.62f;
    s.release = 0.28f;
    s.lfoRate = 3.5f;
    s.lfoShape = 0.0f;
    s.sampleHoldRate = 7.0f;
    s.attenuverter = 1.0f;
    s.hpf = 20.0f;
    s.reverbMix = 0.08f;
    s.reverbSize = 0.55f;
    s.output = -6.0f;
    s.glide = 0.0f;
    s.seqEnable = false;
    // With length 16, all sixteen steps are live by default; presets that use fewer still have
    // their unused steps compared.
    s.seqLength = 16;
    s.seqStepBeats = 0.25f;
    s.seqGate = 0.62f;
    // All-zero steps are what every preset without a sequence is expected to carry, because
    // differences compares all sixteen steps exactly.
    for (auto& step : s.steps)
        step = 0;
    return s;
}

// Every field with its name, its parameter's range and the grid the parameter
// snaps to (0 for fields that take a choice or a whole number exactly).
struct Field
{
    // The field's name as written in the struct, produced by FIELD's stringising and printed in
    // failure messages.
    const char* name;
    // A captureless lambda converts to this plain function pointer. Widening to double lets one
    // loop compare bool, integer and float fields alike.
    double (*get) (const SynthSettings&);
    double minimum;
    double maximum;
    // The tolerance in differences is this grid times a factor. A grid of 0 forces an exact match
    // even when a tolerance is given.
    double interval;
};

// #f turns the field name into a string literal, and the lambda reads the member of the same name,
// so each entry's name and getter cannot drift apart.
#define FIELD(f, lo, hi, step)                                                                                         \
 Field                                                                                                                 \
 {                                                                                                                     \
#  f, [](const SynthSettings& s) { return static_cast<double> (s.f); }, lo, hi, step                                   \
 }

// The order here is the order differences reports mismatches in. The steps array is not listed;
// differences and the range test handle it separately.
const Field fields[] = {
    FIELD (osc1Wave, 0, 3, 0),
    FIELD (osc2Wave, 0, 3, 0),
    FIELD (osc1Semitones, -24, 12, 0),
    FIELD (osc2Semitones, -24, 24, 0),
    FIELD (osc2Tune, -7, 7, 0.01),
    FIELD (pulseWidth1, 0.05, 0.95, 0.001),
    FIELD (pulseWidth2, 0.05, 0.95, 0.001),
    FIELD (drift, 0, 1, 0.001),
    FIELD (hardSync, 0, 1, 0),
    FIELD (osc1Level, 0, 1, 0.001),
    FIELD (osc2Level, 0, 1, 0.001),
    FIELD (subLevel, 0, 1, 0.001),
    FIELD (noiseLevel, 0, 1, 0.001),
    FIELD (mixerDrive, 0, 1, 0.001),
    FIELD (cutoff, 20, 20000, 1),
    FIELD (resonance, 0, 1.05, 0.001),
    FIELD (filterEnv, -1, 1, 0.001),
    FIELD (keyTrack, 0, 1, 0.001),
    FIELD (attack, 0.001, 10, 0.001),
    FIELD (decay, 0.005, 10, 0.001),
    FIELD (sustain, 0, 1, 0.001),
    FIELD (release, 0.005, 15, 0.001),
    FIELD (lfoRate, 0.02, 500, 0.01),
    FIELD (lfoShape, 0, 1, 0),
    FIELD (sampleHoldRate, 0.05, 100, 0.01),
    FIELD (attenuverter, -1, 1, 0.001),
    FIELD (hpf, 10, 2000, 1),
    FIELD (reverbMix, 0, 0.7, 0.001),
    FIELD (reverbSize, 0.05, 0.98, 0.001),
    FIELD (output, -30, 6, 0.1),
    FIELD (glide, 0, 2, 0.001),
    FIELD (seqEnable, 0, 1, 0),
    FIELD (seqLength, 1, 16, 0),
    FIELD (seqStepBeats, 0.125, 1, 0),
    FIELD (seqGate, 0.1, 0.95, 0.01),
};

#undef FIELD

// Lists every field in which two records differ; empty when they agree exactly.
std::string differences (const SynthSettings& actual, const SynthSettings& expected, double tolerance = 0.0)
{
    // Mismatches accumulate into one string, so a test comparing against "" prints every wrong
    // field at once instead of stopping at the first.
    std::string out;
    for (const auto& f : fields)
    {
        const double a = f.get (actual), e = f.get (expected);
        // With tolerance 0.5, cutoff (grid 1) may be off by 0.5 Hz and output (grid 0.1) by 0.05
        // dB. Choice fields with grid 0, such as osc1Wave, and any call with tolerance 0 allow no
        // difference.
        const double allowed = tolerance > 0.0 ? f.interval * tolerance : 0.0;
        // Written as a negated <= so that a NaN on either side also counts as a difference, since
        // every comparison with NaN is false.
        if (! (std::fabs (a - e) <= allowed))
            out += std::string (f.name) + " is " + std::to_string (a) + ", expected " + std::to_string (e) + "; ";
    }
    // Steps are integers and compared exactly, whatever tolerance was passed.
    for (int i = 0; i < 16; ++i)
        if (actual.steps[i] != expected.steps[i])
            out += "steps[" + std::to_string (i) + "] is " + std::to_string (actual.steps[i]) + ", expected "
                   + std::to_string (expected.steps[i]) + "; ";
    return out;
}

// Fills steps from index 0 in order. Every call in this file passes sixteen values, so the unused
// tail is written out as explicit zeros.
void setSteps (SynthSettings& s, std::initializer_list<int32_t> values)
{
    int i = 0;
    for (auto v : values)
        s.steps[i++] = v;
}

// Jack numbers as the patch field and saved states use them.
enum Source : int32_t
{
    // These numbers are compared directly against the factory cables' int32 source field.
    lfo = 0,
    env = 1,
    sampleHold = 2,
    vco2 = 3,
    velocity = 4
};
// The enumerators are unscoped in this namespace, so cutoff and lfoRate here are jack numbers.
// Inside the preset lambdas, s.cutoff is still a member access, so the names do not clash there.
enum Destination : int32_t
{
    vco1Pitch = 0,
    vco2Pitch = 1,
    pwm1 = 2,
    pwm2 = 3,
    cutoff = 4,
    vca = 5,
    lfoRate = 6
};

// The depth is compared with exact float equality, so each literal in the table must be the same
// float the factory bank stores.
struct ExpectedCable
{
    int32_t source;
    int32_t destination;
    float depth;
    // The colour is compared as a raw 32-bit value and not interpreted here.
    uint32_t colour;
};

struct ExpectedPreset
{
    const char* category;
    const char* name;
    // Applied to a fresh copy of defaults(). An empty lambda means the preset must equal the
    // defaults exactly.
    std::function<void (SynthSettings&)> differences;
    std::vector<ExpectedCable> cables;
};

// String-literal concatenation joins the three bytes into the middle of a name, so "Init " EM "
// Single Saw" becomes one literal.
#define EM "\xe2\x80\x94"

// Position i in this table must describe factory preset i: the tests pair them by index, so
// reordering either bank without the other fails every later entry.
const std::vector<ExpectedPreset>& expectedBank()
{
    // A function-local static, built on the first call and shared by all tests after that. Each
    // lambda is stored in a std::function, so it is called through indirection each time
    // expectedSettings runs.
    static const std::vector<ExpectedPreset> bank {
        { "Utility Init", "Init " EM " Front Panel", [] (SynthSettings&) {}, {} },
        { "Utility Init",
          "Init " EM " Single Saw",
          [] (SynthSettings& s)
          {
              s.osc2Level = 0;
              s.subLevel = 0;
              s.cutoff = 20000;
              s.filterEnv = 0;
              s.reverbMix = 0;
          },
          {} },
        { "Acid Wobs",
          "Acid Wob 01 " EM " Rubber",
          [] (SynthSettings& s)
          {
              // Only this Acid Wob changes osc1Wave; the other three keep the default wave 1.
              s.osc1Wave = 2;
              s.osc2Wave = 3;
              s.pulseWidth2 = 0.28f;
              s.mixerDrive = 0.55f;
              s.cutoff = 900;
              s.resonance = 0.72f;
              s.filterEnv = 0.58f;
              s.decay = 0.18f;
              s.sustain = 0.15f;
          },
          { { lfo, cutoff, 0.34f, 0xffff8a2a } } },
        { "Acid Wobs",
          "Acid Wob 02 " EM " Bite",
          [] (SynthSettings& s)
          {
              s.osc2Wave = 3;
              s.pulseWidth2 = 0.28f;
              s.mixerDrive = 0.55f;
              s.cutoff = 420;
              s.resonance = 0.9f;
              s.filterEnv = 0.82f;
              s.decay = 0.18f;
              s.sustain = 0.15f;
              s.lfoRate = 5.8f;
          },
          { { lfo, cutoff, 0.52f, 0xffc7e94a }, { env, pwm2, 0.18f, 0xffff8a2a } } },
        { "Acid Wobs",
          "Acid Wob 03 " EM " Slime",
          [] (SynthSettings& s)
          {
              s.osc2Wave = 3;
              s.pulseWidth1 = 0.37f;
              s.pulseWidth2 = 0.28f;
              s.mixerDrive = 0.55f;
              s.cutoff = 680;
              s.resonance = 0.78f;
              s.filterEnv = 0.82f;
              s.decay = 0.18f;
              s.sustain = 0.15f;
              s.lfoRate = 2.2f;
              s.glide = 0.08f;
          },
          { { lfo, pwm1, 0.7f, 0xff72dce8 }, { sampleHold, cutoff, 0.11f, 0xffa77cff } } },
        { "Acid Wobs",
          "Acid Wob 04 " EM " Furnace",
          [] (SynthSettings& s)
          {
              s.osc2Wave = 3;
              s.pulseWidth1 = 0.37f;
              s.pulseWidth2 = 0.28f;
              s.mixerDrive = 0.78f;
              s.cutoff = 300;
              s.resonance = 0.96f;
              s.decay = 0.18f;
              s.sustain = 0.15f;
              s.lfoRate = 9.5f;
              s.glide = 0.08f;
          },
          { { lfo, cutoff, 0.28f, 0xffff4fa3 }, { velocity, cutoff, 0.16f, 0xffff8a2a } } },
        { "Rumble Bass",
          "Basement Rumble",
          [] (SynthSettings& s)
          {
              s.osc1Semitones = -12;
              s.osc2Tune = -0.08f;
              s.subLevel = 0.72f;
              s.mixerDrive = 0.6f;
              s.cutoff = 135;
              s.resonance = 0.3f;
              s.filterEnv = 0.54f;
              s.decay = 0.48f;
              s.sustain = 0.2f;
              s.release = 0.42f;
              s.hpf = 28;
              s.reverbMix = 0.22f;
          },
          { { env, cutoff, 0.18f, 0xffff8a2a } } },
        { "Rumble Bass",
          "Warehouse Tail",
          [] (SynthSettings& s)
          {
              s.osc1Semitones = -12;
              s.osc2Tune = -0.08f;
              s.subLevel = 0.72f;
              s.mixerDrive = 0.6f;
              s.cutoff = 210;
              s.resonance = 0.3f;
              s.filterEnv = 0.54f;
              s.attack = 0.02f;
              s.decay = 0.48f;
              s.sustain = 0.2f;
              s.release = 1.8f;
              s.hpf = 28;
              s.reverbMix = 0.42f;
              s.reverbSize = 0.82f;
          },
          { { lfo, cutoff, 0.08f, 0xff72dce8 } } },
        { "Tech House Bass",
          "Chunky Offbeat",
          [] (SynthSettings& s)
          {
              s.osc1Wave = 2;
              s.osc2Wave = 1;
              s.subLevel = 0.5f;
              s.mixerDrive = 0.48f;
              s.cutoff = 520;
              s.filterEnv = 0.46f;
              s.decay = 0.24f;
              s.sustain = 0.05f;
              s.release = 0.12f;
          },
          { { velocity, cutoff, 0.2f, 0xffc7e94a } } },
        { "Tech House Bass",
          "Rolling Pocket",
          [] (SynthSettings& s)
          {
              s.osc1Wave = 2;
              s.osc2Wave = 1;
              s.pulseWidth1 = 0.34f;
              s.subLevel = 0.5f;
              s.mixerDrive = 0.48f;
              s.cutoff = 520;
              s.filterEnv = 0.46f;
              s.decay = 0.24f;
              s.sustain = 0.05f;
              s.release = 0.12f;
              s.lfoRate = 1.8f;
              s.glide = 0.045f;
          },
          { { lfo, pwm1, 0.42f, 0xff72dce8 } } },
        { "Dub Stabs",
          "Concrete Chord",
          [] (SynthSettings& s)
          {
              s.osc1Wave = 3;
              s.osc2Semitones = 12;
              s.pulseWidth1 = 0.3f;
              s.cutoff = 1600;
              s.resonance = 0.38f;
              s.filterEnv = 0.7f;
              s.attack = 0.002f;
              s.decay = 0.28f;
              s.sustain = 0.08f;
              s.release = 0.7f;
              s.reverbMix = 0.32f;
          },
          { { lfo, pwm1, 0.18f, 0xffa77cff } } },
        { "Dub Stabs",
          "Minor Space",
          [] (SynthSettings& s)
          {
              s.osc1Wave = 3;
              s.osc2Semitones = 12;
              // osc2Tune 7 sits at the top of its -7..7 range, and the range test checks that
              // bound inclusively.
              s.osc2Tune = 7;
              s.pulseWidth1 = 0.3f;
              s.cutoff = 780;
              s.resonance = 0.38f;
              s.filterEnv = 0.7f;
              s.attack = 0.002f;
              s.decay = 0.28f;
              s.sustain = 0.08f;
              s.release = 0.7f;
              s.reverbMix = 0.48f;
              s.reverbSize = 0.86f;
          },
          { { sampleHold, cutoff, 0.08f, 0xffc7e94a } } },
        { "Hypnotic Techno",
          "Orbit Pulse",
          [] (SynthSettings& s)
          {
              s.cutoff = 840;
              s.resonance = 0.62f;
              s.attack = 0.08f;
              s.decay = 0.9f;
              s.sustain = 0.58f;
              s.release = 1.4f;
              s.lfoRate = 0.33f;
              s.reverbMix = 0.26f;
          },
          { { lfo, cutoff, 0.36f, 0xff72dce8 }, { lfo, pwm2, 0.42f, 0xffa77cff } } },
        { "Hypnotic Techno",
          "Random Tunnel",
          [] (SynthSettings& s)
          {
              s.mixerDrive = 0.52f;
              s.cutoff = 520;
              s.resonance = 0.62f;
              s.attack = 0.08f;
              s.decay = 0.9f;
              s.sustain = 0.58f;
              s.release = 1.4f;
              s.lfoRate = 0.33f;
              s.sampleHoldRate = 4.1f;
              s.reverbMix = 0.26f;
          },
          { { sampleHold, cutoff, 0.24f, 0xffc7e94a } } },
        { "Raw Techno",
          "Steel Sequence",
          [] (SynthSettings& s)
          {
              s.osc2Tune = 0.12f;
              s.mixerDrive = 0.82f;
              s.cutoff = 490;
              s.resonance = 0.74f;
              s.filterEnv = 0.62f;
              s.decay = 0.13f;
              s.sustain = 0.04f;
              s.release = 0.08f;
          },
          { { vco2, cutoff, 0.08f, 0xffff4fa3 } } },
        { "Raw Techno",
          "Sync Grinder",
          [] (SynthSettings& s)
          {
              s.osc2Semitones = 12;
              s.osc2Tune = 5;
              // hardSync is a bool, which FIELD widens to 1.0 and compares exactly because its
              // grid is 0.
              s.hardSync = true;
              s.mixerDrive = 0.82f;
              s.cutoff = 1200;
              s.resonance = 0.74f;
              s.filterEnv = 0.62f;
              s.decay = 0.13f;
              s.sustain = 0.04f;
              s.release = 0.08f;
          },
          { { env, vco2Pitch, 0.22f, 0xffff8a2a } } },
        { "Minimal / Deep Tech",
          "Dusty Pluck",
          [] (SynthSettings& s)
          {
              s.osc2Level = 0.2f;
              s.subLevel = 0.12f;
              s.cutoff = 1050;
              s.resonance = 0.46f;
              s.attack = 0.006f;
              s.decay = 0.16f;
              s.sustain = 0.18f;
              s.release = 0.13f;
              s.lfoRate = 0.2f;
          },
          { { lfo, pwm2, 0.3f, 0xff72dce8 } } },
        { "Minimal / Deep Tech",
          "Deep Glide",
          [] (SynthSettings& s)
          {
              s.osc2Level = 0.2f;
              s.subLevel = 0.12f;
              s.cutoff = 650;
              s.resonance = 0.46f;
              s.attack = 0.006f;
              s.decay = 0.16f;
              s.sustain = 0.18f;
              s.release = 0.13f;
              s.lfoRate = 0.2f;
              s.reverbMix = 0.14f;
              s.glide = 0.11f;
          },
          { { velocity, vca, 0.15f, 0xffc7e94a } } },
        { "Percussive Synth",
          "Filtered Tick",
          [] (SynthSettings& s)
          {
              s.osc1Level = 0.16f;
              s.osc2Level = 0;
              s.subLevel = 0;
              s.noiseLevel = 0.62f;
              s.cutoff = 2600;
              s.resonance = 0.65f;
              s.attack = 0.001f;
              s.decay = 0.07f;
              // Sustain 0 is the field's minimum, so the envelope falls to silence while the key
              // is held. That is why the held-note test uses a low loudness threshold.
              s.sustain = 0;
              s.release = 0.04f;
          },
          { { env, cutoff, 0.35f, 0xffff8a2a } } },
        { "Percussive Synth",
          "Analog Tom",
          [] (SynthSettings& s)
          {
              s.osc1Semitones = -24;
              s.osc1Level = 0.54f;
              s.osc2Level = 0;
              s.subLevel = 0;
              s.noiseLevel = 0.18f;
              s.mixerDrive = 0.9f;
              s.cutoff = 170;
              s.resonance = 0.65f;
              s.attack = 0.001f;
              s.decay = 0.38f;
              s.sustain = 0;
              s.release = 0.04f;
          },
          { { env, vco1Pitch, 0.5f, 0xffff4fa3 } } },
        { "FX / Noise",
          "Voltage Storm",
          [] (SynthSettings& s)
          {
              s.osc1Level = 0.2f;
              s.osc2Level = 0.1f;
              s.subLevel = 0;
              s.noiseLevel = 0.8f;
              s.cutoff = 3200;
              s.resonance = 0.88f;
              s.attack = 0.12f;
              s.release = 2.4f;
              s.sampleHoldRate = 12;
              s.reverbMix = 0.45f;
          },
          { { sampleHold, cutoff, 0.65f, 0xffc7e94a }, { lfo, vca, 0.38f, 0xff72dce8 } } },
        { "FX / Noise",
          "Reactor Sweep",
          [] (SynthSettings& s)
          {
              s.osc2Semitones = 24;
              s.hardSync = true;
              s.osc1Level = 0.2f;
              s.osc2Level = 0.65f;
              s.subLevel = 0;
              s.noiseLevel = 0.15f;
              s.cutoff = 3200;
              s.resonance = 0.88f;
              s.attack = 0.12f;
              s.release = 2.4f;
              s.lfoRate = 0.12f;
              s.sampleHoldRate = 12;
              s.reverbMix = 0.45f;
          },
          { { lfo, vco2Pitch, 0.7f, 0xffff4fa3 }, { env, cutoff, 0.4f, 0xffff8a2a } } },
        { "Trance Sequences",
          "Neon Minor Eighths",
          [] (SynthSettings& s)
          {
              s.cutoff = 2800;
              s.resonance = 0.28f;
              s.attack = 0.004f;
              s.decay = 0.18f;
              s.sustain = 0.3f;
              s.release = 0.22f;
              s.reverbMix = 0.2f;
              s.seqEnable = true;
              // Length 8: only the first eight steps play, but the zero tail below is still part
              // of the expected record.
              s.seqLength = 8;
              setSteps (s, { 0, 7, 12, 7, 3, 10, 15, 10, 0, 0, 0, 0, 0, 0, 0, 0 });
          },
          { { lfo, cutoff, 0.12f, 0xff72dce8 } } },
        { "Trance Sequences",
          "Sixteen-Step Uplift",
          [] (SynthSettings& s)
          {
              s.cutoff = 2800;
              s.resonance = 0.28f;
              s.filterEnv = 0.58f;
              s.attack = 0.004f;
              s.decay = 0.18f;
              s.sustain = 0.3f;
              s.release = 0.22f;
              s.reverbMix = 0.2f;
              s.seqEnable = true;
              s.seqGate = 0.48f;
              // The default length of 16 is kept, so all sixteen steps play. The last step, -2,
              // still lies inside the ±24 step range.
              setSteps (s, { 0, 12, 7, 15, 3, 12, 10, 19, 0, 7, 12, 15, 10, 7, 3, -2 });
          },
          { { env, cutoff, 0.18f, 0xffff8a2a }, { lfo, pwm2, 0.24f, 0xffa77cff } } },
        { "Trance Sequences",
          "Hypnotic Minor Run",
          [] (SynthSettings& s)
          {
              s.cutoff = 1500;
              s.resonance = 0.54f;
              s.filterEnv = 0.58f;
              s.attack = 0.004f;
              s.decay = 0.18f;
              s.sustain = 0.3f;
              s.release = 0.22f;
              s.reverbMix = 0.34f;
              s.seqEnable = true;
              s.seqGate = 0.72f;
              setSteps (s, { 0, 3, 7, 12, 7, 3, 10, 15, 12, 7, 3, 0, -2, 3, 7, 10 });
          },
          { { lfo, cutoff, 0.2f, 0xff72dce8 } } },
        { "Arps",
          "Laser Octaves",
          [] (SynthSettings& s)
          {
              s.hardSync = true;
              s.cutoff = 4200;
              s.resonance = 0.54f;
              s.filterEnv = 0.58f;
              s.attack = 0.004f;
              s.decay = 0.18f;
              s.sustain = 0.3f;
              s.release = 0.22f;
              s.reverbMix = 0.34f;
              s.seqEnable = true;
              s.seqLength = 8;
              // 0.125 beats is entry 0 of the sequencer rate table, so the loaded seqRate choice
              // must read 0.
              s.seqStepBeats = 0.125f;
              s.seqGate = 0.38f;
              setSteps (s, { 0, 7, 14, 12, 19, 14, 7, 12, 0, 0, 0, 0, 0, 0, 0, 0 });
          },
          { { env, vco2Pitch, 0.16f, 0xffff4fa3 } } },
        { "Arps",
          "Glass Major 7",
          [] (SynthSettings& s)
          {
              s.cutoff = 3200;
              s.attack = 0.001f;
              s.decay = 0.11f;
              s.sustain = 0.12f;
              s.reverbMix = 0.25f;
              s.seqEnable = true;
              s.seqLength = 8;
              s.seqStepBeats = 0.125f;
              s.seqGate = 0.55f;
              setSteps (s, { 0, 4, 7, 11, 12, 11, 7, 4, 0, 0, 0, 0, 0, 0, 0, 0 });
          },
          { { lfo, pwm1, 0.16f, 0xff72dce8 } } },
        { "Leads",
          "Sync Siren",
          [] (SynthSettings& s)
          {
              s.osc2Semitones = 12;
              s.osc2Tune = 7;
              s.hardSync = true;
              s.cutoff = 3100;
              s.resonance = 0.48f;
              s.filterEnv = 0.45f;
              s.release = 0.35f;
              s.glide = 0.07f;
          },
          { { env, vco2Pitch, 0.38f, 0xffff8a2a } } },
        { "Leads",
          "Pulse Driver",
          [] (SynthSettings& s)
          {
              s.osc1Wave = 2;
              s.osc2Semitones = 12;
              s.osc2Tune = 7;
              s.pulseWidth1 = 0.22f;
              s.cutoff = 3100;
              s.resonance = 0.48f;
              s.filterEnv = 0.45f;
              s.release = 0.35f;
              s.lfoRate = 5.2f;
              s.reverbMix = 0.28f;
              s.glide = 0.07f;
          },
          { { lfo, vco1Pitch, 0.018f, 0xffa77cff }, { lfo, pwm1, 0.32f, 0xff72dce8 } } },
        { "Pads",
          "Warm Machine Pad",
          [] (SynthSettings& s)
          {
              s.osc2Tune = 0.08f;
              s.cutoff = 1600;
              s.attack = 0.75f;
              s.decay = 1.8f;
              s.sustain = 0.72f;
              s.release = 3.4f;
              s.lfoRate = 0.16f;
              s.reverbMix = 0.5f;
              s.reverbSize = 0.82f;
          },
          { { lfo, cutoff, 0.16f, 0xff72dce8 }, { lfo, pwm2, 0.35f, 0xffa77cff } } },
        { "Pads",
          "Night Platform",
          [] (SynthSettings& s)
          {
              s.osc1Wave = 0;
              s.osc2Wave = 3;
              s.osc2Tune = 0.08f;
              s.noiseLevel = 0.08f;
              s.cutoff = 900;
              s.resonance = 0.42f;
              s.attack = 0.75f;
              s.decay = 1.8f;
              s.sustain = 0.72f;
              s.release = 3.4f;
              s.lfoRate = 0.16f;
              s.reverbMix = 0.5f;
              s.reverbSize = 0.82f;
          },
          { { sampleHold, cutoff, 0.035f, 0xffc7e94a } } },
    };
    // Returns a reference to the static, so callers never copy the vector of presets.
    return bank;
}

#undef EM

// Returns a new record by value on each call, so a test may keep or change it without touching the
// table.
SynthSettings expectedSettings (std::size_t index)
{
    auto s = defaults();
    expectedBank()[index].differences (s);
    return s;
}

//==============================================================================
TEST (FactoryBank, MatchesItsTablePresetByPreset)
{
    // Held by reference: the bank is not copied.
    const auto& bank = tesk::getFactoryPresets();
    // ASSERT rather than EXPECT: with a size mismatch, the index loop below would read past the
    // end of one of the two vectors.
    ASSERT_EQ (bank.size(), 31u);
    ASSERT_EQ (expectedBank().size(), 31u);

    for (std::size_t i = 0; i < bank.size(); ++i)
    {
        const auto& expected = expectedBank()[i];
        const auto& preset = bank[i];
        // Each failure message then carries the preset's index and expected name, for example "12
        // Orbit Pulse".
        SCOPED_TRACE (std::to_string (i) + " " + expected.name);

        EXPECT_EQ (preset.category, expected.category);
        EXPECT_EQ (preset.name, expected.name);
        // The default tolerance of 0 means the factory record must match the table exactly, not
        // just to the parameter grid.
        EXPECT_EQ (differences (preset.settings, expectedSettings (i)), "");

        // ASSERT, so the cable loop never indexes past the end of expected.cables.
        ASSERT_EQ (preset.cables.size(), expected.cables.size());
        EXPECT_EQ (preset.cables.capacity(), preset.cables.size()); // storage sized to the list, none when empty
        for (std::size_t c = 0; c < preset.cables.size(); ++c)
        {
            EXPECT_EQ (preset.cables[c].source, expected.cables[c].source) << "cable " << c;
            EXPECT_EQ (preset.cables[c].destination, expected.cables[c].destination) << "cable " << c;
            // EXPECT_EQ on floats compares exactly, with no ulp tolerance.
            EXPECT_EQ (preset.cables[c].depth, expected.cables[c].depth) << "cable " << c;
            EXPECT_EQ (preset.cables[c].colour, expected.cables[c].colour) << "cable " << c;
        }
    }
}

TEST (FactoryBank, NamesKeepTheEmDashAsUtf8)
{
    const auto& bank = tesk::getFactoryPresets();
    // 20 bytes: "Init " is 5, the dash is 3 bytes, and " Front Panel" is 12. A dash stored in some
    // other form would give a different count.
    EXPECT_EQ (bank[0].name.size(), 20u);
    EXPECT_EQ (bank[0].name, "Init \xe2\x80\x94 Front Panel");
    EXPECT_EQ (bank[0].category, "Utility Init");
    // Index 30 is the last of the 31 presets.
    EXPECT_EQ (bank[30].name, "Night Platform");

    // Fourteen categories, each in one run of neighbours.
    std::vector<std::string> runs;
    // A category is added only when it differs from the one before it. A category split into two
    // separate runs would appear twice and fail the comparison below.
    for (const auto& preset : bank)
        if (runs.empty() || runs.back() != preset.category)
            runs.push_back (preset.category);
    EXPECT_EQ (runs,
               (std::vector<std::string> { "Utility Init", "Acid Wobs", "Rumble Bass", "Tech House Bass", "Dub Stabs",
                                           "Hypnotic Techno", "Raw Techno", "Minimal / Deep Tech", "Percussive Synth",
                                           "FX / Noise", "Trance Sequences", "Arps", "Leads", "Pads" }));
}

TEST (FactoryBank, EveryCallReturnsTheSameBankAlsoFromSeveralThreads)
{
    // The bank is already built by this call before any thread starts, so the threads compare
    // against an established address.
    const auto* first = &tesk::getFactoryPresets();
    EXPECT_EQ (&tesk::getFactoryPresets(), first);

    // Each thread increments ready and then spins until go is set. The main thread releases them
    // only after all eight have arrived, so their calls overlap as closely as yield-spinning
    // allows.
    constexpr int numThreads = 8;
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    std::vector<const std::vector<Preset>*> seen (numThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                ++ready;
                while (! go.load())
                    std::this_thread::yield();
                // Each thread writes only its own slot, and join() comes before seen is read, so
                // the main thread sees every write.
                seen[static_cast<std::size_t> (t)] = &tesk::getFactoryPresets();
            });

    while (ready.load() < numThreads)
        std::this_thread::yield();
    go = true;
    for (auto& t : threads)
        t.join();

    for (const auto* bank : seen)
        EXPECT_EQ (bank, first);
}

TEST (FactoryBank, EveryValueLiesInsideItsParameterRange)
{
    // The only values the octave and rate choices can stand for. Membership is tested with exact
    // float equality.
    const float osc1Table[] = { -24, -12, 0, 12 };
    const float osc2Table[] = { -24, -12, 0, 12, 24 };
    const float beatTable[] = { 0.125f, 0.25f, 0.5f, 1.0f };
    const auto inTable = [] (float v, const auto& table)
    { return std::find (std::begin (table), std::end (table), v) != std::end (table); };

    const auto& bank = tesk::getFactoryPresets();
    for (std::size_t i = 0; i < bank.size(); ++i)
    {
        SCOPED_TRACE (bank[i].name);
        const auto& s = bank[i].settings;
        for (const auto& f : fields)
        {
            // Both bounds are inclusive. Bool and integer fields are widened to double by the
            // getter before the comparison.
            EXPECT_GE (f.get (s), f.minimum) << f.name;
            EXPECT_LE (f.get (s), f.maximum) << f.name;
        }
        for (auto step : s.steps)
        {
            // Each sequencer step must lie within two octaves either way.
            EXPECT_GE (step, -24);
            EXPECT_LE (step, 24);
        }
        EXPECT_TRUE (inTable (s.osc1Semitones, osc1Table)) << s.osc1Semitones;
        EXPECT_TRUE (inTable (s.osc2Semitones, osc2Table)) << s.osc2Semitones;
        EXPECT_TRUE (inTable (s.seqStepBeats, beatTable)) << s.seqStepBeats;
    }
}

//==============================================================================
// After loading a program the settings the voices play are the preset's,
// within the grid each parameter snaps to, and the octave and rate choices
// are the ones that give back the preset's semitones and beats.
TEST (FactoryBank, EveryPresetLoadsBackIntoTheSameSettings)
{
    // One processor is reused for every preset, so each loadProgram must overwrite whatever the
    // previous preset left in the parameters.
    auto p = std::make_unique<PluginProcessor>();
    const auto& bank = tesk::getFactoryPresets();

    struct Choice
    {
        const char* id;
        // A pointer to member, so a single loop can read osc1Semitones, osc2Semitones or
        // seqStepBeats from the expected record.
        float SynthSettings::*field;
        std::vector<float> table; // entry n is what choice n stands for
    };
    const Choice choices[] = {
        { "osc1Octave", &SynthSettings::osc1Semitones, { -24, -12, 0, 12 } },
        { "osc2Octave", &SynthSettings::osc2Semitones, { -24, -12, 0, 12, 24 } },
        { "seqRate", &SynthSettings::seqStepBeats, { 0.125f, 0.25f, 0.5f, 1.0f } },
    };

    for (std::size_t i = 0; i < bank.size(); ++i)
    {
        SCOPED_TRACE (bank[i].name);
        // The test reads back only after loading, so the checks cover the trip from preset values
        // to parameter values and back into engine settings.
        p->loadProgram (static_cast<int> (i));

        // Half a grid step: a value one step off fails.
        EXPECT_EQ (differences (p->readSettings(), expectedSettings (i), 0.5), "");

        const auto expected = expectedSettings (i);
        for (const auto& c : choices)
        {
            // getRawParameterValue returns an atomic float holding the choice index. For a preset
            // with osc2Semitones -12, this should read 1.
            const auto index = p->apvts.getRawParameterValue (c.id)->load();
            ASSERT_GE (index, 0.0f);
            // Both bounds are checked before the float is cast to an index, so a bad value stops
            // this preset's checks here instead of reading outside the table.
            ASSERT_LT (index, static_cast<float> (c.table.size()));
            // For example, a seqRate index of 0 must map to 0.125 beats, which must equal the
            // preset's seqStepBeats.
            EXPECT_EQ (c.table[static_cast<std::size_t> (index)], expected.*(c.field)) << c.id;
        }
    }
}

// Holds note 48 for two seconds at 48 kHz: finite throughout and clearly
// audible for every preset.
TEST (FactoryBank, EveryPresetPlaysAHeldNote)
{
    // 200 blocks of 480 samples make 96000 samples, which is two seconds at 48 kHz.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    constexpr int numBlocks = 200;

    for (int i = 0; i < 31; ++i)
    {
        SCOPED_TRACE (expectedBank()[static_cast<std::size_t> (i)].name);
        // A fresh processor for each preset, so no tail or voice state carries over from the
        // preset before.
        auto p = std::make_unique<PluginProcessor>();
        p->loadProgram (i);
        // The program is loaded before prepareToPlay, so preparation happens with the preset's
        // settings already in place.
        p->prepareToPlay (sampleRate, blockSize);

        // The same buffer is reused for every block; the test reads whatever processBlock leaves
        // in it.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        double sumOfSquares = 0.0;
        bool finite = true;

        for (int b = 0; b < numBlocks; ++b)
        {
            // The MIDI buffer is cleared every block, so the note-on is sent once, at sample 0 of
            // block 0. No note-off is ever sent, so the note is held for all 200 blocks.
            midi.clear();
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.8f), 0);
            p->processBlock (buffer, midi);

            for (int s = 0; s < blockSize; ++s)
            {
                const float left = buffer.getSample (0, s);
                // Both channels must stay finite, but the peak and the RMS are measured on the
                // left channel only.
                finite = finite && std::isfinite (left) && std::isfinite (buffer.getSample (1, s));
                peak = std::max (peak, std::fabs (left));
                // The sum is kept in double, so adding up 96000 small squares does not lose the
                // quiet tails.
                sumOfSquares += static_cast<double> (left) * left;
            }
        }

        EXPECT_TRUE (finite);
        // The divisor is all 96000 samples, including silent stretches, so a preset with a slow
        // attack or a short decay lowers its own RMS.
        const double rms = std::sqrt (sumOfSquares / (blockSize * numBlocks));
        // The quietest presets (the percussive ones, the slow pads) sit near
        // 0.05 peak and 0.005 RMS at the default output level.
        EXPECT_GT (peak, 0.02f);
        EXPECT_GT (rms, 0.002);
        // The peak may reach but not exceed full scale, 1.0.
        EXPECT_LE (peak, 1.0f);
    }
}

} // namespace
