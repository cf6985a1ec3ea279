// The fast path against the scalar reference: eight voices rendered side by
// side must give the very samples and leave the very state that rendering them
// one after the other with Voice::renderSample gives. Every comparison is bit
// for bit; a table of sounds plus randomized runs, on each instruction set this
// machine has.

#include "EngineTestSupport.h"
#include "lanes/CarriedFields.h"
#include "lanes/VoiceLanes.h"
#include "voice/Voice.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

using tesk::Cable;
using tesk::LanePath;
using tesk::ModDestination;
using tesk::ModSource;
using tesk::SynthSettings;
using tesk::Voice;
using testsupport::cable;

// The number of voices in a bank and the width of the pointer array that renderVoiceSums takes.
constexpr int numVoices = tesk::numVoices;

// Denormals flushed and read as zero, as the processor runs every block.
struct FlushDenormals
{
    // Saves the whole control word and only ORs extra bits into it, so rounding and exception
    // masks stay as they were. The destructor puts the saved word back, so tests that run
    // afterwards see the old mode.
    FlushDenormals() : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr (saved); }
    unsigned int saved;
};

// Compares object representations, not values. So +0 and -0 count as different, and a NaN counts
// as equal to a NaN with the same bits, neither of which operator== gives.
template <typename T>
bool sameBits (const T& a, const T& b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// Where two voices differ, by their bits: each field the lanes carry
// (lanes/CarriedFields.h), the reverb lines, then every other byte, which
// the lanes must leave as the scalar voice leaves it.
std::string stateDifference (const Voice& a, const Voice& b)
{
// Expands once per carried field and returns the first mismatching field's name as text. The order
// of the field list therefore decides which field is reported when several differ.
#define TESK_COMPARE_FIELD(Kind, name, field)                                                                          \
 if (! sameBits (a.field, b.field))                                                                                    \
  return #field;
    TESK_CARRIED_VOICE_FIELDS (TESK_COMPARE_FIELD)
#undef TESK_COMPARE_FIELD
    if (std::memcmp (a.reverbBuffer, b.reverbBuffer, sizeof (a.reverbBuffer)) != 0)
        return "reverbBuffer";
    // A whole-object compare, padding included. It can only pass because both banks start as byte
    // copies, and it catches writes to bytes outside every carried field.
    if (std::memcmp (&a, &b, sizeof (Voice)) != 0)
        return "a field the lanes do not carry";
    // An empty string means the two voices are bit-identical.
    return {};
}

// Eight voices as the processor holds them.
struct VoiceBank
{
    // Voices are held by pointer so that pointers() can hand renderVoiceSums a plain array of
    // eight Voice pointers.
    std::array<std::unique_ptr<Voice>, numVoices> voices;

    // Every voice is prepared at the same rate and given the same settings and cables, so all
    // eight start alike until events set them apart.
    VoiceBank (double rate, const SynthSettings& settings, const std::vector<Cable>& cables)
    {
        for (auto& v : voices)
        {
            v = std::make_unique<Voice>();
            v->prepare (rate);
            v->settings = settings;
            v->setCables (cables);
        }
    }

    // The other bank's voices byte for byte, padding included, so that the two
    // can be compared whole.
    static VoiceBank byteCopyOf (const VoiceBank& other)
    {
        // memcpy of a Voice is only defined for trivially copyable types; this fails the build if
        // Voice stops being one.
        static_assert (std::is_trivially_copyable_v<Voice>);
        // Uses the private default constructor, which leaves every pointer empty until the loop
        // fills it.
        VoiceBank copy;
        for (size_t v = 0; v < numVoices; ++v)
        {
            copy.voices[v] = std::make_unique<Voice>();
            // Copies padding bytes as well. A copy constructor need not copy padding, and the
            // whole-object memcmp in stateDifference would then report differences no field has.
            std::memcpy (copy.voices[v].get(), other.voices[v].get(), sizeof (Voice));
        }
        return copy;
    }

    // Returns a reference to the member array, valid while the bank lives. The array is refilled
    // from voices on each call, so it always matches the current unique_ptrs.
    Voice* const (&pointers())[numVoices]
    {
        for (int i = 0; i < numVoices; ++i)
            raw[i] = voices[static_cast<size_t> (i)].get();
        return raw;
    }

    Voice* raw[numVoices] {};

private:
    // Private, so the only bank built without prepared voices is the one byteCopyOf fills itself.
    VoiceBank() = default;
};

// What happens between two runs of samples: whatever the processor may do to
// its voices there.
using Event = std::function<void (VoiceBank&)>;

// One run of samples, then an optional change applied to both banks alike.
struct Step
{
    int samples;
    Event event; // after the samples; may be empty
};

// Defaults to 48 kHz, default settings, no cables and no steps.
struct Scenario
{
    std::string name;
    double rate = 48000.0;
    SynthSettings settings;
    std::vector<Cable> cables;
    std::vector<Step> steps;
};

// Renders the scenario on two banks, the reference and the path under test,
// and reports the first sample or state that differs.
void expectSameAsScalar (const Scenario& scenario, LanePath path)
{
    // Held for the whole comparison, so both banks render in the same floating-point mode.
    FlushDenormals ftz;
    VoiceBank reference (scenario.rate, scenario.settings, scenario.cables);
    // The path under test starts from a byte copy of the reference, so any later difference comes
    // from rendering.
    VoiceBank fast = VoiceBank::byteCopyOf (reference);

    long position = 0;
    std::vector<float> expected, got;
    for (const auto& step : scenario.steps)
    {
        // The two buffers start with different fills, 0 and 1. A path that skips a sample, or adds
        // to what is already there, therefore shows up as a difference.
        expected.assign (static_cast<size_t> (step.samples), 0.0f);
        got.assign (static_cast<size_t> (step.samples), 1.0f);
        // The reference always renders through the scalar path.
        tesk::renderVoiceSums (LanePath::scalar, reference.pointers(), expected.data(), step.samples);
        tesk::renderVoiceSums (path, fast.pointers(), got.data(), step.samples);

        // Reports only the first differing sample, with its position counted from the start of the
        // scenario, and stops there so one fault gives one message.
        for (size_t i = 0; i < expected.size(); ++i)
            if (! sameBits (expected[i], got[i]))
            {
                ADD_FAILURE() << scenario.name << ": sample " << position + static_cast<long> (i) << " is " << got[i]
                              << ", the reference gives " << expected[i];
                return;
            }
        position += step.samples;

        // State is compared after each run and before the event, so the event is always applied to
        // two banks that are equal bit for bit.
        for (int v = 0; v < numVoices; ++v)
        {
            const auto difference =
                stateDifference (*reference.voices[static_cast<size_t> (v)], *fast.voices[static_cast<size_t> (v)]);
            if (! difference.empty())
            {
                ADD_FAILURE() << scenario.name << ": voice " << v << " differs in " << difference << " after sample "
                              << position;
                return;
            }
        }

        // The same event is applied to both banks, so any state it creates is identical on each
        // side.
        if (step.event)
        {
            step.event (reference);
            step.event (fast);
        }
    }
}

// Voice i gets notes[i]. Notes past the eighth are ignored, and voices beyond the list are left
// alone. The lambda captures by value because the Event outlives this call.
Event notesOn (std::vector<int> notes, float velocity = 0.8f)
{
    return [notes, velocity] (VoiceBank& bank)
    {
        for (size_t i = 0; i < notes.size() && i < numVoices; ++i)
            bank.voices[i]->noteOn (notes[i], velocity);
    };
}

Event notesOff (std::vector<int> notes)
{
    return [notes] (VoiceBank& bank)
    {
        for (size_t i = 0; i < notes.size() && i < numVoices; ++i)
            bank.voices[i]->noteOff (notes[i]);
    };
}

// Eight notes, one per voice.
const std::vector<int> chord { 36, 43, 48, 52, 55, 60, 64, 71 };

// Notes on, held, released, and the tail: the usual life of eight voices.
std::vector<Step> playChord (int held = 3000, int tail = 4000)
{
    return { { 17, notesOn (chord) }, { held, notesOff (chord) }, { tail, {} } };
}

// Starts from default settings, applies `change` to them, and plays the usual chord.
Scenario sound (std::string name, const std::function<void (SynthSettings&)>& change, std::vector<Cable> cables = {},
                double rate = 48000.0)
{
    Scenario s;
    s.name = std::move (name);
    s.rate = rate;
    change (s.settings);
    s.cables = std::move (cables);
    s.steps = playChord();
    return s;
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    const auto none = [] (SynthSettings&) {};

    list.push_back (sound ("default", none));
    // Sixteen wave pairs. For example, w1 = 2 and w2 = 3 gives the name "waves23" and a
    // pulseWidth1 of 0.1 + 0.2 × 3 = 0.7.
    for (int w1 = 0; w1 < 4; ++w1)
        for (int w2 = 0; w2 < 4; ++w2)
            list.push_back (sound ("waves" + std::to_string (w1) + std::to_string (w2),
                                   [w1, w2] (SynthSettings& s)
                                   {
                                       s.osc1Wave = w1;
                                       s.osc2Wave = w2;
                                       s.pulseWidth1 = 0.1f + 0.2f * static_cast<float> (w2);
                                   }));
    list.push_back (sound ("hardSync",
                           [] (SynthSettings& s)
                           {
                               s.hardSync = true;
                               s.osc2Semitones = 12.0f;
                               s.osc2Tune = 5.3f;
                           }));
    list.push_back (sound ("hardSyncTriangle",
                           [] (SynthSettings& s)
                           {
                               s.hardSync = true;
                               s.osc2Wave = 0;
                           }));
    list.push_back (sound ("glide", [] (SynthSettings& s) { s.glide = 0.3f; }));
    // Negative zeros must travel as they are: a sustain of -0 leaves the
    // contour at -0, and no drift gives sums of -0 now and then.
    list.push_back (sound ("negativeZeros",
                           [] (SynthSettings& s)
                           {
                               s.sustain = -0.0f;
                               s.drift = 0.0f;
                               s.decay = 0.001f;
                           }));
    list.push_back (sound ("noiseAndDrive",
                           [] (SynthSettings& s)
                           {
                               s.noiseLevel = 1.0f;
                               s.mixerDrive = 1.0f;
                               // A resonance above 1 is included on purpose.
                               s.resonance = 1.05f;
                           }));
    list.push_back (sound ("squareLfoFastHold",
                           [] (SynthSettings& s)
                           {
                               s.lfoShape = 1.0f;
                               s.lfoRate = 40.0f;
                               s.sampleHoldRate = 900.0f;
                           },
                           { cable (ModSource::lfo, ModDestination::cutoff, 0.7f),
                             cable (ModSource::sampleHold, ModDestination::vco1Pitch, 0.2f) }));
    list.push_back (sound ("extremes",
                           [] (SynthSettings& s)
                           {
                               s.cutoff = 20000.0f;
                               s.filterEnv = 1.0f;
                               s.keyTrack = 1.0f;
                               s.attack = 0.0f;
                               s.decay = 0.0f;
                               s.sustain = 1.0f;
                               s.release = 0.0f;
                               s.hpf = 2000.0f;
                               s.reverbMix = 1.0f;
                               s.reverbSize = 1.0f;
                               s.output = 6.0f;
                               s.drift = 1.0f;
                           }));
    list.push_back (sound ("lowest",
                           [] (SynthSettings& s)
                           {
                               s.cutoff = 20.0f;
                               s.osc1Semitones = -24.0f;
                               s.osc2Semitones = -24.0f;
                               s.reverbSize = 0.0f;
                               s.hpf = 0.0f;
                               s.output = -60.0f;
                           }));

    // Every source into every input, and jack numbers no jack has.
    for (int source = -1; source <= tesk::numModSources; ++source)
        for (int destination = -1; destination <= tesk::numModDestinations; ++destination)
            list.push_back (sound ("cable" + std::to_string (source + 1) + "to" + std::to_string (destination + 1),
                                   none, { cable (source, destination, 0.9f), cable (source, destination, -0.35f) }));
    // The lanes leave out a cable from a jack that carries nothing into its
    // input (a jack number no output has among them). With an infinite
    // attenuverter its zero still makes the sum a NaN (0 x inf), and so no
    // modulation, where the other cables alone would reach the clamp.
    for (const float attenuverter : { testsupport::inf, -testsupport::inf })
        list.push_back (sound (std::string ("unheardJackAttenuverter") + (attenuverter > 0.0f ? "Inf" : "MinusInf"),
                               [attenuverter] (SynthSettings& s) { s.attenuverter = attenuverter; },
                               { cable (ModSource::env, ModDestination::lfoRate, 0.5f),
                                 cable (ModSource::velocity, ModDestination::lfoRate, 0.25f),
                                 cable (ModSource::vco2, ModDestination::vco1Pitch, -0.5f),
                                 cable (ModSource::lfo, ModDestination::vco1Pitch, 0.1f),
                                 cable (tesk::numModSources, static_cast<int> (ModDestination::cutoff), 0.3f),
                                 cable (ModSource::sampleHold, ModDestination::cutoff, 0.2f),
                                 cable (INT32_MIN, static_cast<int> (ModDestination::vca), 0.3f),
                                 cable (ModSource::velocity, ModDestination::vca, -0.2f) }));
    // With flush-to-zero a tiny negative sum becomes -0, to which the scalar
    // voice adds the left-out cable's +0: the sums differ in the sign of a
    // zero, which no input may pass on to the sound.
    {
        // For each input, two velocity cables whose depths sum to -6.25e-39, below the smallest
        // normal float. A third cable comes from jack -1, except on the lfoRate input, which gets
        // its third cable from jack 0.
        std::vector<Cable> tiny;
        for (int input = 0; input < tesk::numModDestinations; ++input)
        {
            const int velocity = static_cast<int> (ModSource::velocity);
            tiny.push_back (cable (velocity, input, -2.5e-38f));
            tiny.push_back (cable (velocity, input, 1.875e-38f));
            tiny.push_back (cable (input == static_cast<int> (ModDestination::lfoRate) ? 0 : -1, input, 1.0f));
        }
        list.push_back (sound ("tinyTermsFlushedToMinusZero", none, tiny));
    }
    {
        // Twenty cables, more than a voice's sixteen slots. Cable i runs from source i % 5 into
        // input i % 7, with depth 4 when i % 3 is 0 and -1.5 otherwise. Cables 3 and 5 are then
        // made infinite and NaN.
        std::vector<Cable> sixteen;
        for (int i = 0; i < 20; ++i)
            sixteen.push_back (cable (i % 5, i % 7, i % 3 == 0 ? 4.0f : -1.5f));
        sixteen[3].depth = testsupport::inf;
        sixteen[5].depth = testsupport::nan;
        list.push_back (sound ("twentyCablesSomeNotFinite", none, sixteen));
    }

    // The sequencer at several tempos and step lengths, one-step and full.
    for (const double bpm : { 40.0, 120.0, 173.5, 999.0 })
        for (const int length : { 1, 5, 16 })
        {
            Scenario s = sound ("sequencer" + std::to_string (static_cast<int> (bpm)) + "bpm" + std::to_string (length)
                                    + "steps",
                                [length] (SynthSettings& x)
                                {
                                    x.seqEnable = true;
                                    x.seqLength = length;
                                    x.seqStepBeats = length == 5 ? 0.125f : 0.25f;
                                    x.seqGate = 0.4f;
                                    for (int i = 0; i < 16; ++i)
                                        x.steps[i] = (i * 7) % 25 - 12;
                                });
            // A one-sample run in front sets the tempo on every voice. After it, steps[2] is the
            // held run, which is lengthened to 12000 samples so the sequencer moves through many
            // steps while the notes are held.
            s.steps.insert (s.steps.begin(), { 1, [bpm] (VoiceBank& b)
                                               {
                                                   for (auto& v : b.voices)
                                                       v->bpm = bpm;
                                               } });
            s.steps[2].samples = 12000;
            list.push_back (s);
        }

    // Pitch wheel, retriggers, all notes off, notes stolen, rates.
    {
        // Sets a bend, retriggers all eight voices with other notes and a lower velocity, swings
        // the bend to its bottom, then forces every voice into release.
        Scenario s = sound ("pitchWheelAndRetrigger", [] (SynthSettings& x) { x.glide = 0.05f; });
        s.steps = { { 10, notesOn (chord) },
                    { 333,
                      [] (VoiceBank& b)
                      {
                          for (auto& v : b.voices)
                              v->pitchBend = 0.731f;
                      } },
                    { 700, notesOn ({ 40, 41, 42, 43, 44, 45, 46, 47 }, 0.3f) },
                    { 1,
                      [] (VoiceBank& b)
                      {
                          for (auto& v : b.voices)
                              v->pitchBend = -1.0f;
                      } },
                    { 2000,
                      [] (VoiceBank& b)
                      {
                          // Forces the release state by writing the gate flags and the envelope
                          // stage directly, not through noteOff.
                          for (auto& v : b.voices)
                          {
                              v->gate = false;
                              v->stepGate = false;
                              v->envelope.stage = tesk::EnvelopeStage::release;
                          }
                      } },
                    { 5000, {} } };
        list.push_back (s);
    }
    // Four sample rates, with the sequencer on and the envelope modulating the LFO rate.
    for (const double rate : { 8000.0, 44100.0, 96000.0, 192000.0 })
        list.push_back (sound (
            "rate" + std::to_string (static_cast<int> (rate)), [] (SynthSettings& x) { x.seqEnable = true; },
            { cable (ModSource::env, ModDestination::lfoRate, 1.0f) }, rate));

    // A voice one sample ahead of the others: its drift phases, generator and
    // reverb position are its own from then on.
    {
        // Voice 2 renders one extra sample outside renderVoiceSums. Because this is an event, the
        // same happens in both banks.
        Scenario s = sound ("oneVoiceAhead", [] (SynthSettings& x) { x.reverbMix = 0.7f; },
                            { cable (ModSource::sampleHold, ModDestination::cutoff, 0.4f) });
        s.steps = { { 5, notesOn (chord) }, { 300, [] (VoiceBank& b) { b.voices[2]->renderSample(); } }, { 6000, {} } };
        list.push_back (s);
    }

    // A stage number no stage has leaves the level where it is, until a note
    // starts the attack again.
    {
        // Even voices get stage 5 and odd voices get -1, both outside the enum's 0..4.
        Scenario s = sound ("stageNumbersNoStageHas", none);
        s.steps = { { 5, notesOn (chord) },
                    { 900,
                      [] (VoiceBank& b)
                      {
                          for (size_t v = 0; v < numVoices; ++v)
                              b.voices[v]->envelope.stage = static_cast<tesk::EnvelopeStage> (v % 2 == 0 ? 5 : -1);
                      } },
                    { 700, notesOn (chord) },
                    { 700, {} } };
        list.push_back (s);
    }

    // Voices that no longer agree (different note counts were played before
    // the settings changed): each lane keeps its own state.
    {
        // Voice 0 plays 60, then voices 0, 1 and 2 get 0, 127 and 64, then voice 0 gets a note-off
        // for 60. Voices 3 to 7 never get a note.
        Scenario s = sound ("voicesApart", none);
        s.steps = {
            { 3, notesOn ({ 60 }) }, { 500, notesOn ({ 0, 127, 64 }) }, { 1, notesOff ({ 60 }) }, { 4000, {} }
        };
        list.push_back (s);
    }
    return list;
}

struct PathCase
{
    Scenario scenario;
    LanePath path;
};

// Every fast path is crossed with every scenario. scenarios() is rebuilt for each path, so no
// Scenario is shared between cases.
std::vector<PathCase> pathCases()
{
    std::vector<PathCase> cases;
    for (const auto path : testsupport::fastLanePaths())
        for (auto& s : scenarios())
            cases.push_back ({ s, path });
    return cases;
}

class LanePathTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P (LanePathTest, SamplesAndStateEqualTheScalarVoices)
{
    expectSameAsScalar (GetParam().scenario, GetParam().path);
}

// Test names join the path name and the scenario name with an underscore. These names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Sounds, LanePathTest, ::testing::ValuesIn (pathCases()),
                          [] (const ::testing::TestParamInfo<PathCase>& info) {
                              return std::string (tesk::lanePathName (info.param.path)) + "_"
                                     + info.param.scenario.name;
                          });

// Runs of every length up to a block and beyond, split anywhere.
TEST (LanePath, RunLengthsFromOneSampleUp)
{
    // A zero-length run is followed by note-on, then runs of 1 to 40 samples, then one 4096-sample
    // run: 820 + 4096 samples in all.
    for (const auto path : testsupport::fastLanePaths())
    {
        Scenario s = sound ("runLengths", [] (SynthSettings& x) { x.seqEnable = true; },
                            { cable (ModSource::lfo, ModDestination::pwm1, 0.5f) });
        s.steps = { { 0, notesOn (chord) } };
        for (int n = 1; n <= 40; ++n)
            s.steps.push_back ({ n, {} });
        s.steps.push_back ({ 4096, {} });
        expectSameAsScalar (s, path);
    }
}

// Random sounds, cables, notes and run lengths.
SynthSettings randomSettings (std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto between = [&] (float lo, float hi) { return lo + (hi - lo) * unit (random); };
    const auto whole = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };

    SynthSettings s;
    s.osc1Wave = whole (0, 3);
    s.osc2Wave = whole (0, 3);
    // Octave offsets only: -24, -12, 0 or 12 semitones.
    s.osc1Semitones = static_cast<float> (whole (-2, 1) * 12);
    s.osc2Semitones = static_cast<float> (whole (-2, 2) * 12);
    s.osc2Tune = between (-12.0f, 12.0f);
    s.pulseWidth1 = between (0.05f, 0.95f);
    s.pulseWidth2 = between (0.05f, 0.95f);
    s.drift = unit (random);
    s.hardSync = whole (0, 1) == 1;
    s.osc1Level = unit (random);
    s.osc2Level = unit (random);
    s.subLevel = unit (random);
    s.noiseLevel = unit (random);
    s.mixerDrive = unit (random);
    s.cutoff = between (20.0f, 20000.0f);
    s.resonance = between (0.0f, 1.05f);
    s.filterEnv = between (-1.0f, 1.0f);
    s.keyTrack = unit (random);
    s.attack = between (0.0f, 0.5f);
    s.decay = between (0.0f, 1.0f);
    s.sustain = unit (random);
    s.release = between (0.0f, 1.0f);
    s.lfoRate = between (0.02f, 40.0f);
    s.lfoShape = unit (random);
    s.sampleHoldRate = between (0.1f, 2000.0f);
    s.attenuverter = between (-1.0f, 1.0f);
    s.hpf = between (0.0f, 2000.0f);
    s.reverbMix = unit (random);
    s.reverbSize = unit (random);
    s.output = between (-60.0f, 6.0f);
    // between is drawn only when glide is switched on, so the number of draws that follow depends
    // on that choice.
    s.glide = whole (0, 1) == 1 ? between (0.0f, 1.0f) : 0.0f;
    s.seqEnable = whole (0, 2) == 0;
    s.seqLength = whole (1, 16);
    // 0.125 times 1, 2, 4 or 8, giving step lengths from an eighth of a beat to one beat.
    s.seqStepBeats = 0.125f * static_cast<float> (1 << whole (0, 3));
    s.seqGate = unit (random);
    for (auto& step : s.steps)
        step = whole (-24, 24);
    return s;
}

// Eight groups of five seeds, so that the groups run side by side.
class RandomLanePathTest : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P (RandomLanePathTest, RandomSoundsNotesAndCables)
{
    for (const auto path : testsupport::fastLanePaths())
        for (uint32_t seed = GetParam() * 5 + 1; seed <= GetParam() * 5 + 5; ++seed)
        {
            std::mt19937 random (seed);
            const auto whole = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };

            Scenario s;
            s.name = "seed" + std::to_string (seed);
            s.rate = std::array<double, 4> { 44100.0, 48000.0, 96000.0, 192000.0 }[static_cast<size_t> (whole (0, 3))];
            s.settings = randomSettings (random);
            // Zero to eighteen cables, each with source and input numbers starting one below zero.
            for (int c = whole (0, 18); c > 0; --c)
                s.cables.push_back (
                    cable (whole (-1, 5), whole (-1, 7), std::uniform_real_distribution<float> (-4.0f, 4.0f) (random)));

            for (int e = 0; e < 24; ++e)
            {
                // Every value is drawn on each pass whatever the kind, so the random sequence does
                // not depend on which event is chosen.
                const int kind = whole (0, 5);
                const int note = whole (20, 100);
                const int voice = whole (0, numVoices - 1);
                const float velocity = static_cast<float> (whole (1, 127)) / 127.0f;
                const double bpm = static_cast<double> (whole (30, 300));
                const float bend = static_cast<float> (whole (-8192, 8191)) / 8192.0f;
                // Kinds 0 and 1 both play a note, so note-ons come up twice as often. Kind 2
                // releases that voice's own baseNote, 3 bends all voices, 4 sets every tempo, and
                // 5 sets one voice's cutoff to bpm × 10, for example 150 bpm gives 1500 Hz.
                s.steps.push_back ({ whole (0, 1500), [=] (VoiceBank& b)
                                     {
                                         Voice& v = *b.voices[static_cast<size_t> (voice)];
                                         if (kind <= 1)
                                             v.noteOn (note, velocity);
                                         else if (kind == 2)
                                             v.noteOff (static_cast<int> (v.baseNote));
                                         else if (kind == 3)
                                             for (auto& each : b.voices)
                                                 each->pitchBend = bend;
                                         else if (kind == 4)
                                             for (auto& each : b.voices)
                                                 each->bpm = bpm;
                                         else
                                             v.settings.cutoff = static_cast<float> (bpm) * 10.0f; // voices apart
                                     } });
            }
            expectSameAsScalar (s, path);
        }
}

// Parameters 0 to 7, the eight groups of seeds.
INSTANTIATE_TEST_SUITE_P (Seeds, RandomLanePathTest, ::testing::Range (0u, 8u));

// A request for a path renders with the widest path this processor runs up
// to it; a number no path has, with the scalar voices.
TEST (LanePath, EachRequestRendersWithAPathThisProcessorRuns)
{
    // For every listed path, the path that actually runs must be available and no higher-numbered
    // than the request, and it must be the request itself whenever the request is available.
    for (const LanePath path : tesk::lanePaths)
    {
        const LanePath runs = tesk::runnableLanePath (path);
        EXPECT_TRUE (tesk::isLanePathAvailable (runs)) << tesk::lanePathName (path);
        EXPECT_LE (static_cast<int> (runs), static_cast<int> (path));
        if (tesk::isLanePathAvailable (path))
            EXPECT_EQ (runs, path);
    }
    // The fastest path is what the last-listed path resolves to on this processor.
    EXPECT_EQ (tesk::fastestLanePath(), tesk::runnableLanePath (tesk::lanePaths[tesk::numLanePaths - 1]));

    // Numbers just below, just past and far past the listed paths must all resolve to scalar, be
    // named "unknown", and render exactly as the scalar voices do.
    for (const int number : { -1, tesk::numLanePaths, 1000 })
    {
        const auto path = static_cast<LanePath> (number);
        EXPECT_FALSE (tesk::isLanePathAvailable (path)) << number;
        EXPECT_STREQ (tesk::lanePathName (path), "unknown");
        EXPECT_EQ (tesk::runnableLanePath (path), LanePath::scalar);

        Scenario s = sound ("path" + std::to_string (number), [] (SynthSettings&) {});
        expectSameAsScalar (s, path);
    }
}

// The output stage's tanh.
TEST (LanePath, SaturateEqualsTheLibrary)
{
    // A fixed seed and 4099 samples. Since 4099 = 4096 + 3, any vector width of 4, 8 or 16 leaves
    // a three-sample tail to exercise.
    std::mt19937 random (7);
    std::vector<float> samples (4099);
    for (auto& x : samples)
        x = std::uniform_real_distribution<float> (-30.0f, 30.0f) (random);
    // Signed zeros and infinity are placed at the front, where the vector body handles them.
    samples[0] = 0.0f;
    samples[1] = -0.0f;
    samples[2] = testsupport::inf;

    for (const auto path : testsupport::fastLanePaths())
    {
        auto got = samples;
        // Saturates in place with a gain of 0.42. Each result must match tesk::math::tanh of the
        // scaled input bit for bit, and the first mismatch ends the test.
        tesk::saturate (path, got.data(), static_cast<int> (got.size()), 0.42f);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const float expected = tesk::math::tanh (0.42f * samples[i]);
            ASSERT_TRUE (sameBits (expected, got[i])) << "input " << samples[i];
        }
    }
}

} // namespace
