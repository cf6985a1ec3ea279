// Voice::renderSample: envelope, sequencer, glide, tuning and drift, hard sync
// and sub, sample-and-hold, the whole chain sample by sample, reverb and output
// gain, the generator shared by all voices, pitch, cable effects, and that
// nothing non-finite ever comes out.

#include "EngineTestSupport.h"
#include "voice/Voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
using testsupport::nan;
using testsupport::preparedVoice;

// One-pole coefficient of a segment or glide time: x = max(T, 0.0001 s) x rate
// formed in double, then 1 - e^(-1/x) in float.
float coefficient (float seconds, double rate)
{
    // For the default 8 ms attack at 48 kHz, x = 384 samples and the coefficient is about 0.0026;
    // a zero or negative time is raised to 0.0001 s, giving x = 4.8. The exact-equality checks
    // below depend on this producing bit for bit the voice's own coefficient.
    const double x = std::max (static_cast<double> (seconds), 0.0001) * rate;
    return 1.0f - tesk::math::exp (-1.0f / static_cast<float> (x));
}

// Renders until the envelope reaches the stage; false if it never does.
[[nodiscard]] bool renderUntil (Voice& v, EnvelopeStage stage, long limit = 2000000)
{
    // The default limit is about 41.7 s at 48 kHz; a stage that is already current returns true
    // without rendering.
    for (long i = 0; i < limit && v.envelope.stage != stage; ++i)
        v.renderSample();
    return v.envelope.stage == stage;
}

// Returns every output sample of the given number of calls, in order.
std::vector<float> render (Voice& v, int samples)
{
    std::vector<float> out (static_cast<size_t> (samples));
    for (auto& s : out)
        s = v.renderSample();
    return out;
}

// Root mean square from index from onward, so settling samples can be skipped; from must be below
// x.size().
double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (x.size() - from));
}

// Index of the first sample at which two renderings differ, -1 if none.
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // !(a == b) counts a NaN in either rendering as a difference; if one rendering is a prefix of
    // the other, the shorter length is returned.
    const size_t n = std::min (a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (! (a[i] == b[i]))
            return static_cast<long> (i);
    return a.size() == b.size() ? -1 : static_cast<long> (n);
}

// RMS of the first difference: grows with the signal's high-frequency content.
double brightness (const std::vector<float>& x, size_t from)
{
    // Sums squared first differences from index from + 1, so x.size() must exceed from + 1.
    double sum = 0.0;
    for (size_t i = from + 1; i < x.size(); ++i)
        sum += static_cast<double> (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    return std::sqrt (sum / static_cast<double> (x.size() - from - 1));
}

//==============================================================================
// Envelope
//==============================================================================
TEST (VoiceEnvelope, AttackClimbsTowardOnePointZeroTwoAndSwitchesAtExactlyOne)
{
    // Recomputes the attack one sample at a time as level += c x (1.02 - level). Aiming above 1
    // makes the level cross 1 in finite time, and on the crossing sample the voice stores exactly
    // 1 and switches to decay.
    auto v = preparedVoice();
    v->noteOn (60, 1.0f);

    const float c = coefficient (0.008f, 48000.0);
    float expected = 0.0f;
    int samples = 0;
    for (;;)
    {
        expected = c * (1.02f - expected) + expected;
        v->renderSample();
        ++samples;
        // The crossing sample is not compared with expected, since there the voice stores 1 rather
        // than the overshoot.
        if (expected >= 1.0f)
            break;
        ASSERT_EQ (v->envelope.stage, EnvelopeStage::attack) << "sample " << samples;
        ASSERT_EQ (v->envelope.level, expected) << "sample " << samples;
    }
    EXPECT_EQ (v->envelope.level, 1.0f);
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::decay);
    EXPECT_NEAR (samples, 1500, 100); // about 3.9 time constants of 384 samples

    // The decay starts from exactly 1.
    v->renderSample();
    const float cd = coefficient (0.22f, 48000.0);
    // The default 0.22 s decay aims at the default sustain of 0.62, so its first step moves from 1
    // by cd x (0.62 - 1).
    EXPECT_EQ (v->envelope.level, cd * (0.62f - 1.0f) + 1.0f);
}

// With a 0.05 s decay and sustain 0.4, the decay stops as soon as the level is within 0.0002 of
// sustain and keeps that level instead of jumping to 0.4.
TEST (VoiceEnvelope, DecayStopsWithinTwoTenThousandthsOfSustainWithoutSnapping)
{
    auto v = preparedVoice();
    v->settings.decay = 0.05f;
    v->settings.sustain = 0.4f;
    v->noteOn (60, 1.0f);
    ASSERT_TRUE (renderUntil (*v, EnvelopeStage::decay));
    ASSERT_EQ (v->envelope.level, 1.0f);

    const float c = coefficient (0.05f, 48000.0);
    float expected = 1.0f;
    for (int i = 0; i < 48000; ++i)
    {
        expected = c * (0.4f - expected) + expected;
        v->renderSample();
        ASSERT_EQ (v->envelope.level, expected) << "sample " << i;
        // The loop ends on the sample whose expected level first comes within the threshold; the
        // voice must switch to sustain on that same sample.
        if (std::fabs (expected - 0.4f) < 0.0002f)
            break;
        ASSERT_EQ (v->envelope.stage, EnvelopeStage::decay) << "sample " << i;
    }
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::sustain);
    EXPECT_NE (v->envelope.level, 0.4f);
}

// In sustain the level is the setting itself, not a curve toward it, so each change up or down
// shows on the next sample.
TEST (VoiceEnvelope, SustainFollowsTheSettingAtOnce)
{
    auto v = preparedVoice();
    v->settings.decay = 0.01f;
    v->noteOn (60, 1.0f);
    ASSERT_TRUE (renderUntil (*v, EnvelopeStage::sustain));

    for (float sustain : { 0.3f, 0.95f, 0.0f, 0.5f })
    {
        v->settings.sustain = sustain;
        v->renderSample();
        EXPECT_EQ (v->envelope.level, sustain);
        EXPECT_EQ (v->envelope.stage, EnvelopeStage::sustain);
    }
}

// One extra sample in sustain makes the level exactly 0.62; the release then falls toward 0 with a
// 0.02 s time constant of 960 samples until it drops below 0.00005, where the voice goes idle and
// sets 0.
TEST (VoiceEnvelope, ReleaseFallsToIdleAndZero)
{
    auto v = preparedVoice();
    v->settings.decay = 0.01f;
    v->settings.release = 0.02f;
    v->noteOn (60, 1.0f);
    ASSERT_TRUE (renderUntil (*v, EnvelopeStage::sustain));
    v->renderSample();
    v->noteOff (60);

    const float c = coefficient (0.02f, 48000.0);
    float expected = 0.62f;
    int samples = 0;
    for (;;)
    {
        expected = c * (0.0f - expected) + expected;
        v->renderSample();
        ++samples;
        // The sample that first falls below 0.00005 is where the voice reports idle and level 0,
        // so it is not compared with expected.
        if (expected < 0.00005f)
            break;
        ASSERT_EQ (v->envelope.stage, EnvelopeStage::release) << "sample " << samples;
        ASSERT_EQ (v->envelope.level, expected) << "sample " << samples;
    }
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::idle);
    EXPECT_EQ (v->envelope.level, 0.0f);
    EXPECT_NEAR (samples, 9048, 20); // ln (0.62 / 0.00005) time constants of 960 samples

    // Idle is stable: further samples leave stage and level untouched.
    render (*v, 100);
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::idle);
    EXPECT_EQ (v->envelope.level, 0.0f);
}

// A release from level 0 is already below the idle threshold, so one sample is enough to return to
// idle.
TEST (VoiceEnvelope, AllNotesOffOnAnIdleVoiceIsIdleAgainAfterOneSample)
{
    auto v = preparedVoice();
    render (*v, 10);

    // What the processor does on all-notes-off, to every voice.
    v->gate = false;
    v->stepGate = false;
    v->envelope.stage = EnvelopeStage::release;

    v->renderSample();
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::idle);
    EXPECT_EQ (v->envelope.level, 0.0f);
}

// In single precision a slow segment's step can fall below half an ulp of the
// level, so the level stops short of its threshold (the default 0.22 s decay at
// 48 kHz stops about 3.1e-4 above sustain, a 10 s attack at 96 kHz near 0.99).
// A step that leaves the level unchanged ends the segment as the threshold
// would: decay and attack keep their level, release drops to 0.
struct StallCase
{
    const char* name;
    // Passed to prepare; the 1e9 case is fast enough that one release step vanishes in float.
    double rate;
    float attack, decay, release;
    EnvelopeStage from, to;
    float startLevel;      // < 0: start with noteOn from silence
    long limit;            // samples
    float lowest, highest; // the level on the sample the segment ends
};

class VoiceEnvelopeSlowSegment : public ::testing::TestWithParam<StallCase>
{
};

// Each case drives the envelope into a segment whose step rounds to nothing and checks that the
// segment still ends in the next stage instead of stalling forever.
TEST_P (VoiceEnvelopeSlowSegment, EndsEvenWhenItsLevelStopsMoving)
{
    const auto c = GetParam();
    auto v = preparedVoice (c.rate);
    v->settings.attack = c.attack;
    v->settings.decay = c.decay;
    v->settings.release = c.release;
    v->noteOn (60, 1.0f);
    // A non-negative startLevel overrides stage and level right after noteOn, so the segment
    // starts at a chosen level without rendering its way there.
    if (c.startLevel >= 0.0f)
    {
        v->envelope.stage = c.from;
        v->envelope.level = c.startLevel;
    }
    ASSERT_TRUE (renderUntil (*v, c.from));

    // before always holds the level just before the latest call, so once the loop stops it is the
    // level the final step started from.
    float before = v->envelope.level;
    long samples = 0;
    while (v->envelope.stage == c.from && samples < c.limit)
    {
        before = v->envelope.level;
        v->renderSample();
        ++samples;
    }

    ASSERT_EQ (v->envelope.stage, c.to) << c.name << " after " << samples << " samples";
    if (c.to != EnvelopeStage::idle)
    {
        // Decay and attack keep the stalled level; idle is checked only through the range, which
        // for the release case is 0 to 0.
        EXPECT_EQ (v->envelope.level, before) << "the level is kept";
    }
    EXPECT_GE (v->envelope.level, c.lowest);
    EXPECT_LE (v->envelope.level, c.highest);
}

// The default decay at 48 kHz stalls about 3.1e-4 above 0.62 within 10 s, and the attack is
// allowed six ten-second time constants at 96 kHz. In the release case the coefficient for 15 s at
// 1e9 Hz is about 6.7e-11, so a step of about 3.3e-11 from 0.5 is far below half an ulp of 0.5 and
// the release ends on its first sample.
INSTANTIATE_TEST_SUITE_P (
    Stalls, VoiceEnvelopeSlowSegment,
    ::testing::Values (StallCase { "DefaultDecayReachesSustain", 48000.0, 0.008f, 0.22f, 0.28f, EnvelopeStage::decay,
                                   EnvelopeStage::sustain, -1.0f, 10 * 48000, 0.6202f, 0.6204f },
                       StallCase { "TenSecondAttackAt96kReachesDecay", 96000.0, 10.0f, 0.22f, 0.28f,
                                   EnvelopeStage::attack, EnvelopeStage::decay, -1.0f, 6 * 96000 * 10, 0.98f, 0.9999f },
                       // At this rate one release step rounds away entirely.
                       StallCase { "ReleaseWhoseStepRoundsAwayReachesIdle", 1.0e9, 0.008f, 0.22f, 15.0f,
                                   EnvelopeStage::release, EnvelopeStage::idle, 0.5f, 10, 0.0f, 0.0f }),
    CaseName());

//==============================================================================
// Sequencer
//==============================================================================
class VoiceSequencer : public ::testing::Test
{
protected:
    // The defaults of 120 bpm and 48 kHz with quarter-beat steps give 6000-sample steps, the
    // figure most sequencer tests below are built on.
    void SetUp() override
    {
        v = preparedVoice();
        v->settings.seqEnable = true;
    }

    // Renders until the given call count, recording the 0-based call index at
    // which seqStep changed and at which the release began.
    void runTo (long calls)
    {
        // call counts across runTo invocations, so runTo(n) continues from where the last call
        // stopped up to call index n - 1; the first render is call 0.
        while (call < calls)
        {
            const int stepBefore = v->seqStep;
            const EnvelopeStage stageBefore = v->envelope.stage;
            v->renderSample();
            // A step change includes the first call's move from -1 into step 0, which is why every
            // stepStarts list begins with 0.
            if (v->seqStep != stepBefore)
                stepStarts.push_back (call);
            // Only transitions are recorded, so a segment already current before the call does not
            // count again.
            if (v->envelope.stage == EnvelopeStage::release && stageBefore != EnvelopeStage::release)
                releases.push_back (call);
            if (v->envelope.stage == EnvelopeStage::attack && stageBefore != EnvelopeStage::attack)
                attacks.push_back (call);
            ++call;
        }
    }

    std::unique_ptr<Voice> v;
    long call = 0;
    std::vector<long> stepStarts, releases, attacks;
};

// noteOn only arms the sequencer; the first render enters step 0 and adds its offset, so the
// target goes from 60 to 65 on that call, and with no glide the pitch jumps with it.
TEST_F (VoiceSequencer, FirstCallEntersStepZeroWithItsOffset)
{
    v->settings.steps[0] = 5;
    v->settings.steps[1] = -3;
    v->noteOn (60, 1.0f);
    EXPECT_EQ (v->seqStep, -1);
    EXPECT_EQ (v->targetPitch, 60.0f);

    v->renderSample();
    EXPECT_EQ (v->seqStep, 0);
    EXPECT_EQ (v->targetPitch, 65.0f);
    EXPECT_EQ (v->pitch, 65.0f);

    // Calls 1 to 6000; call 6000 enters step 1, whose offset of -3 gives 57.
    render (*v, 6000);
    EXPECT_EQ (v->seqStep, 1);
    EXPECT_EQ (v->targetPitch, 57.0f);
}

// The default gate of 0.62 releases each step at position 3721: 0.62f lies slightly above 0.62, so
// 0.62f x 6000 is just above 3720 and position 3720 has not reached it yet.
TEST_F (VoiceSequencer, ReleasesOnTheCallAt3721WithinEachStep)
{
    v->noteOn (60, 1.0f);
    runTo (18000);
    ASSERT_EQ (stepStarts, (std::vector<long> { 0, 6000, 12000 }));
    ASSERT_EQ (releases, (std::vector<long> { 3721, 9721, 15721 }));

    // At the release call seqPosition was 3721 within the step.
    auto w = preparedVoice();
    w->settings.seqEnable = true;
    w->noteOn (60, 1.0f);
    render (*w, 3721);
    EXPECT_EQ (w->seqPosition, 3721.0);
    EXPECT_TRUE (w->stepGate);
    w->renderSample();
    EXPECT_FALSE (w->stepGate);
    EXPECT_EQ (w->envelope.stage, EnvelopeStage::release);
}

struct GateCase
{
    float seqGate;
    long releaseCall; // within a 6000-sample step
};

class VoiceSequencerGate : public VoiceSequencer, public ::testing::WithParamInterface<GateCase>
{
};

// Two steps are run and the release must fall at the same offset in each, so the gate fraction
// applies per step.
TEST_P (VoiceSequencerGate, ReleaseFollowsTheGateFraction)
{
    v->settings.seqGate = GetParam().seqGate;
    v->noteOn (60, 1.0f);
    runTo (12000);
    const long r = GetParam().releaseCall;
    EXPECT_EQ (releases, (std::vector<long> { r, 6000 + r })) << "gate " << GetParam().seqGate;
}

// The gate is a float compared with a double fraction: 0.62f and 0.1f lie just
// above their decimal values, 0.95f just below.
INSTANTIATE_TEST_SUITE_P (Gates, VoiceSequencerGate,
                          ::testing::Values (GateCase { 0.62f, 3721 }, GateCase { 0.1f, 601 }, GateCase { 0.5f, 3000 },
                                             GateCase { 0.95f, 5700 }));

struct StepLengthCase
{
    const char* name;
    double bpm;
    double rate;
    float beats;
    // May be fractional; steps then start at the ceiling of each multiple.
    double expectedLength; // samples
};

class VoiceSequencerStepLength : public VoiceSequencer, public ::testing::WithParamInterface<StepLengthCase>
{
};

// Rate, tempo and step length change before the note; for ThirtySeconds140, a step of about
// 1285.71 samples, the first four steps start at calls 0, 1286, 2572 and 3858.
TEST_P (VoiceSequencerStepLength, StepsStartAtMultiplesOfTheStepLength)
{
    const auto c = GetParam();
    v->prepare (c.rate);
    v->bpm = c.bpm;
    v->settings.seqStepBeats = c.beats;
    v->noteOn (60, 1.0f);
    // Renders just past three step lengths so that four step starts are recorded.
    runTo (static_cast<long> (std::ceil (3.0 * c.expectedLength)) + 1);

    ASSERT_GE (stepStarts.size(), 4u) << c.name;
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (stepStarts[k], static_cast<long> (std::ceil (static_cast<double> (k) * c.expectedLength)))
            << c.name << " step " << k;
}

// In AtLeastAThirtySecondOfABeat 0.01 beats is raised to 0.03125, 750 samples at 120 bpm and 48
// kHz. Below 8 kHz the sequencer counts at 8 kHz: a quarter beat at 120 bpm is 1000 samples there,
// not 500.
INSTANTIATE_TEST_SUITE_P (
    Tempi, VoiceSequencerStepLength,
    ::testing::Values (StepLengthCase { "Sixteenths120At48k", 120.0, 48000.0, 0.25f, 6000.0 },
                       StepLengthCase { "Eighths120At44k1", 120.0, 44100.0, 0.5f, 11025.0 },
                       StepLengthCase { "Beats90At48k", 90.0, 48000.0, 1.0f, 32000.0 },
                       StepLengthCase { "ThirtySeconds140", 140.0, 48000.0, 0.125f, 0.125 * 48000.0 * 60.0 / 140.0 },
                       StepLengthCase { "AtLeastAThirtySecondOfABeat", 120.0, 48000.0, 0.01f, 750.0 },
                       StepLengthCase { "BelowEightKilohertzRunsAtEight", 120.0, 4000.0, 0.25f, 1000.0 }),
    CaseName());

struct LengthCase
{
    int32_t seqLength;
    long passLength; // samples at 6000 per step
};

class VoiceSequencerLength : public VoiceSequencer, public ::testing::WithParamInterface<LengthCase>
{
};

// seqPosition counts calls from noteOn across the whole pass and returns to 0 after seqLength
// steps; lengths are kept to 1..16, so 0 and -5 behave as 1 and 40 as 16.
TEST_P (VoiceSequencerLength, PositionReturnsToZeroAfterOnePass)
{
    const auto c = GetParam();
    v->settings.seqLength = c.seqLength;
    v->noteOn (60, 1.0f);

    int highestStep = -1;
    for (long i = 1; i < c.passLength; ++i)
    {
        v->renderSample();
        highestStep = std::max (highestStep, static_cast<int> (v->seqStep));
        // After the i-th render the position is exactly i.
        ASSERT_EQ (v->seqPosition, static_cast<double> (i));
    }
    v->renderSample();
    EXPECT_EQ (v->seqPosition, 0.0) << "length " << c.seqLength;
    // The highest step reached shows how many steps a pass has, for example 3 for a 24000-sample
    // pass.
    EXPECT_EQ (highestStep, static_cast<int> (c.passLength / 6000) - 1);
}

INSTANTIATE_TEST_SUITE_P (Lengths, VoiceSequencerLength,
                          ::testing::Values (LengthCase { 16, 96000 }, LengthCase { 4, 24000 }, LengthCase { 1, 6000 },
                                             LengthCase { 0, 6000 }, LengthCase { -5, 6000 },
                                             LengthCase { 40, 96000 }));

// 96000 calls are sixteen 6000-sample steps: after them the position has wrapped to 0 while step
// 15 is still current, and call 96000 enters step 0 again with a fresh attack, the seventeenth
// step start.
TEST_F (VoiceSequencer, SixteenStepsWrapToStepZeroWithANewAttack)
{
    v->noteOn (60, 1.0f);
    runTo (96000);
    EXPECT_EQ (v->seqStep, 15);
    EXPECT_EQ (v->seqPosition, 0.0);
    runTo (96001);
    EXPECT_EQ (v->seqStep, 0);
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::attack);
    EXPECT_EQ (stepStarts.size(), 17u);
    EXPECT_EQ (stepStarts.back(), 96000);
}

// With one step the position still wraps every 6000 calls but the step number never changes, so
// the envelope releases once at call 3721 and is never retriggered.
TEST_F (VoiceSequencer, OneStepSequenceNeverRetriggers)
{
    v->settings.seqLength = 1;
    v->noteOn (60, 1.0f);
    runTo (60000);
    EXPECT_EQ (stepStarts, (std::vector<long> { 0 }));
    EXPECT_EQ (releases, (std::vector<long> { 3721 }));
    EXPECT_TRUE (attacks.empty()) << "no attack after the note's own";
}

// Steps 0 and 1 share an offset of 7, yet call 6000 still restarts the attack; by then step 0's
// release has fallen from sustain but not below 0.3.
TEST_F (VoiceSequencer, EqualNeighbouringStepsStillRestartTheAttack)
{
    v->settings.steps[0] = 7;
    v->settings.steps[1] = 7;
    v->noteOn (60, 1.0f);
    runTo (6000);
    ASSERT_EQ (v->envelope.stage, EnvelopeStage::release);
    const float levelBefore = v->envelope.level;
    ASSERT_GT (levelBefore, 0.3f);

    runTo (6001);
    EXPECT_EQ (v->seqStep, 1);
    EXPECT_EQ (v->envelope.stage, EnvelopeStage::attack);
    EXPECT_EQ (v->envelope.level, coefficient (0.008f, 48000.0) * (1.02f - levelBefore) + levelBefore)
        << "the attack rises from the current level";
}

// Without a key the sequencer halts: after noteOff at call 14000, inside step 2, the position
// stops and the step's target of 60 + 12 stays.
TEST_F (VoiceSequencer, StandsStillWithoutAKeyAndWhenSwitchedOff)
{
    v->settings.steps[2] = 12;
    v->noteOn (60, 1.0f);
    runTo (14000);
    v->noteOff (60);
    const double position = v->seqPosition;
    runTo (30000);
    EXPECT_EQ (v->seqPosition, position);
    EXPECT_EQ (v->seqStep, 2);
    EXPECT_EQ (v->targetPitch, 72.0f);

    // Switched off during a note: nothing moves, the last step's pitch stays.
    v->noteOn (60, 1.0f);
    // noteOn restarts the sequencer, so 1000 calls later it is in step 0 with target 60.
    runTo (31000);
    // Editing step 0 while switching the sequencer off shows that a switched-off sequencer neither
    // moves nor reapplies an offset: the target stays 60 and the note keeps sounding.
    v->settings.steps[0] = 3;
    v->settings.seqEnable = false;
    const double held = v->seqPosition;
    runTo (50000);
    EXPECT_EQ (v->seqPosition, held);
    EXPECT_EQ (v->targetPitch, 60.0f);
    EXPECT_NE (v->envelope.stage, EnvelopeStage::idle);
}

// A tempo of 1e300 makes a step far shorter than one sample; position, step and output must stay
// finite and in range, both from the start of a note and from 5000 samples into step 0.
TEST_F (VoiceSequencer, AbsurdTempoNeitherCrashesNorProducesNaN)
{
    for (bool jump : { false, true })
    {
        auto w = preparedVoice();
        w->settings.seqEnable = true;
        w->noteOn (60, 1.0f);
        if (jump)
            render (*w, 5000); // well into a step at 120 bpm
        w->bpm = 1.0e300;

        for (int i = 0; i < 20000; ++i)
        {
            const float out = w->renderSample();
            ASSERT_TRUE (std::isfinite (out)) << "sample " << i;
            ASSERT_GE (w->seqStep, 0);
            ASSERT_LT (w->seqStep, 16);
            ASSERT_TRUE (std::isfinite (w->seqPosition));
            ASSERT_GE (w->seqPosition, 0.0);
        }
        EXPECT_TRUE (std::isfinite (w->envelope.level));
    }
}

// Step 1's target is applied at call 6000, and the pitch follows it with the same one-pole glide
// as a new note: 0.08 s is a 3840-sample time constant.
TEST_F (VoiceSequencer, EachStepGlidesWithTheNoteTimeConstant)
{
    v->settings.glide = 0.08f;
    v->settings.steps[1] = 12;
    v->noteOn (60, 1.0f);
    runTo (6000);
    const float c = coefficient (0.08f, 48000.0);

    float expected = v->pitch;
    ASSERT_NEAR (expected, 60.0f, 1e-6f);
    for (int i = 0; i < 3000; ++i)
    {
        v->renderSample();
        expected = (72.0f - expected) * c + expected;
        ASSERT_EQ (v->pitch, expected) << "sample " << i;
    }
    // e^(-3000/3840) is about 0.458, so about 5.5 of the 12 semitones remain and the pitch is near
    // 66.5.
    EXPECT_NEAR (v->pitch, 72.0f - 12.0f * std::exp (-3000.0f / 3840.0f), 1e-3f);
}

//==============================================================================
// Glide, oscillators, sub
//==============================================================================
struct GlideCase
{
    // Passed to prepare; below 8 kHz the voice, and this test, use the floored rate.
    double rate;
    float glide;
};

class VoiceGlide : public ::testing::TestWithParam<GlideCase>
{
};

// A note from idle starts exactly on its pitch; the second note, arriving while the first sounds,
// glides by pitch += coeff x (target - pitch) each sample.
TEST_P (VoiceGlide, ApproachesANewNoteWithTheGlideTimeConstant)
{
    const auto c = GetParam();
    auto v = preparedVoice (c.rate);
    v->settings.glide = c.glide;
    v->noteOn (60, 1.0f);
    render (*v, 100);
    EXPECT_EQ (v->pitch, 60.0f);

    v->noteOn (72, 1.0f);
    // v->sampleRate rather than c.rate: at a given 4000 Hz the voice runs at 8000, so the
    // coefficient and the sample count use 8000.
    const float coeff = coefficient (c.glide, v->sampleRate);
    // For example 0.5 s at 48 kHz is 24000 samples, and 0.2 s at the floored 8000 Hz is 1600.
    const int timeConstant = static_cast<int> (c.glide * v->sampleRate);
    float expected = 60.0f;
    for (int i = 0; i < timeConstant; ++i)
    {
        v->renderSample();
        expected = (72.0f - expected) * coeff + expected;
        ASSERT_EQ (v->pitch, expected) << "sample " << i;
    }
    // One time constant: 1/e of the distance left (within what a float
    // coefficient this close to 0 can resolve).
    EXPECT_NEAR (v->pitch, 72.0f - 12.0f / std::exp (1.0f), 0.02f);
}

INSTANTIATE_TEST_SUITE_P (Rates, VoiceGlide,
                          ::testing::Values (GlideCase { 48000.0, 0.5f }, GlideCase { 96000.0, 0.5f },
                                             GlideCase { 44100.0, 2.0f },
                                             GlideCase { 4000.0, 0.2f })); // the voice runs at 8 kHz there

// Runs with and without sync. With sync each VCO 1 wrap resets VCO 2 to phase 0 and empties its
// integrator before VCO 2 advances in the same sample, so its phase equals one increment dt2,
// while its DC state keeps its value and takes its usual one-pole step.
TEST (VoiceHardSync, VcoTwoRestartsFromPhaseZeroInTheSameSampleKeepingItsDcState)
{
    for (bool sync : { true, false })
    {
        auto v = preparedVoice();
        v->settings.hardSync = sync;
        // Without drift or cables VCO 2's increment is the same on every sample, so one dt2 fits
        // every wrap.
        v->settings.drift = 0.0f;
        v->settings.osc2Wave = 0;
        v->settings.osc2Tune = 3.3f;
        v->noteOn (48, 1.0f);

        // VCO 2's increment, constant without drift or cables.
        const float note2 = ((48.0f + -12.0f) + 3.3f);
        // Note 48 with the default -12 semitones and a 3.3 tune is note 39.3, about 79 Hz, so dt2
        // is about 0.0016 per sample.
        const float dt2 = tesk::math::exp2 ((note2 - 69.0f) / 12.0f) * 440.0f / 48000.0f;

        int wraps = 0, restarted = 0;
        for (int i = 0; i < 20000; ++i)
        {
            const float phase1 = v->osc1.phase;
            const float dcBefore = v->osc2.dcState;
            v->renderSample();
            // VCO 1's phase decreases only when it wraps.
            if (v->osc1.phase >= phase1)
                continue;

            ++wraps;
            // In the unsynced run this count must stay 0, showing the synced match above does not
            // happen by chance.
            if (v->osc2.phase == dt2)
                ++restarted;
            if (sync)
            {
                ASSERT_EQ (v->osc2.phase, dt2) << "sample " << i;
                // The saw's value at phase 0 is 0, so the integrator stays 0.
                ASSERT_EQ (v->osc2.integrator, 0.0f) << "sample " << i;
                // A non-zero DC state before the wrap makes keeping it distinguishable from
                // clearing it.
                ASSERT_NE (dcBefore, 0.0f);
                ASSERT_EQ (v->osc2.dcState, (0.0f - dcBefore) * 0.001f + dcBefore) << "sample " << i;
            }
        }
        // Note 48 is about 130.8 Hz, one VCO 1 cycle per 367 samples at 48 kHz, so 20000 samples
        // hold about 54 wraps.
        EXPECT_NEAR (wraps, 20000 / 367, 2);
        if (! sync)
        {
            EXPECT_EQ (restarted, 0);
        }
    }
}

// Everything but the sub is muted and the ladder opened, so the first stage follows the sub almost
// directly; the sub must flip sign on exactly the samples where VCO 1 wraps.
TEST (VoiceSub, FlipsOnEachVcoOneWrapAndTheMixerHearsTheNewSign)
{
    auto v = preparedVoice();
    v->settings.osc1Level = 0.0f;
    v->settings.osc2Level = 0.0f;
    v->settings.subLevel = 1.0f;
    v->settings.resonance = 0.0f;
    v->settings.cutoff = 20000.0f;
    v->settings.keyTrack = 0.0f;
    v->settings.filterEnv = 0.0f;
    v->noteOn (48, 1.0f);

    int flips = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const float phase1 = v->osc1.phase;
        const float sub = v->subValue;
        const float stage0 = v->filter.stages[0];
        v->renderSample();
        const bool wrapped = v->osc1.phase < phase1;

        ASSERT_EQ (v->subValue, wrapped ? -sub : sub) << "sample " << i;
        if (wrapped)
        {
            ++flips;
            // The ladder's first stage, settled on the old sign, turns at once.
            if (i > 1000)
            {
                // The stage must move by more than 0.1 toward the new sign on the wrap sample
                // itself; the first 1000 samples are skipped while the ladder settles.
                ASSERT_GT ((v->filter.stages[0] - stage0) * v->subValue, 0.1f) << "sample " << i;
            }
        }
    }
    EXPECT_NEAR (flips, 20000 / 367, 2);
}

struct TuningCase
{
    const char* name;
    int note;
    float drift, bend, osc1Semitones, osc2Semitones, osc2Tune;
    double rate;
};

class VoiceTuning : public ::testing::TestWithParam<TuningCase>
{
};

// Each VCO's phase moves by its frequency over the rate; the frequencies come
// from the glided pitch, twice the bend, the octave settings, VCO 2's tune and
// the drift offset (VCO 2 gets -0.7 of it).
TEST_P (VoiceTuning, OscillatorIncrementsFollowNoteBendOctaveTuneAndDrift)
{
    // Recomputes both phase increments every sample from the voice's glided pitch and the test's
    // own copies of the two drift phases.
    const auto c = GetParam();
    auto v = preparedVoice (c.rate);
    // The floored rate as float, for example 8000 for the 4000 Hz case.
    const float rate = static_cast<float> (v->sampleRate);
    auto& s = v->settings;
    s.drift = c.drift;
    s.osc1Semitones = c.osc1Semitones;
    s.osc2Semitones = c.osc2Semitones;
    s.osc2Tune = c.osc2Tune;
    v->pitchBend = c.bend;
    v->noteOn (c.note, 1.0f);

    const float twoPi = 6.2831855f;
    float fast = 0.0f, slow = 0.0f;
    float maxDrift = 0.0f;
    for (int i = 0; i < 60000; ++i)
    {
        const float p1 = v->osc1.phase;
        const float p2 = v->osc2.phase;
        v->renderSample();

        // The drift phases run at 0.37 Hz and 0.23 Hz and wrap at 1, accumulated in float the same
        // way the voice must accumulate them for == to hold.
        fast += 0.37f / rate;
        if (fast >= 1.0f)
            fast -= 1.0f;
        slow += 0.23f / rate;
        if (slow >= 1.0f)
            slow -= 1.0f;
        ASSERT_EQ (v->driftPhaseFast, fast) << "sample " << i;
        ASSERT_EQ (v->driftPhaseSlow, slow) << "sample " << i;

        // The slow sine is weighted 0.3 against the fast one, and the sum is scaled by drift x
        // 0.065 to give semitones.
        const float d = (tesk::math::sin (twoPi * slow) * 0.3f + tesk::math::sin (twoPi * fast)) * (c.drift * 0.065f);
        // The bend is doubled, so the full -1..1 range moves both VCOs by two semitones.
        const float bend = c.bend + c.bend;
        // The leading 0 x 12 is the cable term with no cables; keeping it and the bracketing
        // reproduces the voice's float additions in the same order, which == needs.
        const float note1 = 0.0f * 12.0f + (((bend + v->pitch) + c.osc1Semitones) + d);
        const float note2 = 0.0f * 12.0f + ((((bend + v->pitch) + c.osc2Semitones) + c.osc2Tune) - d * 0.7f);
        // Equal temperament from A4: note 69 is 440 Hz, and the increment is the frequency over
        // the rate.
        const float dt1 = tesk::math::exp2 ((note1 - 69.0f) / 12.0f) * 440.0f / rate;
        const float dt2 = tesk::math::exp2 ((note2 - 69.0f) / 12.0f) * 440.0f / rate;

        float next1 = p1 + dt1;
        if (next1 >= 1.0f)
            next1 -= 1.0f;
        float next2 = p2 + dt2;
        if (next2 >= 1.0f)
            next2 -= 1.0f;
        ASSERT_EQ (v->osc1.phase, next1) << c.name << " sample " << i;
        ASSERT_EQ (v->osc2.phase, next2) << c.name << " sample " << i;
        maxDrift = std::max (maxDrift, std::fabs (d));
    }
    // Drift 1 moves the pitch by up to 1.3 x 0.065 semitones.
    EXPECT_LE (maxDrift, 1.3f * 0.065f * c.drift + 1e-6f);
}

// BendOctavesTune combines a -0.75 bend (-1.5 semitones), VCO 1 an octave up, VCO 2 two octaves
// down and a 6.5-semitone tune; DriftBelowEightKilohertz runs at the 8 kHz floor.
INSTANTIATE_TEST_SUITE_P (
    Settings, VoiceTuning,
    ::testing::Values (TuningCase { "Defaults", 60, 0.12f, 0.0f, 0.0f, -12.0f, 0.0f, 48000.0 },
                       TuningCase { "FullDrift", 45, 1.0f, 0.0f, 0.0f, -12.0f, 0.0f, 48000.0 },
                       TuningCase { "FullDriftAt96k", 45, 1.0f, 0.0f, 0.0f, -12.0f, 0.0f, 96000.0 },
                       TuningCase { "DriftBelowEightKilohertz", 50, 1.0f, 0.0f, 0.0f, -12.0f, 0.0f, 4000.0 },
                       TuningCase { "BendOctavesTune", 72, 0.5f, -0.75f, 12.0f, -24.0f, 6.5f, 48000.0 },
                       TuningCase { "NoDrift", 30, 0.0f, 1.0f, -24.0f, 24.0f, -7.0f, 44100.0 }),
    CaseName());

// On a clock sample the sample-and-hold takes the first of two xorshift draws and the noise the
// second; on every other sample only the noise draws, so rngState advances once or twice per
// sample.
TEST (VoiceSampleHold, TakesTheFirstOfTwoDrawsOnItsClockAndHoldsOtherwise)
{
    auto xorshift = [] (uint32_t x)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };

    auto v = preparedVoice();
    v->settings.sampleHoldRate = 100.0f;
    float phase = 0.0f;
    int clocks = 0;
    for (int i = 0; i < 48000; ++i)
    {
        const uint32_t before = v->rngState;
        const float held = v->sampleHoldValue;
        v->renderSample();

        // The hold phase advances by rate over 48000 in float and wraps at 1; at 100 Hz it clocks
        // every 480 samples.
        phase += 100.0f / 48000.0f;
        if (phase >= 1.0f)
        {
            phase -= 1.0f;
            ++clocks;
            const uint32_t draw = xorshift (before);
            // The low 16 bits minus 32768, over 32768, give a value from -1 up to just below 1: 0
            // maps to -1 and 65535 to 32767/32768.
            const float expected = static_cast<float> (static_cast<int32_t> (draw & 0xFFFFu) - 32768) / 32768.0f;
            ASSERT_EQ (v->sampleHoldValue, expected) << "sample " << i;
            ASSERT_EQ (v->rngState, xorshift (draw)) << "the noise draws after the sample-and-hold";
        }
        else
        {
            ASSERT_EQ (v->sampleHoldValue, held) << "sample " << i;
            ASSERT_EQ (v->rngState, xorshift (before)) << "the noise draws on every sample";
        }
        ASSERT_EQ (v->sampleHoldPhase, phase);
        ASSERT_GE (v->sampleHoldValue, -1.0f);
        ASSERT_LT (v->sampleHoldValue, 1.0f);
    }
    // 100 Hz over one second gives about 100 clocks.
    EXPECT_NEAR (clocks, 100, 1);
}

TEST (VoiceLfo, ShapeBelowOneHalfIsTheTriangleOtherwiseTheSquare)
{
    // Only the triangle uses the integrator.
    for (float shape : { 0.0f, 0.49f, 0.5f, 1.0f })
    {
        auto v = preparedVoice();
        v->settings.lfoShape = shape;
        render (*v, 1000);
        // lfoShape below 0.5 selects the triangle; 0.49 and 0.5 sit either side of the split.
        if (shape < 0.5f)
        {
            EXPECT_NE (v->lfo.integrator, 0.0f) << shape;
        }
        else
        {
            EXPECT_EQ (v->lfo.integrator, 0.0f) << shape;
        }
    }
}

// Settings the engine clamps sound exactly like the limit they clamp to.
struct EquivalentCase
{
    const char* name;
    // Writes one patch per voice: limit true sets the boundary value, false the value compared
    // with it.
    void (*change) (tesk::SynthSettings&, bool limit);
    // false marks control cases where both values are in range and must sound different, showing
    // that the setting is heard at all.
    bool identical;
};

class VoiceClampedSettings : public ::testing::TestWithParam<EquivalentCase>
{
};

// The two voices differ only in the one setting; the LFO cable into VCO 2 pitch makes LFO settings
// reach the output.
TEST_P (VoiceClampedSettings, SoundLikeTheirLimit)
{
    const auto c = GetParam();
    auto a = preparedVoice();
    auto b = preparedVoice();
    c.change (a->settings, false);
    c.change (b->settings, true);
    for (auto* v : { a.get(), b.get() })
    {
        v->setCables ({ cable (ModSource::lfo, ModDestination::vco2Pitch, 0.05f) }); // makes the LFO audible
        v->noteOn (60, 1.0f);
    }
    const auto outA = render (*a, 20000);
    const auto outB = render (*b, 20000);
    if (c.identical)
    {
        // -1 means all 20000 samples match exactly.
        EXPECT_EQ (firstDifference (outA, outB), -1) << c.name;
    }
    else
    {
        EXPECT_GE (firstDifference (outA, outB), 0) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Limits, VoiceClampedSettings,
    ::testing::Values (
        EquivalentCase { "ResonanceAbove", [] (auto& s, bool l) { s.resonance = l ? 1.05f : 5.0f; }, true },
        EquivalentCase { "ResonanceBelow", [] (auto& s, bool l) { s.resonance = l ? 0.0f : -2.0f; }, true },
        EquivalentCase { "ResonanceInRange", [] (auto& s, bool l) { s.resonance = l ? 1.05f : 1.0f; }, false },
        EquivalentCase { "CutoffAboveTheLadderLimit", [] (auto& s, bool l) { s.cutoff = l ? 60000.0f : 1.0e7f; },
                         true },
        EquivalentCase { "CutoffBelowTwelveHertz",
                         [] (auto& s, bool l)
                         {
                             // Both are below 12 Hz, and with filterEnv 0 the envelope cannot lift
                             // either above it.
                             s.cutoff = l ? 2.0f : 0.5f;
                             s.filterEnv = 0.0f;
                         },
                         true },
        EquivalentCase { "AttackFloor", [] (auto& s, bool l) { s.attack = l ? 0.0001f : 0.0f; }, true },
        EquivalentCase { "DecayFloor", [] (auto& s, bool l) { s.decay = l ? 0.0001f : -1.0f; }, true },
        EquivalentCase { "GlideAtThreshold", [] (auto& s, bool l) { s.glide = l ? 0.0f : 0.0001f; }, true },
        EquivalentCase { "LfoRateAbove", [] (auto& s, bool l) { s.lfoRate = l ? 500.0f : 800.0f; }, true },
        EquivalentCase { "LfoRateBelow", [] (auto& s, bool l) { s.lfoRate = l ? 0.02f : 0.001f; }, true },
        EquivalentCase { "LfoRateInRange", [] (auto& s, bool l) { s.lfoRate = l ? 3.5f : 7.0f; }, false },
        EquivalentCase { "PulseWidthAtLowPitch",
                         [] (auto& s, bool l)
                         {
                             s.osc1Wave = 3;
                             // At note 60, widths of 0.97 and 0.99 render identically.
                             s.pulseWidth1 = l ? 0.97f : 0.99f;
                         },
                         true },
        EquivalentCase { "SquareIsPulse",
                         [] (auto& s, bool l)
                         {
                             // Wave 2 with a width of 0.2 renders exactly like wave 3 with the
                             // same width.
                             s.osc2Wave = l ? 3 : 2;
                             s.pulseWidth2 = 0.2f;
                         },
                         true },
        EquivalentCase { "StepBeatsFloor",
                         [] (auto& s, bool l)
                         {
                             s.seqEnable = true;
                             // The step length cannot go below 0.03125 beats, a thirty-second of a
                             // beat.
                             s.seqStepBeats = l ? 0.03125f : 0.001f;
                         },
                         true },
        EquivalentCase { "SequenceLengthAbove",
                         [] (auto& s, bool l)
                         {
                             s.seqEnable = true;
                             // Short steps of 750 samples fit a 16-step pass into 12000 samples,
                             // so step 3's offset is heard within the 20000 rendered.
                             s.seqStepBeats = 0.03125f;
                             s.steps[3] = 5;
                             s.seqLength = l ? 16 : 99;
                         },
                         true },
        EquivalentCase { "SequenceLengthBelow",
                         [] (auto& s, bool l)
                         {
                             s.seqEnable = true;
                             s.seqStepBeats = 0.03125f;
                             s.steps[1] = 5;
                             // With -3 kept to 1, step 1's offset must never be heard, just as
                             // with length 1.
                             s.seqLength = l ? 1 : -3;
                         },
                         true }),
    CaseName());

//==============================================================================
// The whole chain, sample by sample
//==============================================================================
// Recomputes one sample from the voice's state before the call, taking the
// envelope level, the glided pitch and the drift phases from after the call
// (they are checked on their own above) and the oscillators from copies of
// the voice's own (checked in OscillatorTests.cpp).
struct ChainCase
{
    const char* name;
    double rate;
    int note;
    float velocity;
    // Edits settings and cables before the note is played.
    void (*setUp) (Voice&);
};

class VoiceSignalPath : public ::testing::TestWithParam<ChainCase>
{
};

// Each sample recomputes the whole chain from copies of the state before the call: LFO,
// sample-and-hold and noise, both VCOs with sync and sub, mixer, ladder, VCA, high-pass, reverb
// and output gain. Every state change and the output are compared with ==, so any change in the
// voice's arithmetic or its order of operations fails here.
TEST_P (VoiceSignalPath, EachSampleFollowsTheChainFromLfoToOutput)
{
    const auto c = GetParam();
    auto v = preparedVoice (c.rate);
    c.setUp (*v);
    v->noteOn (c.note, c.velocity);

    // The same xorshift step as in the sample-and-hold test.
    auto xorshift = [] (uint32_t x)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    // The cable sum for one destination, given the other sources' values.
    auto m = [&v] (ModDestination d, float lfoIn, float envIn, float sampleHoldIn, float vco2In)
    { return v->modulationSum (static_cast<int> (d), lfoIn, envIn, sampleHoldIn, vco2In); };

    const float twoPi = 6.2831855f;
    const auto& s = v->settings;
    const float sr = static_cast<float> (v->sampleRate);
    // The note is released at sample 20000 so the last 10000 samples cover the release path.
    const int n = 30000;

    for (int i = 0; i < n; ++i)
    {
        if (i == 20000)
            v->noteOff (c.note);

        // State before the call.
        auto osc1 = v->osc1;
        // Copies: processing them advances the copies just as the voice advances its own
        // oscillators.
        auto osc2 = v->osc2;
        auto lfo = v->lfo;
        float stages[4];
        std::copy (std::begin (v->filter.stages), std::end (v->filter.stages), stages);
        const float hpfOutput = v->hpfOutput, hpfPrevInput = v->hpfPrevInput;
        const float subBefore = v->subValue, heldBefore = v->sampleHoldValue, holdPhase = v->sampleHoldPhase;
        const uint32_t rngBefore = v->rngState;
        const int32_t w = v->reverbWritePos;
        // Tap lengths follow the size; at 0.55 they are 8355 and 9672 samples, the figures
        // VoiceReverbTaps checks.
        const int d1 = static_cast<int> (static_cast<double> (s.reverbSize) * 12100.0 + 1700.0);
        const int d2 = static_cast<int> (static_cast<double> (s.reverbSize) * 13700.0 + 2137.0);
        // Read before the call, because the call writes index w of both lines.
        const float rA = v->reverbBuffer[0][(w - d1 + 65536) % 65536];
        const float rB = v->reverbBuffer[1][(w - d2 + 65536) % 65536];

        const float out = v->renderSample();

        // Taken from after the call.
        const float L = v->envelope.level;
        const float pitch = v->pitch;
        // The drift offset uses the phases from after the call, since the voice advances them
        // before tuning.
        const float d =
            (tesk::math::sin (twoPi * v->driftPhaseSlow) * 0.3f + tesk::math::sin (twoPi * v->driftPhaseFast))
            * (s.drift * 0.065f);

        // LFO, its rate input seeing the held value from before this sample.
        const float rateMod = m (ModDestination::lfoRate, 0.0f, 0.0f, heldBefore, 0.0f);
        // Only the sample-and-hold and velocity can reach LFO RATE, and the held value is the one
        // from before this sample's clock; 2 x mod octaves gives four times the rate per unit,
        // then the rate is clamped to 0.02..500 Hz.
        float lfoRate = tesk::math::exp2 (rateMod + rateMod) * s.lfoRate;
        lfoRate = lfoRate > 500.0f ? 500.0f : (lfoRate < 0.02f ? 0.02f : lfoRate);
        // lfoShape below 0.5 picks wave 0, otherwise wave 2, at width 0.5.
        const float lfoOut = lfo.process (lfoRate, s.lfoShape < 0.5f ? 0 : 2, 0.5f, nullptr);

        // Sample-and-hold, then the noise draw.
        float held = heldBefore;
        uint32_t rng = rngBefore;
        // The hold clocks when its phase would reach 1 on this sample, drawing before the noise
        // does.
        if (holdPhase + s.sampleHoldRate / sr >= 1.0f)
        {
            rng = xorshift (rng);
            held = static_cast<float> (static_cast<int32_t> (rng & 0xFFFFu) - 32768) / 32768.0f;
        }
        rng = xorshift (rng);
        const float noise = static_cast<float> (static_cast<int32_t> (rng & 0xFFFFu) - 32768) / 32768.0f;

        // Oscillators.
        const float bend = v->pitchBend + v->pitchBend;
        // One unit of cable sum is an octave, 12 semitones; the VCO 2 jack reads 0 for both pitch
        // inputs.
        const float note1 =
            m (ModDestination::vco1Pitch, lfoOut, L, held, 0.0f) * 12.0f + (((bend + pitch) + s.osc1Semitones) + d);
        const float note2 = m (ModDestination::vco2Pitch, lfoOut, L, held, 0.0f) * 12.0f
                            + ((((bend + pitch) + s.osc2Semitones) + s.osc2Tune) - d * 0.7f);
        const float f1 = tesk::math::exp2 ((note1 - 69.0f) / 12.0f) * 440.0f;
        const float f2 = tesk::math::exp2 ((note2 - 69.0f) / 12.0f) * 440.0f;
        bool wrapped = false;
        // PWM 1 also reads 0 from the VCO 2 jack, and a sum of 1 shifts the width by 0.45; the
        // wrap flag from VCO 1 drives both the sync and the sub.
        const float out1 = osc1.process (
            f1, s.osc1Wave, m (ModDestination::pwm1, lfoOut, L, held, 0.0f) * 0.45f + s.pulseWidth1, &wrapped);
        // The sync reset happens before VCO 2 runs, so the reset phase is advanced within this
        // same sample.
        if (s.hardSync && wrapped)
        {
            osc2.phase = 0.0f;
            osc2.integrator = 0.0f;
        }
        // PWM 2 is the one input whose VCO 2 jack carries VCO 1's output, since VCO 2 has not
        // produced its own yet.
        const float out2 = osc2.process (
            f2, s.osc2Wave, m (ModDestination::pwm2, lfoOut, L, held, out1) * 0.45f + s.pulseWidth2, nullptr);
        // The sub flips on every VCO 1 wrap, whether or not sync is on.
        const float sub = wrapped ? -subBefore : subBefore;

        // Mixer.
        const float mix =
            tesk::math::tanh (((((out2 * s.osc2Level) + out1 * s.osc1Level) + sub * s.subLevel) + noise * s.noiseLevel)
                              * (s.mixerDrive * 3.5f + 1.0f));

        // Ladder.
        float fc = tesk::math::exp2 (m (ModDestination::cutoff, lfoOut, L, held, out2) * 5.0f
                                     + ((pitch - 60.0f) * s.keyTrack / 12.0f + L * s.filterEnv * 7.0f))
                   * s.cutoff;
        // The cutoff is cutoff x 2^(5 x sum + key track + envelope), with key track in octaves
        // from note 60 and filterEnv x 7 octaves at full envelope; the result is clamped to 12 Hz
        // up to 0.44 of the ladder's own rate, 19404 Hz at 44.1 kHz.
        const float hi = static_cast<float> (v->filter.sampleRate * 0.44);
        fc = fc > hi ? hi : (fc < 12.0f ? 12.0f : fc);
        // The pole uses the ladder's rate, which below 8 kHz differs from the voice's.
        const float g = tesk::math::exp (fc * -twoPi / static_cast<float> (v->filter.sampleRate));
        const float r = s.resonance < 0.0f ? 0.0f : (s.resonance > 1.05f ? 1.05f : s.resonance);
        // Resonance feeds the last stage back at 4.15 x r, with r clamped to 0..1.05, and the
        // input is driven by 1.15 into tanh.
        float x = tesk::math::tanh (mix * 1.15f - (r * 4.15f) * stages[3]);
        // Each stage moves toward its input by 1 - g of the tanh difference and feeds the next,
        // from stage 0 to stage 3.
        for (float& stage : stages)
        {
            x = (tesk::math::tanh (x) - tesk::math::tanh (stage)) * (1.0f - g) + stage;
            stage = x;
        }

        // VCA and high-pass.
        float k = 1.0f + m (ModDestination::vca, lfoOut, L, held, out2);
        // The VCA factor is 1 plus the VCA cable sum, kept to 0..2; its VCO 2 jack carries out2.
        k = k < 0.0f ? 0.0f : (k > 2.0f ? 2.0f : k);
        // The saturated last stage times envelope level, velocity and VCA factor.
        const float a = tesk::math::tanh (stages[3] * 1.12f) * ((L * v->velocity) * k);
        // One-pole high-pass: h = e^(-2 pi hpf / rate) and y = h x (a + previous y - previous
        // input).
        const float h = tesk::math::exp (s.hpf * -twoPi / sr);
        const float y = h * ((a + hpfOutput) - hpfPrevInput);

        // Reverb and output.
        const float writtenA = rB * (s.reverbSize * 0.34f + 0.55f) + y;
        // Line A is written with line B's tap plus the dry signal, line B with line A's tap plus
        // 0.87 of it; both feedback gains grow with the size.
        const float writtenB = (s.reverbSize * 0.32f + 0.52f) * rA + y * 0.87f;
        // The output gain is 10^(dB/20), and reverbMix blends the average of the two taps with the
        // dry high-passed signal.
        const float expected = tesk::math::pow (10.0f, s.output / 20.0f) * (((rB + rA) * 0.5f - y) * s.reverbMix + y);

        // Each changed field is asserted before the output, so a failure points at the first part
        // of the chain that differs.
        ASSERT_EQ (v->lfo.phase, lfo.phase) << c.name << " sample " << i;
        ASSERT_EQ (v->sampleHoldValue, held) << c.name << " sample " << i;
        ASSERT_EQ (v->rngState, rng) << c.name << " sample " << i;
        ASSERT_EQ (v->osc1.phase, osc1.phase) << c.name << " sample " << i;
        ASSERT_EQ (v->osc1.dcState, osc1.dcState) << c.name << " sample " << i;
        ASSERT_EQ (v->osc2.phase, osc2.phase) << c.name << " sample " << i;
        ASSERT_EQ (v->osc2.dcState, osc2.dcState) << c.name << " sample " << i;
        ASSERT_EQ (v->subValue, sub) << c.name << " sample " << i;
        for (int j = 0; j < 4; ++j)
            ASSERT_EQ (v->filter.stages[j], stages[j]) << c.name << " stage " << j << " sample " << i;
        ASSERT_EQ (v->hpfPrevInput, a) << c.name << " sample " << i;
        ASSERT_EQ (v->hpfOutput, y) << c.name << " sample " << i;
        // Only index w of each line is written; reverbWritePos then advances by one and wraps at
        // 65536.
        ASSERT_EQ (v->reverbBuffer[0][w], writtenA) << c.name << " sample " << i;
        ASSERT_EQ (v->reverbBuffer[1][w], writtenB) << c.name << " sample " << i;
        ASSERT_EQ (v->reverbWritePos, (w + 1) % 65536) << c.name << " sample " << i;
        ASSERT_EQ (out, expected) << c.name << " sample " << i;
    }
}

// HotPatch uses every source and every destination, depths of both signs, resonance at its limit,
// sync, full drift and the square LFO; the other cases cover the cutoff clamped at both ends, a
// ladder below 8 kHz and the sequencer with glide.
INSTANTIATE_TEST_SUITE_P (
    Patches, VoiceSignalPath,
    ::testing::Values (ChainCase { "Defaults", 48000.0, 60, 1.0f, [] (Voice&) {} },
                       ChainCase { "HotPatch", 48000.0, 40, 0.7f,
                                   [] (Voice& v)
                                   {
                                       auto& s = v.settings;
                                       s.resonance = 1.05f;
                                       s.mixerDrive = 1.0f;
                                       s.noiseLevel = 0.6f;
                                       s.subLevel = 1.0f;
                                       s.osc1Wave = 3;
                                       s.osc2Wave = 2;
                                       s.pulseWidth1 = 0.2f;
                                       s.pulseWidth2 = 0.3f; // reachable between the sync restarts
                                       s.keyTrack = 1.0f;
                                       s.filterEnv = -1.0f;
                                       s.cutoff = 300.0f;
                                       s.hpf = 500.0f;
                                       s.reverbSize = 0.98f;
                                       s.reverbMix = 0.7f;
                                       s.output = 6.0f;
                                       s.hardSync = true;
                                       s.drift = 1.0f;
                                       s.lfoShape = 1.0f;
                                       s.lfoRate = 40.0f;
                                       s.sampleHoldRate = 100.0f;
                                       s.attenuverter = -0.6f;
                                       v.setCables ({ cable (ModSource::lfo, ModDestination::vco1Pitch, 0.2f),
                                                      cable (ModSource::env, ModDestination::vco2Pitch, 0.1f),
                                                      cable (ModSource::sampleHold, ModDestination::pwm1, 0.3f),
                                                      cable (ModSource::vco2, ModDestination::pwm2, 0.5f),
                                                      cable (ModSource::vco2, ModDestination::cutoff, 0.4f),
                                                      cable (ModSource::lfo, ModDestination::vca, -0.3f),
                                                      cable (ModSource::sampleHold, ModDestination::lfoRate, 0.5f),
                                                      cable (ModSource::velocity, ModDestination::lfoRate, 0.25f) });
                                   } },
                       ChainCase { "BrightAt44k1", 44100.0, 90, 1.0f,
                                   [] (Voice& v)
                                   {
                                       v.settings.cutoff = 20000.0f; // far above 0.44 x rate
                                       v.settings.filterEnv = 1.0f;
                                       v.settings.reverbSize = 0.05f;
                                       v.settings.hpf = 10.0f;
                                       v.settings.output = -30.0f;
                                       v.settings.osc1Semitones = 12.0f;
                                       v.settings.osc1Wave = 0;
                                       v.pitchBend = 0.4f;
                                   } },
                       ChainCase { "DarkAt96k", 96000.0, 20, 0.5f,
                                   [] (Voice& v)
                                   {
                                       v.settings.cutoff = 20.0f; // below 12 Hz with the envelope
                                       v.settings.filterEnv = -1.0f;
                                       v.settings.keyTrack = 0.5f;
                                       v.settings.osc2Tune = -7.0f;
                                       v.settings.osc2Wave = 0;
                                       v.settings.hpf = 2000.0f;
                                   } },
                       ChainCase { "LadderBelowEightKilohertz", 4000.0, 72, 1.0f,
                                   [] (Voice& v)
                                   {
                                       v.settings.cutoff = 5000.0f;
                                       v.settings.resonance = 0.9f;
                                   } },
                       ChainCase { "SequencedWithGlide", 48000.0, 55, 0.9f,
                                   [] (Voice& v)
                                   {
                                       auto& s = v.settings;
                                       s.seqEnable = true;
                                       s.seqStepBeats = 0.125f;
                                       s.glide = 0.05f;
                                       for (int j = 0; j < 16; ++j)
                                           s.steps[j] = (j * 7) % 25 - 12;
                                       v.setCables ({ cable (ModSource::env, ModDestination::cutoff, 0.5f),
                                                      cable (ModSource::vco2, ModDestination::vca, 0.7f) });
                                   } }),
    CaseName());

//==============================================================================
// Reverb and output
//==============================================================================
struct ReverbCase
{
    const char* name;
    float size;
    double rate;
    // The expected tap lengths of lines A and B, in samples.
    int tapA, tapB;
};

class VoiceReverbTaps : public ::testing::TestWithParam<ReverbCase>
{
};

// A silent voice (its VCA closed) with a single 1 placed in one line at the
// index written last: it is first read tap - 1 calls later, and the other line
// echoes it one tap of its own after that.
TEST_P (VoiceReverbTaps, EchoesComeBackAfterEachLinesTapLength)
{
    // Each line is tested alone with the other empty, and no note is played, so only the reverb
    // reaches the output.
    const auto c = GetParam();
    for (int line : { 0, 1 })
    {
        auto v = preparedVoice (c.rate);
        v->settings.reverbSize = c.size;
        v->settings.reverbMix = 0.5f;
        v->settings.output = 0.0f;
        v->reverbBuffer[line][Voice::reverbLineLength - 1] = 1.0f;

        // The read at write position w takes index w - tap, which is 65535 on call tap - 1.
        const int first = (line == 0 ? c.tapA : c.tapB) - 1;
        const int echo = first + (line == 0 ? c.tapB : c.tapA);
        // Line A feeds line B with (size x 0.32 + 0.52), line B feeds A with (size x 0.34 + 0.55).
        const float feedback = line == 0 ? c.size * 0.32f + 0.52f : c.size * 0.34f + 0.55f;

        std::vector<std::pair<int, float>> heard;
        // Ten samples past the echo confirm that nothing else is heard.
        for (int i = 0; i <= echo + 10; ++i)
        {
            const float out = v->renderSample();
            // Without a note the VCA is closed, so the dry path stays exactly 0 and every output
            // comes from the taps.
            ASSERT_EQ (v->hpfOutput, 0.0f);
            if (out != 0.0f)
                heard.emplace_back (i, out);
        }

        // At 0 dB and mix 0.5 the output is the tap average halved: 1 x 0.5 x 0.5 = 0.25 for the
        // impulse and feedback x 0.25 for its echo.
        const std::vector<std::pair<int, float>> expected {
            { first, 1.0f * ((1.0f * 0.5f - 0.0f) * 0.5f + 0.0f) },
            { echo, 1.0f * ((feedback * 0.5f - 0.0f) * 0.5f + 0.0f) },
        };
        EXPECT_EQ (heard, expected) << c.name << " line " << line;
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, VoiceReverbTaps,
                          ::testing::Values (ReverbCase { "Smallest", 0.05f, 48000.0, 2305, 2822 },
                                             ReverbCase { "Default", 0.55f, 48000.0, 8355, 9672 },
                                             ReverbCase { "Largest", 0.98f, 48000.0, 13558, 15563 },
                                             ReverbCase { "DefaultAt96kSameSamples", 0.55f, 96000.0, 8355, 9672 }),
                          CaseName());

class VoiceDryOutput : public ::testing::TestWithParam<float>
{
};

// With the reverb filled, mix 0 must leave only the dry high-passed signal times the gain,
// exactly, whatever the lines hold.
TEST_P (VoiceDryOutput, MixZeroReturnsTheHighPassOutputTimesTheGain)
{
    const float db = GetParam();
    auto v = preparedVoice();
    v->settings.reverbMix = 0.5f; // fill the reverb first
    v->noteOn (60, 1.0f);
    render (*v, 12000);

    v->settings.reverbMix = 0.0f;
    v->settings.output = db;
    const float gain = tesk::math::pow (10.0f, db / 20.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float out = v->renderSample();
        // The gain is recomputed with tesk::math::pow so that == holds for each dB value.
        ASSERT_EQ (out, gain * v->hpfOutput) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Gains, VoiceDryOutput, ::testing::Values (-6.0f, 0.0f, 6.0f, -30.0f));

// -6 dB is 10^(-0.3), about 0.50119.
TEST (VoiceOutputGain, MinusSixDecibelsIsAboutHalf)
{
    auto v = preparedVoice();
    v->settings.reverbMix = 0.0f;
    v->noteOn (60, 1.0f);
    render (*v, 2000);
    int checked = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const float out = v->renderSample();
        // Ratios are taken only where the dry signal exceeds 0.05, so rounding near zero does not
        // distort them.
        if (std::fabs (v->hpfOutput) > 0.05f)
        {
            EXPECT_NEAR (out / v->hpfOutput, 0.5012f, 0.00005f);
            ++checked;
        }
    }
    EXPECT_GT (checked, 100);
}

// Two voices play and release the same note with mix 0.4, then one turns its mix to 0: the idle
// wet voice must keep a reverb tail while its VCA is closed, and the dry one must fall silent.
TEST (VoiceIdle, AnIdleVoiceOutputsOnlyTheReverbTail)
{
    auto wet = preparedVoice();
    auto dry = preparedVoice();
    for (auto* v : { wet.get(), dry.get() })
    {
        v->settings.reverbMix = 0.4f;
        v->settings.release = 0.005f;
        v->noteOn (60, 1.0f);
        render (*v, 9600);
        v->noteOff (60);
        ASSERT_TRUE (renderUntil (*v, EnvelopeStage::idle));
    }
    dry->settings.reverbMix = 0.0f;

    float wetPeak = 0.0f, dryPeak = 0.0f;
    for (int i = 0; i < 24000; ++i)
    {
        const float w = wet->renderSample();
        const float d = dry->renderSample();
        ASSERT_EQ (wet->envelope.level, 0.0f);
        ASSERT_EQ (wet->hpfPrevInput, 0.0f) << "the VCA is closed";
        // Only the second quarter-second is measured, after the dry high-pass has had time to die
        // away.
        if (i >= 12000)
        {
            wetPeak = std::max (wetPeak, std::fabs (w));
            dryPeak = std::max (dryPeak, std::fabs (d));
        }
    }
    EXPECT_GT (wetPeak, 1.0e-3f) << "the reverb tail carries on";
    EXPECT_LT (dryPeak, 1.0e-6f) << "the dry path has died away";
}

//==============================================================================
// The shared generator and drift
//==============================================================================
TEST (VoiceSharedRandomness, AllVoicesProduceTheSameNoiseSampleAndHoldAndDrift)
{
    // Three voices render side by side; the generator state, held value, drift phases and LFO
    // phase must match after every sample whatever each voice plays.
    std::vector<std::unique_ptr<Voice>> voices;
    for (int i = 0; i < 3; ++i)
        voices.push_back (preparedVoice());
    // One idle, one sounding, one sounding another note softly with glide.
    voices[1]->noteOn (60, 1.0f);
    voices[2]->settings.glide = 0.3f;
    voices[2]->noteOn (71, 0.3f);

    // Compares voices 1 and 2 with voice 0.
    auto inStep = [&]
    {
        for (size_t i = 1; i < voices.size(); ++i)
        {
            if (voices[i]->rngState != voices[0]->rngState || voices[i]->sampleHoldValue != voices[0]->sampleHoldValue
                || voices[i]->driftPhaseFast != voices[0]->driftPhaseFast
                || voices[i]->driftPhaseSlow != voices[0]->driftPhaseSlow
                || voices[i]->lfo.phase != voices[0]->lfo.phase)
                return false;
        }
        return true;
    };

    for (int i = 0; i < 20000; ++i)
    {
        for (auto& v : voices)
            v->renderSample();
        ASSERT_TRUE (inStep()) << "sample " << i;
    }
    EXPECT_NE (voices[0]->sampleHoldValue, 0.0f) << "the sample-and-hold has clocked";

    // A velocity cable into LFO RATE sets the LFOs apart, nothing else.
    for (auto& v : voices)
        v->setCables ({ cable (ModSource::velocity, ModDestination::lfoRate, 1.0f) });
    // Only voices 0 and 2 render: their rngState still agrees, while the velocity cable gives
    // voice 2, at velocity 0.3, a slower LFO than voice 0 at velocity 1.
    render (*voices[0], 100);
    render (*voices[2], 100);
    EXPECT_EQ (voices[0]->rngState, voices[2]->rngState);
    EXPECT_NE (voices[0]->lfo.phase, voices[2]->lfo.phase);
}

//==============================================================================
// Pitch and sanity of the rendered sound
//==============================================================================
struct PitchCase
{
    const char* name;
    int note;
    float osc1Semitones;
    float pitchBend;
    float cableDepth; // velocity into VCO 1 PITCH; 0: no cable
    double rate;
    double expectedHz;
};

class VoicePitch : public ::testing::TestWithParam<PitchCase>
{
};

// Everything except VCO 1 is muted or opened so the output is one triangle; its frequency is
// measured from interpolated rising zero crossings over one second, after 0.2 s of settling.
TEST_P (VoicePitch, RisingZeroCrossingsMatchTheNote)
{
    const auto c = GetParam();
    auto v = preparedVoice (c.rate);
    auto& s = v->settings;
    s.osc1Wave = 0; // the triangle: one rising zero crossing per cycle
    s.osc1Level = 1.0f;
    s.osc2Level = 0.0f;
    s.subLevel = 0.0f;
    s.drift = 0.0f;
    s.keyTrack = 0.0f;
    s.filterEnv = 0.0f;
    s.cutoff = 20000.0f;
    s.resonance = 0.0f;
    s.reverbMix = 0.0f;
    s.osc1Semitones = c.osc1Semitones;
    v->pitchBend = c.pitchBend;
    if (c.cableDepth != 0.0f)
        v->setCables ({ cable (ModSource::velocity, ModDestination::vco1Pitch, c.cableDepth) });
    v->noteOn (c.note, 1.0f);

    const int settle = static_cast<int> (c.rate * 0.2);
    const int length = static_cast<int> (c.rate);
    const auto out = render (*v, settle + length);

    double first = -1.0, last = -1.0;
    int crossings = 0;
    float peak = 0.0f;
    for (int i = settle; i < settle + length; ++i)
    {
        ASSERT_TRUE (std::isfinite (out[static_cast<size_t> (i)])) << c.name << " sample " << i;
        peak = std::max (peak, std::fabs (out[static_cast<size_t> (i)]));
        const float a = out[static_cast<size_t> (i - 1)];
        const float b = out[static_cast<size_t> (i)];
        if (a < 0.0f && b >= 0.0f)
        {
            // Linear interpolation between the two samples gives the crossing time in samples.
            const double t = (i - 1) + static_cast<double> (-a) / static_cast<double> (b - a);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    ASSERT_GT (crossings, 10) << c.name;
    // Crossings are one cycle apart, so crossings - 1 cycles lie between the first and the last;
    // at 440 Hz that is about 439 cycles over about 47890 samples.
    const double measured = (crossings - 1) / (last - first) * c.rate;
    // A 0.2 % tolerance is about 3.5 cents.
    EXPECT_NEAR (measured / c.expectedHz, 1.0, 0.002) << c.name << ": " << measured << " Hz";
    EXPECT_GT (peak, 0.05f) << c.name;
    EXPECT_LT (peak, 2.0f) << c.name;
}

// In HalfBendUp a bend of 0.5 is one semitone; in CableOctaveUp velocity 1 x depth 1 is one
// octave; in CableTritoneDown -0.5 is six semitones down, a factor of the square root of 2.
INSTANTIATE_TEST_SUITE_P (
    Notes, VoicePitch,
    ::testing::Values (PitchCase { "A4", 69, 0.0f, 0.0f, 0.0f, 48000.0, 440.0 },
                       PitchCase { "A3", 57, 0.0f, 0.0f, 0.0f, 48000.0, 220.0 },
                       PitchCase { "C4At44k1", 60, 0.0f, 0.0f, 0.0f, 44100.0, 261.6255653 },
                       PitchCase { "A1", 33, 0.0f, 0.0f, 0.0f, 48000.0, 55.0 },
                       PitchCase { "OctaveUp", 69, 12.0f, 0.0f, 0.0f, 48000.0, 880.0 },
                       PitchCase { "TwoOctavesDown", 69, -24.0f, 0.0f, 0.0f, 48000.0, 110.0 },
                       PitchCase { "HalfBendUp", 69, 0.0f, 0.5f, 0.0f, 48000.0, 440.0 * 1.0594630944 },
                       PitchCase { "FullBendDown", 69, 0.0f, -1.0f, 0.0f, 48000.0, 440.0 / 1.1224620483 },
                       PitchCase { "CableOctaveUp", 69, 0.0f, 0.0f, 1.0f, 48000.0, 880.0 },
                       PitchCase { "CableTritoneDown", 69, 0.0f, 0.0f, -0.5f, 48000.0, 440.0 / 1.4142135624 }),
    CaseName());

struct ExtremeCase
{
    const char* name;
    double rate;
    bool maxima;
    bool hugeCables;
};

class VoiceExtremes : public ::testing::TestWithParam<ExtremeCase>
{
};

// Extreme settings at both ends, with and without cables whose products overflow, run for 1.5 s
// with a noteOff halfway; the output must stay finite and below 20.
TEST_P (VoiceExtremes, NeverProducesNaNOrInfinity)
{
    const auto c = GetParam();
    auto v = preparedVoice (c.rate);
    auto& s = v->settings;
    if (c.maxima)
    {
        // Starts from default settings so that only the listed maxima differ.
        s = tesk::SynthSettings {};
        s.osc1Wave = 3;
        s.osc2Wave = 0;
        s.osc1Semitones = 12.0f;
        s.osc2Semitones = 24.0f;
        s.osc2Tune = 7.0f;
        s.pulseWidth1 = 0.95f;
        s.pulseWidth2 = 0.05f;
        s.drift = 1.0f;
        s.hardSync = true;
        s.osc1Level = s.osc2Level = s.subLevel = s.noiseLevel = s.mixerDrive = 1.0f;
        s.cutoff = 20000.0f;
        s.resonance = 1.05f;
        s.filterEnv = 1.0f;
        s.keyTrack = 1.0f;
        s.attack = 0.001f;
        s.decay = 0.005f;
        s.sustain = 1.0f;
        s.release = 0.005f;
        s.lfoRate = 500.0f;
        s.lfoShape = 1.0f;
        s.sampleHoldRate = 100.0f;
        s.hpf = 2000.0f;
        s.reverbMix = 0.7f;
        s.reverbSize = 0.98f;
        s.output = 6.0f;
        s.glide = 2.0f;
        s.seqEnable = true;
        s.seqStepBeats = 0.125f;
        for (int i = 0; i < 16; ++i)
            s.steps[i] = (i % 2 == 0) ? 24 : -24;
        v->pitchBend = 1.0f;
    }
    else
    {
        s.osc1Wave = 2;
        s.osc1Semitones = -24.0f;
        s.osc2Semitones = -24.0f;
        s.osc2Tune = -7.0f;
        s.cutoff = 20.0f;
        s.resonance = 0.0f;
        s.filterEnv = -1.0f;
        s.attack = 10.0f;
        s.decay = 10.0f;
        s.sustain = 0.0f;
        s.release = 15.0f;
        s.lfoRate = 0.02f;
        s.sampleHoldRate = 0.05f;
        s.attenuverter = -1.0f;
        s.hpf = 10.0f;
        s.reverbSize = 0.05f;
        s.output = -30.0f;
        v->pitchBend = -1.0f;
    }

    std::vector<Cable> cables;
    if (c.hugeCables)
    {
        // Every source into every input, in opposed pairs whose products can
        // overflow to +inf and -inf.
        for (int d = 0; d < 7; ++d)
        {
            // VCO 2 goes into each destination 0..6 in pairs of +3e38 and -3e38, then the LFO into
            // the cutoff: sixteen cables, exactly a full table.
            cables.push_back (cable (3, d, 3.0e38f));
            cables.push_back (cable (3, d, -3.0e38f));
        }
        cables.push_back (cable (0, 4, 3.0e38f));
        cables.push_back (cable (0, 4, -3.0e38f));
    }
    else
    {
        // Otherwise each destination d gets source d mod 5 at depth 4, the clamp limit, plus
        // velocity into the VCA at -4.
        for (int d = 0; d < 7; ++d)
            cables.push_back (cable (d % 5, d, 4.0f));
        cables.push_back (cable (4, 5, -4.0f));
    }
    v->setCables (cables);

    // Note 127 for the maxima, 0 for the minima.
    v->noteOn (c.maxima ? 127 : 0, 1.0f);
    float peak = 0.0f;
    const int samples = static_cast<int> (v->sampleRate * 1.5);
    for (int i = 0; i < samples; ++i)
    {
        if (i == samples / 2)
            v->noteOff (c.maxima ? 127 : 0);
        const float out = v->renderSample();
        ASSERT_TRUE (std::isfinite (out)) << c.name << " sample " << i;
        peak = std::max (peak, std::fabs (out));
    }
    // 20 is a loose bound; finiteness is the main check.
    EXPECT_LT (peak, 20.0f) << c.name;
    for (float stage : v->filter.stages)
        EXPECT_TRUE (std::isfinite (stage));
}

INSTANTIATE_TEST_SUITE_P (Settings, VoiceExtremes,
                          ::testing::Values (ExtremeCase { "Maxima", 48000.0, true, false },
                                             ExtremeCase { "MaximaAt8k", 8000.0, true, false },
                                             ExtremeCase { "MaximaAt192k", 192000.0, true, false },
                                             ExtremeCase { "Minima", 48000.0, false, false },
                                             ExtremeCase { "MaximaWithOverflowingCables", 48000.0, true, true },
                                             ExtremeCase { "MinimaWithOverflowingCables", 48000.0, false, true }),
                          CaseName());

//==============================================================================
// Cables
//==============================================================================
// Two voices side by side, one with extra cables: does the sound differ?
std::vector<float> renderPatch (const std::vector<Cable>& cables, int samples = 20000)
{
    // Renders note 48 at velocity 0.8 with VCO 1 on the pulse wave, so a PWM 1 cable changes the
    // sound.
    auto v = preparedVoice();
    v->settings.osc1Wave = 2; // pulse, so PWM 1 is audible
    v->setCables (cables);
    v->noteOn (48, 0.8f);
    return render (*v, samples);
}

struct RouteCase
{
    const char* name;
    int32_t source, destination;
    float depth;
    bool audible;
};

class VoiceCableRouting : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P (VoiceCableRouting, OnlyCablesThatCarrySomethingChangeTheSound)
{
    const auto c = GetParam();
    // The LFO is made audible through the cutoff in both patches.
    const Cable base = cable (ModSource::lfo, ModDestination::cutoff, 0.3f);
    // One rendering with the base cable alone, one with the tested cable added; audible routes
    // must differ somewhere, silent ones nowhere.
    const auto without = renderPatch ({ base });
    const auto with = renderPatch ({ base, cable (c.source, c.destination, c.depth) });

    for (float s : with)
        ASSERT_TRUE (std::isfinite (s)) << c.name;
    if (c.audible)
    {
        EXPECT_GE (firstDifference (with, without), 0) << c.name;
    }
    else
    {
        EXPECT_EQ (firstDifference (with, without), -1) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Routes, VoiceCableRouting,
    ::testing::Values (
        RouteCase { "LfoToVco1Pitch", 0, 0, 0.1f, true }, RouteCase { "EnvToVco2Pitch", 1, 1, 0.1f, true },
        RouteCase { "SampleHoldToPwm1", 2, 2, 0.5f, true }, RouteCase { "EnvToPwm1", 1, 2, 0.3f, true },
        RouteCase { "Vco2ToPwm2CarriesVco1", 3, 3, 0.5f, true }, RouteCase { "Vco2ToCutoff", 3, 4, 0.5f, true },
        RouteCase { "Vco2ToVca", 3, 5, 0.5f, true }, RouteCase { "SampleHoldToLfoRate", 2, 6, 1.0f, true },
        RouteCase { "VelocityToLfoRate", 4, 6, 1.0f, true },
        // The VCO 2 jack carries nothing into the pitch inputs, PWM 1 or LFO RATE.
        RouteCase { "Vco2ToVco1Pitch", 3, 0, 2.0f, false }, RouteCase { "Vco2ToVco2Pitch", 3, 1, 2.0f, false },
        RouteCase { "Vco2ToPwm1", 3, 2, 1.0f, false }, RouteCase { "Vco2ToLfoRate", 3, 6, 2.0f, false },
        // LFO RATE hears only the sample-and-hold and velocity.
        RouteCase { "LfoToLfoRate", 0, 6, 2.0f, false }, RouteCase { "EnvToLfoRate", 1, 6, 2.0f, false },
        // Jacks that do not exist.
        RouteCase { "Source7", 7, 4, 2.0f, false }, RouteCase { "SourceMinus1", -1, 5, 2.0f, false },
        RouteCase { "Destination9", 0, 9, 2.0f, false }, RouteCase { "Destination7", 4, 7, 2.0f, false },
        // Non-finite depths contribute nothing.
        RouteCase { "NaNDepth", 4, 5, nan, false }, RouteCase { "InfiniteDepth", 1, 4, inf, false },
        RouteCase { "MinusInfiniteDepth", 0, 0, -inf, false }),
    CaseName());

TEST (VoiceCables, OnlyTheFirstSixteenOfALongerListAreHeard)
{
    // Sixteen weak LFO cables fill the table; four velocity cables into the VCA follow at -2,
    // which at velocity 0.8 would give 1 - 1.6, clamped to 0, a silent voice.
    std::vector<Cable> list;
    for (int i = 0; i < 16; ++i)
        list.push_back (cable (ModSource::lfo, ModDestination::cutoff, 0.02f));
    for (int i = 0; i < 4; ++i) // would silence the voice if heard
        list.push_back (cable (ModSource::velocity, ModDestination::vca, -2.0f));
    const auto all = renderPatch (list, 6000);

    auto without18 = list;
    // Index 17 is the eighteenth entry, outside the first sixteen, so removing it must change
    // nothing.
    without18.erase (without18.begin() + 17);
    EXPECT_EQ (firstDifference (renderPatch (without18, 6000), all), -1) << "removing entry 18 changes nothing";

    auto without5 = list;
    // Removing index 4 moves index 16, the first VCA cable, into the sixteenth slot.
    without5.erase (without5.begin() + 4);
    const auto shifted = renderPatch (without5, 6000);
    EXPECT_TRUE (std::all_of (shifted.begin(), shifted.end(), [] (float s) { return s == 0.0f; }))
        << "removing entry 5 brings entry 17 (a closed VCA) into the first sixteen";
    // The full list must still sound, so the silence above comes only from the shifted cable.
    EXPECT_GT (rms (all, 1000), 0.01);
}

struct VcaCase
{
    float depth;  // velocity 1 into VCA
    float factor; // the resulting gain factor, clamped to 0..2
};

class VoiceVcaCable : public ::testing::TestWithParam<VcaCase>
{
};

TEST_P (VoiceVcaCable, ScalesTheLevelByOnePlusTheSum)
{
    // Scaling by a power of two is exact in float all the way to the output.
    const auto c = GetParam();
    auto plain = preparedVoice();
    auto patched = preparedVoice();
    // The plain voice has no cables, so its VCA factor is 1 and the patched output is the plain
    // one times the clamped factor.
    patched->setCables ({ cable (ModSource::velocity, ModDestination::vca, c.depth) });
    plain->noteOn (57, 1.0f);
    patched->noteOn (57, 1.0f);

    for (int i = 0; i < 12000; ++i)
    {
        const float a = plain->renderSample();
        const float b = patched->renderSample();
        ASSERT_EQ (b, c.factor * a) << "depth " << c.depth << " sample " << i;
    }
}

// Depth 3 gives 1 + 3 = 4, clamped to 2; -2.5 gives -1.5, clamped to 0.
INSTANTIATE_TEST_SUITE_P (Depths, VoiceVcaCable,
                          ::testing::Values (VcaCase { 1.0f, 2.0f }, VcaCase { 3.0f, 2.0f }, VcaCase { -0.5f, 0.5f },
                                             VcaCase { -1.0f, 0.0f }, VcaCase { -2.5f, 0.0f }));

TEST (VoiceCutoffCable, LowersAndRaisesTheCutoffAudibly)
{
    auto renderWith = [] (float depth)
    {
        // Envelope, key tracking and reverb are off, so the cable is the only thing that moves the
        // cutoff.
        auto v = preparedVoice();
        v->settings.filterEnv = 0.0f;
        v->settings.keyTrack = 0.0f;
        v->settings.reverbMix = 0.0f;
        if (depth != 0.0f)
            v->setCables ({ cable (ModSource::velocity, ModDestination::cutoff, depth) });
        v->noteOn (48, 1.0f);
        return render (*v, 24000);
    };

    // Five octaves per unit: brighter with every step up.
    double previous = 0.0;
    for (float depth : { -1.0f, -0.5f, 0.0f, 0.3f, 0.6f })
    {
        // Brightness is measured after the first 4800 samples, a tenth of a second.
        const double b = brightness (renderWith (depth), 4800);
        // Each depth must be at least 1.3 times brighter than the one before it.
        EXPECT_GT (b, previous * 1.3) << "depth " << depth;
        previous = b;
    }
    // Closed down to 56 Hz, below the 131 Hz note, the level drops.
    EXPECT_LT (rms (renderWith (-1.0f), 4800), 0.5 * rms (renderWith (0.0f), 4800));
}

struct LfoRateCase
{
    float lfoRate;
    float depth; // velocity 1 into LFO RATE; 0: no cable
    float expectedRate;
};

class VoiceLfoRateCable : public ::testing::TestWithParam<LfoRateCase>
{
};

// One sample's phase step must equal the modulated rate over 48000: the set rate x 2^(2 x sum),
// clamped to 0.02..500 Hz.
TEST_P (VoiceLfoRateCable, MultipliesTheRateByFourPerUnitWithinLimits)
{
    const auto c = GetParam();
    auto v = preparedVoice();
    v->settings.lfoRate = c.lfoRate;
    if (c.depth != 0.0f)
        v->setCables ({ cable (ModSource::velocity, ModDestination::lfoRate, c.depth) });

    const float phase = v->lfo.phase;
    v->renderSample();
    EXPECT_EQ (v->lfo.phase, phase + c.expectedRate / 48000.0f) << c.lfoRate << " Hz, depth " << c.depth;
}

// 300 x 4 = 1200 is clamped to 500; 0.05 / 16 = 0.003125 is raised to 0.02; depth 10 is clamped to
// 4 first, so 1 x 2^8 = 256 and 100 / 2^8 = 0.390625.
INSTANTIATE_TEST_SUITE_P (Rates, VoiceLfoRateCable,
                          ::testing::Values (LfoRateCase { 3.5f, 0.0f, 3.5f }, LfoRateCase { 3.5f, 1.0f, 14.0f },
                                             LfoRateCase { 3.5f, -1.0f, 0.875f }, LfoRateCase { 3.5f, 0.5f, 7.0f },
                                             LfoRateCase { 300.0f, 1.0f, 500.0f }, LfoRateCase { 0.05f, -2.0f, 0.02f },
                                             LfoRateCase { 1.0f, 10.0f, 256.0f }, // the sum is clamped to 4 first
                                             LfoRateCase { 100.0f, -10.0f, 0.390625f }));

} // namespace
