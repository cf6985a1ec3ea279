// A voice's record, its preparation, note control, cable table and the cable
// sum. Rendering is covered in VoiceRenderTests.cpp.

#include "EngineTestSupport.h"
#include "voice/Voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{

using tesk::Cable;
using tesk::EnvelopeStage;
using tesk::ModDestination;
using tesk::ModSource;
using tesk::Voice;
using testsupport::cable;
using testsupport::CaseName;
using testsupport::inf;
using testsupport::makeVoice;
using testsupport::nan;

// modulationSum takes its destination as a plain int, so enum destinations pass through this cast;
// jacks outside the enum, such as 9 or -1, are written as literals in the tests instead.
int dest (ModDestination d)
{
    return static_cast<int> (d);
}

// Returns false at the first non-finite value in the running state a render writes: the three
// oscillators' phase, integrator and DC state, every ladder stage, every sample of every reverb
// line, and the scalar envelope, pitch, high-pass, hold, drift and sequencer values. Settings,
// targetPitch and velocity are not inspected.
bool allFinite (const Voice& v)
{
    for (const auto* osc : { &v.osc1, &v.osc2, &v.lfo })
        if (! std::isfinite (osc->phase) || ! std::isfinite (osc->integrator) || ! std::isfinite (osc->dcState))
            return false;
    for (float stage : v.filter.stages)
        if (! std::isfinite (stage))
            return false;
    // Each reverb line is scanned sample by sample, 65536 per line, so this loop costs far more
    // than the rest of the function; the tests call it once, after rendering.
    for (const auto& line : v.reverbBuffer)
        for (float sample : line)
            if (! std::isfinite (sample))
                return false;
    return std::isfinite (v.envelope.level) && std::isfinite (v.pitch) && std::isfinite (v.hpfOutput)
           && std::isfinite (v.hpfPrevInput) && std::isfinite (v.sampleHoldPhase) && std::isfinite (v.driftPhaseFast)
           && std::isfinite (v.driftPhaseSlow) && std::isfinite (v.seqPosition);
}

//==============================================================================
TEST (VoiceConstruction, StartsSilentAtMiddleCWithDefaultSettings)
{
    // The expectations below pin the constructor's state that later tests lean on: 48 kHz
    // everywhere, note 60 as pitch, target and base note, 120 bpm, and seqStep -1, which the
    // sequencer tests show means that no step has been entered yet.
    auto v = makeVoice();

    EXPECT_EQ (v->settings.osc1Wave, 1);
    EXPECT_EQ (v->settings.output, -6.0f);
    EXPECT_EQ (v->settings.seqLength, 16);

    // No cable is live until setCables; the placeholder entries below are never summed, because
    // modulationSum stops at numCables.
    EXPECT_EQ (v->numCables, 0u);
    for (const Cable& c : v->cables)
    {
        EXPECT_EQ (c.source, static_cast<int32_t> (ModSource::lfo));
        EXPECT_EQ (c.destination, static_cast<int32_t> (ModDestination::cutoff));
        EXPECT_EQ (c.depth, 0.5f);
        EXPECT_EQ (c.colour, 0xffff8a2au);
    }

    // Every oscillator, the LFO included, starts at phase 0 with an empty integrator and DC
    // filter; prepare later leaves them at non-zero starting phases.
    for (const auto* osc : { &v->osc1, &v->osc2, &v->lfo })
    {
        EXPECT_EQ (osc->sampleRate, 48000.0);
        EXPECT_EQ (osc->phase, 0.0f);
        EXPECT_EQ (osc->integrator, 0.0f);
        EXPECT_EQ (osc->dcState, 0.0f);
    }

    EXPECT_EQ (v->envelope.stage, EnvelopeStage::idle);
    EXPECT_EQ (v->envelope.sampleRate, 48000.0);
    EXPECT_EQ (v->envelope.level, 0.0f);
    EXPECT_EQ (v->filter.sampleRate, 48000.0);
    for (float stage : v->filter.stages)
        EXPECT_EQ (stage, 0.0f);

    EXPECT_EQ (v->sampleRate, 48000.0);
    EXPECT_EQ (v->pitch, 60.0f);
    EXPECT_EQ (v->targetPitch, 60.0f);
    EXPECT_EQ (v->velocity, 1.0f);
    EXPECT_EQ (v->pitchBend, 0.0f);
    EXPECT_EQ (v->baseNote, 60.0f);
    EXPECT_EQ (v->bpm, 120.0);
    EXPECT_EQ (v->seqPosition, 0.0);
    EXPECT_EQ (v->seqStep, -1);
    EXPECT_FALSE (v->gate);
    EXPECT_FALSE (v->stepGate);
    // The sub square starts at +1 and changes sign only on VCO 1 wraps, so a fresh voice's first
    // sub sample is positive.
    EXPECT_EQ (v->subValue, 1.0f);
    EXPECT_EQ (v->sampleHoldValue, 0.0f);
    EXPECT_EQ (v->sampleHoldPhase, 0.0f);
    EXPECT_EQ (v->hpfPrevInput, 0.0f);
    EXPECT_EQ (v->hpfOutput, 0.0f);
    EXPECT_EQ (v->driftPhaseFast, 0.0f);
    EXPECT_EQ (v->driftPhaseSlow, 0.0f);
    // Zero is a fixed point of the xorshift step the render tests reproduce, so a zero state would
    // freeze the noise and the sample-and-hold.
    EXPECT_NE (v->rngState, 0u);
    EXPECT_EQ (v->reverbWritePos, 0);
    for (const auto& line : v->reverbBuffer)
        for (float sample : line)
            ASSERT_EQ (sample, 0.0f);

    // The render tests wrap reverb indices with % 65536 and place impulses at reverbLineLength -
    // 1, so they depend on this length.
    EXPECT_EQ (Voice::reverbLineLength, 65536);
}

// Noise, sample-and-hold and drift must agree across voices, which starts with identical seeds;
// VoiceSharedRandomness in VoiceRenderTests.cpp checks that they stay together while rendering.
TEST (VoiceConstruction, EveryVoiceHasTheSameGeneratorSeed)
{
    auto a = makeVoice();
    auto b = makeVoice();
    EXPECT_EQ (a->rngState, b->rngState);
}

//==============================================================================
struct RateCase
{
    const char* name;
    // The rate passed to prepare, which may be zero, negative or non-finite.
    double given;
    double voiceRate; // voice, oscillators and envelope
    // The ladder gets its own rate: below 8 kHz it keeps the given rate while everything else runs
    // at 8 kHz, and only unusable rates put it at 8 kHz too.
    double ladderRate;
};

class VoicePrepare : public ::testing::TestWithParam<RateCase>
{
};

// Exact equality is intended: each floored rate is expected as the double 8000.0 itself.
TEST_P (VoicePrepare, SetsEveryRateWithAnEightKilohertzFloor)
{
    const auto c = GetParam();
    auto v = makeVoice();
    v->prepare (c.given);

    EXPECT_EQ (v->sampleRate, c.voiceRate);
    EXPECT_EQ (v->osc1.sampleRate, c.voiceRate);
    EXPECT_EQ (v->osc2.sampleRate, c.voiceRate);
    EXPECT_EQ (v->lfo.sampleRate, c.voiceRate);
    EXPECT_EQ (v->envelope.sampleRate, c.voiceRate);
    EXPECT_EQ (v->filter.sampleRate, c.ladderRate);
}

// Each rate runs with the sequencer, noise, reverb and two cables active, so most of the render
// path sees the floored or given rate; 20000 samples is 2.5 s at the 8 kHz floor and about 0.1 s
// at 192 kHz.
TEST_P (VoicePrepare, AnyRateLeavesEverythingFinite)
{
    const auto c = GetParam();
    auto v = makeVoice();
    v->prepare (c.given);
    v->settings.seqEnable = true;
    v->settings.noiseLevel = 0.5f;
    v->settings.reverbMix = 0.7f;
    v->setCables ({ cable (ModSource::lfo, ModDestination::cutoff, 0.8f),
                    cable (ModSource::env, ModDestination::vco1Pitch, 0.1f) });
    v->noteOn (72, 0.9f);

    for (int i = 0; i < 20000; ++i)
    {
        const float out = v->renderSample();
        ASSERT_TRUE (std::isfinite (out)) << c.name << " sample " << i;
        // The loose bound of 4 catches a runaway ladder or reverb without depending on the patch's
        // exact level.
        ASSERT_LT (std::fabs (out), 4.0f) << c.name << " sample " << i;
    }
    // The internal state must be finite as well, since a NaN held in a reverb line or ladder stage
    // could surface in later samples.
    EXPECT_TRUE (allFinite (*v)) << c.name;
}

// Rate8000 sits exactly on the floor; the cases below it separate the voice's floor from the
// ladder's, which falls back to 8 kHz only for zero, negative, NaN and infinite rates.
INSTANTIATE_TEST_SUITE_P (
    Rates, VoicePrepare,
    ::testing::Values (RateCase { "Rate44100", 44100.0, 44100.0, 44100.0 },
                       RateCase { "Rate192000", 192000.0, 192000.0, 192000.0 },
                       RateCase { "Rate8000", 8000.0, 8000.0, 8000.0 },
                       // Below 8 kHz the voice computes as at 8 kHz, the ladder at the given rate.
                       RateCase { "Rate4000", 4000.0, 8000.0, 4000.0 }, RateCase { "Rate1000", 1000.0, 8000.0, 1000.0 },
                       // Rates nobody can run at put the ladder at 8 kHz too.
                       RateCase { "Zero", 0.0, 8000.0, 8000.0 }, RateCase { "Negative", -48000.0, 8000.0, 8000.0 },
                       RateCase { "NaN", std::numeric_limits<double>::quiet_NaN(), 8000.0, 8000.0 },
                       RateCase { "PlusInfinity", std::numeric_limits<double>::infinity(), 8000.0, 8000.0 },
                       RateCase { "MinusInfinity", -std::numeric_limits<double>::infinity(), 8000.0, 8000.0 }),
    CaseName());

// prepare splits the voice's state in two: the sound being made (oscillator integrators and DC
// states, envelope, ladder, reverb, hold and high-pass) is cleared, while settings, cables, key,
// glide, sequencer, drift and the generator are left as they were.
TEST (VoicePrepare, SilencesTheVoiceButKeepsKeyPitchAndSequencer)
{
    auto v = makeVoice();
    v->prepare (48000.0);

    // Put every field into a state no preparation would produce.
    v->settings.cutoff = 345.0f;
    v->setCables ({ cable (ModSource::velocity, ModDestination::vca, 0.25f) });
    for (auto* osc : { &v->osc1, &v->osc2, &v->lfo })
    {
        osc->phase = 0.77f;
        osc->integrator = 0.5f;
        osc->dcState = -0.25f;
    }
    v->envelope.stage = EnvelopeStage::sustain;
    v->envelope.level = 0.62f;
    for (float& stage : v->filter.stages)
        stage = 0.3f;
    v->reverbBuffer[0][123] = 0.5f;
    v->reverbBuffer[1][65535] = -0.5f;
    v->reverbWritePos = 4321;
    v->sampleHoldValue = 0.4f;
    v->sampleHoldPhase = 0.6f;
    v->hpfPrevInput = 0.1f;
    v->hpfOutput = 0.2f;
    v->pitch = 61.5f;
    v->targetPitch = 64.0f;
    v->velocity = 0.7f;
    v->pitchBend = -0.5f;
    v->baseNote = 64.0f;
    v->bpm = 97.0;
    v->seqPosition = 777.0;
    v->seqStep = 5;
    v->gate = true;
    v->stepGate = true;
    v->subValue = -1.0f;
    v->driftPhaseFast = 0.4f;
    v->driftPhaseSlow = 0.9f;
    v->rngState = 12345u;

    // After this call each oscillator sits at its own fixed non-zero starting phase, pinned
    // exactly below, while integrators and DC states are back at 0.
    v->prepare (44100.0);

    // Reset:
    EXPECT_EQ (v->osc1.phase, 0.1408843994140625f);
    EXPECT_EQ (v->osc2.phase, 0.141143798828125f);
    EXPECT_EQ (v->lfo.phase, 0.14306640625f);
    for (const auto* osc : { &v->osc1, &v->osc2, &v->lfo })
    {
        EXPECT_EQ (osc->integrator, 0.0f);
        EXPECT_EQ (osc->dcState, 0.0f);
    }
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::idle);
    EXPECT_EQ (v->envelope.level, 0.0f);
    for (float stage : v->filter.stages)
        EXPECT_EQ (stage, 0.0f);
    // Both marked samples, one at the last index of the second line, are cleared along with the
    // write position.
    EXPECT_EQ (v->reverbBuffer[0][123], 0.0f);
    EXPECT_EQ (v->reverbBuffer[1][65535], 0.0f);
    EXPECT_EQ (v->reverbWritePos, 0);
    EXPECT_EQ (v->sampleHoldValue, 0.0f);
    EXPECT_EQ (v->sampleHoldPhase, 0.0f);
    EXPECT_EQ (v->hpfPrevInput, 0.0f);
    EXPECT_EQ (v->hpfOutput, 0.0f);

    // Kept:
    EXPECT_EQ (v->settings.cutoff, 345.0f);
    EXPECT_EQ (v->numCables, 1u);
    EXPECT_EQ (v->cables[0].depth, 0.25f);
    // A glide in progress survives: pitch 61.5 still heads for target 64 after preparation.
    EXPECT_EQ (v->pitch, 61.5f);
    EXPECT_EQ (v->targetPitch, 64.0f);
    EXPECT_EQ (v->velocity, 0.7f);
    EXPECT_EQ (v->pitchBend, -0.5f);
    EXPECT_EQ (v->baseNote, 64.0f);
    EXPECT_EQ (v->bpm, 97.0);
    EXPECT_EQ (v->seqPosition, 777.0);
    EXPECT_EQ (v->seqStep, 5);
    EXPECT_TRUE (v->gate);
    EXPECT_TRUE (v->stepGate);
    EXPECT_EQ (v->subValue, -1.0f);
    EXPECT_EQ (v->driftPhaseFast, 0.4f);
    EXPECT_EQ (v->driftPhaseSlow, 0.9f);
    EXPECT_EQ (v->rngState, 12345u);
}

// prepare during a held sequenced note keeps the gate open but leaves the envelope idle, so the
// voice stays silent until the sequencer's next step boundary triggers a fresh attack.
TEST (VoicePrepare, AHeldSequencedNoteFallsSilentAndSoundsAgainAtTheNextStep)
{
    auto v = makeVoice();
    v->prepare (48000.0);
    v->settings.seqEnable = true; // 6000-sample steps at 120 bpm
    v->noteOn (60, 1.0f);
    // 3000 samples is halfway through step 0.
    for (int i = 0; i < 3000; ++i)
        v->renderSample();

    v->prepare (48000.0);
    // gate belongs to the kept key state, which is what lets the next step retrigger.
    EXPECT_TRUE (v->gate);

    // The rest of step 0 stays silent; step 1 starts a new attack.
    for (int i = 3000; i < 6000; ++i)
    {
        v->renderSample();
        // Neither the open gate nor the rest of step 0 restarts the envelope; only a step change
        // does.
        ASSERT_EQ (v->envelope.stage, EnvelopeStage::idle) << "sample " << i;
        ASSERT_EQ (v->envelope.level, 0.0f);
    }
    // This is call 6000 since the note began, the first call of step 1.
    v->renderSample();
    EXPECT_EQ (v->seqStep, 1);
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::attack);
    EXPECT_GT (v->envelope.level, 0.0f);
}

//==============================================================================
TEST (VoiceNoteOn, StartsTheKeyAndTheAttackWithoutResettingTheSound)
{
    // Builds an awkward state for noteOn: 7000 samples with the sequencer on put the voice in step
    // 1 with its position advanced, then noteOff and 100 samples leave it mid-release with
    // oscillators, ladder, generator and drift all moving.
    auto v = makeVoice();
    v->prepare (48000.0);
    v->settings.seqEnable = true;
    v->noteOn (60, 1.0f);
    for (int i = 0; i < 7000; ++i)
        v->renderSample();
    v->noteOff (60);
    for (int i = 0; i < 100; ++i)
        v->renderSample();

    const float level = v->envelope.level;
    const float phase1 = v->osc1.phase;
    const float phase2 = v->osc2.phase;
    const float lfoPhase = v->lfo.phase;
    const float stage0 = v->filter.stages[0];
    const uint32_t rng = v->rngState;
    const float drift = v->driftPhaseFast;
    const float held = v->sampleHoldValue;
    ASSERT_GT (v->seqPosition, 0.0);
    ASSERT_EQ (v->seqStep, 1);

    // Unlike prepare, noteOn touches only the key: both gates open, the sequencer restarts from
    // before step 0, pitch, target and base note move to 67, and the envelope re-enters attack.
    v->noteOn (67, 0.5f);

    EXPECT_TRUE (v->gate);
    EXPECT_TRUE (v->stepGate);
    EXPECT_EQ (v->seqPosition, 0.0);
    EXPECT_EQ (v->seqStep, -1);
    EXPECT_EQ (v->targetPitch, 67.0f);
    EXPECT_EQ (v->baseNote, 67.0f);
    // With the default glide the pitch jumps straight to the new note even though the voice still
    // sounds.
    EXPECT_EQ (v->pitch, 67.0f);
    EXPECT_EQ (v->velocity, 0.5f);
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::attack);

    // The attack starts from the released level and every running state is left as it was, so a
    // retrigger continues the sound instead of resetting it.
    EXPECT_EQ (v->envelope.level, level);
    EXPECT_EQ (v->osc1.phase, phase1);
    EXPECT_EQ (v->osc2.phase, phase2);
    EXPECT_EQ (v->lfo.phase, lfoPhase);
    EXPECT_EQ (v->filter.stages[0], stage0);
    EXPECT_EQ (v->rngState, rng);
    EXPECT_EQ (v->driftPhaseFast, drift);
    EXPECT_EQ (v->sampleHoldValue, held);
}

struct VelocityCase
{
    // given is passed to noteOn; stored is the velocity expected afterwards.
    float given, stored;
};

class VoiceNoteOnVelocity : public ::testing::TestWithParam<VelocityCase>
{
};

TEST_P (VoiceNoteOnVelocity, IsClampedToZeroToOne)
{
    auto v = makeVoice();
    v->noteOn (60, GetParam().given);
    EXPECT_EQ (v->velocity, GetParam().stored);
}

// noteOn clamps the velocity into 0..1: 1.7 and +inf store 1, while -0.2 and -inf store 0.
INSTANTIATE_TEST_SUITE_P (Velocities, VoiceNoteOnVelocity,
                          ::testing::Values (VelocityCase { 1.7f, 1.0f }, VelocityCase { -0.2f, 0.0f },
                                             VelocityCase { 0.5f, 0.5f }, VelocityCase { 1.0f, 1.0f },
                                             VelocityCase { 0.0f, 0.0f }, VelocityCase { inf, 1.0f },
                                             VelocityCase { -inf, 0.0f }));

// Each case plays note 60 for 2000 samples, optionally lets it die away, then plays note 72 and
// checks where the pitch starts.
struct GlideCase
{
    const char* name;
    float glide;
    bool sounding; // the voice still sounds note 60 when note 72 arrives
    bool glides;   // the pitch stays where it was and glides from there
};

class VoiceNoteOnGlide : public ::testing::TestWithParam<GlideCase>
{
};

// The target always moves to the new note; only the starting pitch depends on whether the voice
// still sounds and the glide exceeds 0.0001 s.
TEST_P (VoiceNoteOnGlide, GlidesOnlyFromASoundingVoice)
{
    const auto c = GetParam();
    auto v = makeVoice();
    v->prepare (48000.0);
    v->settings.glide = c.glide;

    v->noteOn (60, 1.0f);
    EXPECT_EQ (v->pitch, 60.0f) << "an idle voice starts exactly on its note";
    for (int i = 0; i < 2000; ++i)
        v->renderSample();
    if (! c.sounding)
    {
        v->noteOff (60);
        // Settings are read while rendering, so shortening the release after noteOff still speeds
        // the fade to idle; the loop allows up to one second.
        v->settings.release = 0.005f;
        for (int i = 0; i < 48000 && v->envelope.stage != EnvelopeStage::idle; ++i)
            v->renderSample();
        ASSERT_EQ (v->envelope.stage, EnvelopeStage::idle);
    }
    const float pitchBefore = v->pitch;

    v->noteOn (72, 1.0f);
    EXPECT_EQ (v->targetPitch, 72.0f) << c.name;
    // A glide starts from the pitch reached so far, here 60 after 2000 samples from an idle start.
    EXPECT_EQ (v->pitch, c.glides ? pitchBefore : 72.0f) << c.name;
}

// SoundingGlideAtThreshold shows that 0.0001 s counts as no glide; VoiceClampedSettings shows it
// sounds the same as 0.
INSTANTIATE_TEST_SUITE_P (Glides, VoiceNoteOnGlide,
                          ::testing::Values (GlideCase { "SoundingWithGlide", 0.5f, true, true },
                                             GlideCase { "IdleWithGlide", 0.5f, false, false },
                                             GlideCase { "SoundingGlideAtThreshold", 0.0001f, true, false },
                                             GlideCase { "SoundingNoGlide", 0.0f, true, false }),
                          CaseName());

// noteOff compares against the voice's own key; other notes, out-of-range ones such as -60
// included, leave the gates and envelope alone.
TEST (VoiceNoteOff, ReleasesOnlyTheVoicesOwnNote)
{
    auto v = makeVoice();
    v->prepare (48000.0);
    v->noteOn (60, 1.0f);
    for (int i = 0; i < 100; ++i)
        v->renderSample();

    for (int other : { 61, 59, 0, 127, -60 })
    {
        v->noteOff (other);
        EXPECT_TRUE (v->gate) << other;
        EXPECT_TRUE (v->stepGate) << other;
        EXPECT_NE (v->envelope.stage, EnvelopeStage::release) << other;
    }

    // The voice's own key closes both the key gate and the step gate and starts the release at
    // once, without waiting for a render.
    v->noteOff (60);
    EXPECT_FALSE (v->gate);
    EXPECT_FALSE (v->stepGate);
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::release);
}

//==============================================================================
class VoiceSetCables : public ::testing::TestWithParam<int>
{
};

// setCables copies at most the first sixteen entries in order and sets numCables; entries beyond
// the new count keep whatever they held, and only numCables keeps readers away from them.
TEST_P (VoiceSetCables, TakesAtMostTheFirstSixteenInOrder)
{
    const int count = GetParam();
    auto v = makeVoice();

    // A full table first, so that leftovers beyond the new count show.
    std::vector<Cable> previous;
    for (int i = 0; i < 16; ++i)
        previous.push_back (cable (1, 2, 100.0f + static_cast<float> (i)));
    v->setCables (previous);

    std::vector<Cable> list;
    for (int i = 0; i < count; ++i)
        list.push_back (cable (i % 5, i % 7, static_cast<float> (i)));
    v->setCables (list);

    const int used = count < 16 ? count : 16;
    // 17 and 20 cables both give a count of 16; 0 clears the count but not the table.
    EXPECT_EQ (v->numCables, static_cast<uint64_t> (used));
    for (int i = 0; i < used; ++i)
    {
        EXPECT_EQ (v->cables[i].source, i % 5);
        EXPECT_EQ (v->cables[i].destination, i % 7);
        EXPECT_EQ (v->cables[i].depth, static_cast<float> (i));
    }
    for (int i = used; i < 16; ++i)
        EXPECT_EQ (v->cables[i].depth, 100.0f + static_cast<float> (i)) << "entry " << i << " keeps its old contents";
}

// The sizes straddle the limit: empty, small, one short of, exactly at and past sixteen.
INSTANTIATE_TEST_SUITE_P (ListSizes, VoiceSetCables, ::testing::Values (0, 3, 15, 16, 17, 20));

//==============================================================================
// modulationSum: the voice's own velocity stands for the VELOCITY jack, the
// arguments for the other four.
class ModulationSum : public ::testing::Test
{
protected:
    // Velocity 0.375 is exact in binary, so the products and sums below can be compared with ==.
    void SetUp() override
    {
        v = makeVoice();
        v->velocity = 0.375f;
    }

    // The four arguments carry the other sources' values; velocity comes from the voice itself,
    // and settings.attenuverter scales the result.
    float sum (ModDestination d) const { return v->modulationSum (dest (d), lfoIn, envIn, sampleHoldIn, vco2In); }

    std::unique_ptr<Voice> v;
    float lfoIn = 0.6f, envIn = 0.25f, sampleHoldIn = -0.8f, vco2In = 0.9f;
};

// Jacks 0 to 4 read the LFO, envelope, sample-and-hold, VCO 2 and velocity; 5, 7 and -1 read
// nothing and add 0. expected is formed as value x depth x attenuverter, the order the sum must
// use for == to hold.
TEST_F (ModulationSum, EachSourceReadsItsValue)
{
    struct Row
    {
        int32_t source;
        float value;
    };
    const Row rows[] = {
        { 0, lfoIn },  { 1, envIn }, { 2, sampleHoldIn }, { 3, vco2In },
        { 4, 0.375f }, { 5, 0.0f },  { 7, 0.0f },         { -1, 0.0f },
    };
    v->settings.attenuverter = -0.7f;

    for (const auto& row : rows)
    {
        v->setCables ({ cable (row.source, dest (ModDestination::pwm1), 1.3f) });
        const float expected = row.value * 1.3f * -0.7f;
        EXPECT_EQ (sum (ModDestination::pwm1), expected) << "source " << row.source;
    }
}

// A cable counts only toward its own destination; destinations 9 and -1 match none of the seven
// inputs, so those cables are dropped.
TEST_F (ModulationSum, OnlyCablesOfTheAskedDestinationCount)
{
    v->setCables ({
        cable (ModSource::lfo, ModDestination::cutoff, 1.0f),
        cable (ModSource::env, ModDestination::vca, 2.0f),
        cable (0, 9, 1.0f),  // no such input
        cable (0, -1, 1.0f), // no such input
        cable (ModSource::velocity, ModDestination::cutoff, 0.5f),
    });

    // Cutoff is LFO 0.6 x 1 plus velocity 0.375 x 0.5, 0.7875; the VCA gets envelope 0.25 x 2,
    // 0.5.
    EXPECT_EQ (sum (ModDestination::cutoff), 0.6f + 0.375f * 0.5f);
    EXPECT_EQ (sum (ModDestination::vca), 0.25f * 2.0f);
    for (auto d : { ModDestination::vco1Pitch, ModDestination::vco2Pitch, ModDestination::pwm1, ModDestination::pwm2,
                    ModDestination::lfoRate })
        EXPECT_EQ (sum (d), 0.0f);
}

TEST_F (ModulationSum, AddsInTableOrder)
{
    // 1 + 1e-8 - 1 is 0 in float; any other order would leave 1e-8.
    lfoIn = 1.0f;
    envIn = 1.0f;
    sampleHoldIn = -1.0f;
    // 1e-8 is below half an ulp of 1 (about 6e-8 in float), so adding it to 1 first loses it
    // entirely.
    v->setCables ({
        cable (ModSource::lfo, ModDestination::vco1Pitch, 1.0f),
        cable (ModSource::env, ModDestination::vco1Pitch, 1.0e-8f),
        cable (ModSource::sampleHold, ModDestination::vco1Pitch, 1.0f),
    });
    EXPECT_EQ (sum (ModDestination::vco1Pitch), 0.0f);
}

// The first call fills all sixteen entries, which would sum to 16 x 0.375 = 6 and clamp to 4;
// after the second call entries 1 to 15 still hold those cables, yet only entry 0 counts, giving
// 0.1875.
TEST_F (ModulationSum, ReadsOnlyTheCountedCables)
{
    std::vector<Cable> sixteen (16, cable (ModSource::velocity, ModDestination::vca, 1.0f));
    v->setCables (sixteen);
    v->setCables ({ cable (ModSource::velocity, ModDestination::vca, 0.5f) });
    EXPECT_EQ (sum (ModDestination::vca), 0.375f * 0.5f);
}

struct ClampCase
{
    const char* name;
    std::vector<float> depths; // velocity cables into CUTOFF, velocity 1
    float attenuverter;
    float expected;
};

class ModulationSumClamp : public ::testing::TestWithParam<ClampCase>
{
};

// The sum of the counted cables is multiplied by the attenuverter and then clamped to -4..4;
// non-finite depths are skipped before either step.
TEST_P (ModulationSumClamp, StaysWithinPlusMinusFour)
{
    const auto& c = GetParam();
    auto v = makeVoice();
    v->velocity = 1.0f;
    v->settings.attenuverter = c.attenuverter;
    std::vector<Cable> list;
    for (float d : c.depths)
        list.push_back (cable (ModSource::velocity, ModDestination::cutoff, d));
    v->setCables (list);
    // All four argument sources are 0, so with velocity 1 each cable contributes exactly its
    // depth.
    EXPECT_EQ (v->modulationSum (dest (ModDestination::cutoff), 0.0f, 0.0f, 0.0f, 0.0f), c.expected) << c.name;
}

// HalfAttenuated shows the order: 3 + 3 = 6, times 0.5 is 3, inside the limit, where clamping
// first would give 2. Overflowing pairs become +inf or -inf, which the clamp turns into 4 or -4.
INSTANTIATE_TEST_SUITE_P (Sums, ModulationSumClamp,
                          ::testing::Values (ClampCase { "SixClampsToFour", { 3.0f, 3.0f }, 1.0f, 4.0f },
                                             ClampCase { "InvertedClampsToMinusFour", { 3.0f, 3.0f }, -1.0f, -4.0f },
                                             ClampCase { "ExactlyFour", { 4.0f }, 1.0f, 4.0f },
                                             ClampCase { "BelowTheLimit", { 3.5f }, 1.0f, 3.5f },
                                             ClampCase { "Cancelling", { 3.0f, -3.0f }, 1.0f, 0.0f },
                                             ClampCase { "HalfAttenuated", { 3.0f, 3.0f }, 0.5f, 3.0f },
                                             ClampCase { "OverflowToInfinity", { 3.0e38f, 3.0e38f }, 1.0f, 4.0f },
                                             ClampCase {
                                                 "OverflowToMinusInfinity", { -3.0e38f, -3.0e38f }, 1.0f, -4.0f },
                                             // A cable of non-finite depth contributes nothing.
                                             ClampCase { "NaNDepth", { nan, 0.5f }, 1.0f, 0.5f },
                                             ClampCase { "InfiniteDepth", { inf, 0.5f }, 1.0f, 0.5f },
                                             ClampCase { "MinusInfiniteDepth", { 0.5f, -inf }, 1.0f, 0.5f },
                                             ClampCase { "OnlyNonFinite", { nan, inf, -inf }, -1.0f, 0.0f }),
                          CaseName());

TEST_F (ModulationSum, NonFiniteDepthIsIgnoredEvenWhenItsSourceIsZero)
{
    // 0 x inf would be NaN.
    lfoIn = 0.0f;
    // Only the envelope cable counts: 0.25 x 2 = 0.5.
    v->setCables (
        { cable (ModSource::lfo, ModDestination::pwm2, inf), cable (ModSource::env, ModDestination::pwm2, 2.0f) });
    EXPECT_EQ (sum (ModDestination::pwm2), 0.5f);
}

TEST_F (ModulationSum, OpposedOverflowsGiveAFiniteResult)
{
    // 2 x 3e38 overflows to +inf and 2 x -3e38 to -inf; their sum is NaN
    // before the clamp.
    lfoIn = 2.0f;
    vco2In = 2.0f;
    v->setCables ({ cable (ModSource::lfo, ModDestination::cutoff, 3.0e38f),
                    cable (ModSource::vco2, ModDestination::cutoff, -3.0e38f) });
    // Only finiteness and the -4..4 range are required; the exact value for this case is not
    // pinned.
    const float m = sum (ModDestination::cutoff);
    EXPECT_TRUE (std::isfinite (m)) << m;
    EXPECT_LE (std::fabs (m), 4.0f);
}

} // namespace
