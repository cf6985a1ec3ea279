// The output stage and the sound as a whole: the mix of the eight voices
// through tanh(0.42 x sum) on every channel, a note's pitch and level, the
// return to silence, and clean numbers at every rate and block size.

#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using tesk::Cable;
using tesk::EnvelopeStage;
using tesk::ModDestination;
using tesk::ModSource;
using tesk::PluginProcessor;
using tesk::SynthSettings;
using tesk::Voice;
using testsupport::Bytes;
using testsupport::bytesOf;
using testsupport::cable;
using testsupport::preparedVoice;

// Each parameter is reset to its own default and the cable list is emptied, so every test starts
// from the default sound with no modulation, whatever state the constructor left behind.
std::unique_ptr<PluginProcessor> makeProcessor()
{
    auto p = std::make_unique<PluginProcessor>();
    for (auto* parameter : p->getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    p->setCables ({});
    return p;
}

// Takes the value in the parameter's own units and converts it to the normalised 0..1 range before
// setting it. An unknown id makes the ASSERT return from this helper only, with the id in the
// message; the caller carries on.
void setPlain (PluginProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

//==============================================================================
// Eight voices driven by hand exactly as the processor is documented to drive
// them, summed in slot order and passed through tanhf(0.42 * sum).
struct ReferenceMix
{
    // Eight slots, each built by preparedVoice for the same rate as the processor under test.
    std::array<std::unique_ptr<Voice>, 8> voices;

    explicit ReferenceMix (double rate)
    {
        for (auto& v : voices)
            v = preparedVoice (rate);
    }

    // Called once per scripted block, after processBlock, so all eight voices take the same
    // settings snapshot and cable list before that block's samples are rendered.
    void startBlock (const SynthSettings& settings, const std::vector<Cable>& cables)
    {
        for (auto& v : voices)
        {
            v->settings = settings;
            v->setCables (cables);
        }
    }

    // Slots are summed in the fixed order 0..7; the test compares samples with exact equality, and
    // float addition in another order could change the last bit.
    float renderSample()
    {
        float sum = 0.0f;
        for (auto& v : voices)
            sum += v->renderSample();
        return tesk::math::tanh (0.42f * sum);
    }
};

// position is the sample offset within the block. bytes go into the processor's MidiBuffer, while
// apply makes the matching change on the reference at that same offset.
struct ScriptedEvent
{
    int position;
    Bytes bytes;
    std::function<void (ReferenceMix&)> apply;
};

struct ScriptedBlock
{
    // -1 stands for the channel count the test is parameterised with; 0 is taken literally.
    int numSamples;
    int numChannels; // of the processor's buffer; 0 renders into no channel
    std::vector<ScriptedEvent> events;
};

// Parses the bytes back into a MidiMessage so the reference uses JUCE's conversion of exactly
// those bytes; velocity 100 gives 100/127 ≈ 0.787.
float velocityOf (const Bytes& noteOnBytes)
{
    return juce::MidiMessage (noteOnBytes.data(), static_cast<int> (noteOnBytes.size())).getFloatVelocity();
}

// The script covers note-ons on two channels, a pitch wheel, a note-off, a block with no channels,
// slot choice while a voice is releasing, all-notes-off together with a note-on at the same
// sample, and a long tail.
std::vector<ScriptedBlock> referenceScript()
{
    const auto on60 = bytesOf (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    const auto on67 = bytesOf (juce::MidiMessage::noteOn (2, 67, (juce::uint8)127));
    const auto on72 = bytesOf (juce::MidiMessage::noteOn (1, 72, (juce::uint8)64));
    const auto on48 = bytesOf (juce::MidiMessage::noteOn (1, 48, (juce::uint8)90));
    // Maps the 14-bit wheel value to -1..1 around the centre 8192: (12000 - 8192) / 8192 = 3808 /
    // 8192 ≈ 0.465.
    const float bend = (12000.0f - 8192.0f) * (1.0f / 8192.0f);

    std::vector<ScriptedBlock> script;
    // Note 60 enters slot 0 at sample 10, and note 67 on channel 2 enters slot 1 at sample 30; the
    // reference expects the channel to make no difference to the slot chosen.
    script.push_back ({ 64,
                        -1,
                        { { 10, on60, [=] (ReferenceMix& r) { r.voices[0]->noteOn (60, velocityOf (on60)); } },
                          { 30, on67, [=] (ReferenceMix& r) { r.voices[1]->noteOn (67, velocityOf (on67)); } } } });
    script.push_back ({ 64,
                        -1,
                        { { 5, bytesOf (juce::MidiMessage::pitchWheel (1, 12000)),
                            [=] (ReferenceMix& r)
                            {
                                // The bend is set on all eight voices, idle ones included, so a
                                // note started later begins already bent.
                                for (auto& v : r.voices)
                                    v->pitchBend = bend;
                            } } } });
    script.push_back ({ 64, -1, { { 20, bytesOf (juce::MidiMessage::noteOff (1, 60)), [] (ReferenceMix& r) {
                                       // Only slot 0 is released; slot 1 keeps sounding.
                                       r.voices[0]->noteOff (60);
                                   } } } });
    // A buffer without channels still advances every voice.
    script.push_back ({ 64, 0, {} });
    // Slot 0 is still releasing: the first idle slot is 2.
    script.push_back (
        { 64, -1, { { 0, on72, [=] (ReferenceMix& r) { r.voices[2]->noteOn (72, velocityOf (on72)); } } } });
    // Four blocks of 100 samples: a size that is neither 64 nor the 128 passed to prepareToPlay,
    // so block boundaries fall at unaligned positions.
    for (int i = 0; i < 4; ++i)
        script.push_back ({ 100, -1, {} });
    script.push_back ({ 64,
                        -1,
                        { { 7, bytesOf (juce::MidiMessage::allNotesOff (3)),
                            [] (ReferenceMix& r)
                            {
                                // All-notes-off reaches every voice whatever its channel. The
                                // reference clears both gates and forces the envelope into release
                                // directly, rather than calling noteOff for each note.
                                for (auto& v : r.voices)
                                {
                                    v->gate = false;
                                    v->stepGate = false;
                                    v->envelope.stage = EnvelopeStage::release;
                                }
                            } },
                          // Same position: nothing is idle, the smallest age (never used slot 3) wins.
                          { 7, on48, [=] (ReferenceMix& r) { r.voices[3]->noteOn (48, velocityOf (on48)); } } } });
    // Forty blocks of 128 samples (5120 samples, about 0.107 s at 48 kHz) carry the release and
    // the tail into the comparison.
    for (int i = 0; i < 40; ++i)
        script.push_back ({ 128, -1, {} });
    return script;
}

class OutputStageTest : public ::testing::TestWithParam<int>
{
};

// The processor's output equals the hand-driven reference sample for sample,
// on one channel or on two.
TEST_P (OutputStageTest, EqualsTheSumOfEightVoicesThroughTanh)
{
    const int numChannels = GetParam();
    constexpr double rate = 48000.0;
    // Three cables put the LFO, velocity and envelope modulation paths into the sample-exact
    // comparison.
    const std::vector<Cable> cables { cable (ModSource::lfo, ModDestination::cutoff, 0.3f),
                                      cable (ModSource::velocity, ModDestination::vca, 0.5f),
                                      cable (ModSource::env, ModDestination::pwm1, 0.2f) };

    auto processor = makeProcessor();
    processor->setCables (cables);
    // The mono layout must be set before prepareToPlay; ASSERT_TRUE ends the test if the processor
    // rejects it.
    if (numChannels == 1)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (processor->setBusesLayout (layout));
    }
    processor->prepareToPlay (rate, 128);

    ReferenceMix reference (rate);
    // The snapshot itself is checked elsewhere; here it only feeds the reference.
    const SynthSettings settings = processor->readSettings();

    std::vector<float> produced;
    std::vector<float> expected;
    for (const auto& block : referenceScript())
    {
        const int channels = block.numChannels < 0 ? numChannels : block.numChannels;
        juce::AudioBuffer<float> buffer (channels, block.numSamples);
        // The buffer is pre-filled with 3.0, a value tanh can never reach. Any sample the
        // processor leaves unwritten, or adds to instead of replacing, therefore shows up as a
        // mismatch.
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 3.0f, block.numSamples);

        juce::MidiBuffer midi;
        for (const auto& e : block.events)
            midi.addEvent (e.bytes.data(), static_cast<int> (e.bytes.size()), e.position);
        processor->processBlock (buffer, midi);

        reference.startBlock (settings, cables);
        std::vector<float> blockExpected;
        {
            // Flush-to-zero is on while the reference renders, so its tiny values in decaying
            // tails are flushed as well rather than kept as subnormals, which would otherwise
            // break exact equality.
            const juce::ScopedNoDenormals noDenormals;
            // Samples are rendered up to each event's position before the event is applied, so the
            // event affects that sample onward. For on60 at 10, samples 0..9 are rendered first
            // and sample 10 already contains the note.
            int position = 0;
            for (const auto& e : block.events)
            {
                for (; position < e.position; ++position)
                    blockExpected.push_back (reference.renderSample());
                e.apply (reference);
            }
            for (; position < block.numSamples; ++position)
                blockExpected.push_back (reference.renderSample());
        }

        // A block with no channels has nothing to compare, but the reference has still rendered it
        // above, so both sides advance by 64 samples.
        if (channels == 0)
            continue;

        // Every extra channel must be an exact copy of channel 0; only channel 0 is then compared
        // with the reference.
        for (int ch = 1; ch < channels; ++ch)
            for (int i = 0; i < block.numSamples; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), buffer.getSample (0, i)) << "channel " << ch << " sample " << i;

        produced.insert (produced.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block.numSamples);
        expected.insert (expected.end(), blockExpected.begin(), blockExpected.end());
    }

    ASSERT_EQ (produced.size(), expected.size());
    int mismatches = 0;
    // Reporting stops after five mismatches, which keeps the output short once the two sides
    // diverge.
    for (std::size_t i = 0; i < produced.size() && mismatches < 5; ++i)
        if (produced[i] != expected[i])
        {
            ADD_FAILURE() << "sample " << i << ": " << produced[i] << " instead of " << expected[i];
            ++mismatches;
        }

    const float peak = std::accumulate (produced.begin(), produced.end(), 0.0f,
                                        [] (float m, float x) { return std::max (m, std::abs (x)); });
    // Without this bound, a processor that stayed silent and a reference that stayed silent would
    // still match.
    EXPECT_GT (peak, 0.05f); // the script is actually heard
    // Confirms the slot choice described in the script: the note-on after all-notes-off went to
    // slot 3.
    EXPECT_EQ (processor->voices[3].note, 48);
}

INSTANTIATE_TEST_SUITE_P (Channels, OutputStageTest, ::testing::Values (1, 2),
                          [] (const auto& info)
                          { return info.param == 1 ? std::string ("Mono") : std::string ("Stereo"); });

//==============================================================================
// Rendering helpers for the listening tests.
std::vector<float> render (PluginProcessor& p, int numSamples, std::vector<std::pair<Bytes, int>> events = {},
                           int blockSize = 256)
{
    std::vector<float> out;
    out.reserve (static_cast<std::size_t> (numSamples));
    // Splits the run into blocks of blockSize, with a shorter last block; 24000 samples at 256
    // give 93 full blocks and one of 192. Each event, given in absolute samples, goes only into
    // the block containing it, shifted to a block-relative offset, and only channel 0 is kept.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min (blockSize, numSamples - start);
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        for (const auto& [bytes, time] : events)
            if (time >= start && time < start + n)
                midi.addEvent (bytes.data(), static_cast<int> (bytes.size()), time - start);
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return out;
}

// Root mean square over [from, to), accumulated in double; callers pass to > from.
double rms (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (to - from));
}

// Largest absolute value in [from, to); an empty range returns 0.
float peak (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    float m = 0.0f;
    for (std::size_t i = from; i < to; ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

// Fundamental by normalised autocorrelation: the first strong peak.
double estimateFrequency (const std::vector<float>& x, std::size_t from, std::size_t length, double rate)
{
    // The lags span periods from 2000 Hz down to 50 Hz; at 48 kHz that is 24 to 960 samples. r
    // gets maxLag + 2 entries so r[l + 1] exists for l = maxLag, which means x must hold from +
    // length + maxLag + 1 samples.
    const int minLag = static_cast<int> (rate / 2000.0);
    const int maxLag = static_cast<int> (rate / 50.0);
    std::vector<double> r (static_cast<std::size_t> (maxLag + 2), 0.0);
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (std::size_t i = from; i < from + length; ++i)
        {
            const double a = x[i];
            const double b = x[i + static_cast<std::size_t> (lag)];
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        // Normalised correlation lies in -1..1; the 1e-30 turns a silent window into 0 instead of
        // a division by zero.
        r[static_cast<std::size_t> (lag)] = xy / std::sqrt (xx * yy + 1.0e-30);
    }

    // The first local maximum reaching 90 % of the best correlation wins. A periodic signal
    // correlates almost as well at two or three periods, so taking the global maximum could return
    // a lower octave.
    const double best = *std::max_element (r.begin() + minLag, r.end());
    // The loop starts one past minLag so that r[l - 1] is a computed value.
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
    {
        const auto l = static_cast<std::size_t> (lag);
        if (r[l] >= 0.9 * best && r[l] >= r[l - 1] && r[l] >= r[l + 1])
        {
            // A parabola through three neighbours refines the peak to a fraction of a sample. For
            // r = 0.9, 1.0, 0.95 the denominator is -0.15 and the shift is 0.5 × (-0.05) / (-0.15)
            // ≈ 0.167.
            const double denominator = r[l - 1] - 2.0 * r[l] + r[l + 1];
            const double shift = denominator != 0.0 ? 0.5 * (r[l - 1] - r[l + 1]) / denominator : 0.0;
            return rate / (lag + shift);
        }
    }
    // With no qualifying peak, 0 is returned, which fails any comparison against a positive
    // frequency.
    return 0.0;
}

// One plain sawtooth: no second oscillator, sub, drift, envelope on the
// filter or reverb, so the period is the note's.
std::unique_ptr<PluginProcessor> makePlainSaw (double rate)
{
    // Oscillator 1's waveform is not set, so its default stands; everything is set before
    // prepareToPlay.
    auto p = makeProcessor();
    setPlain (*p, "osc2Level", 0.0f);
    setPlain (*p, "subLevel", 0.0f);
    setPlain (*p, "drift", 0.0f);
    setPlain (*p, "filterEnv", 0.0f);
    setPlain (*p, "reverbMix", 0.0f);
    p->prepareToPlay (rate, 256);
    return p;
}

Bytes noteOn (int note, int velocity = 127)
{
    return bytesOf (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)));
}

struct PitchCase
{
    // wheel is the 14-bit pitch-wheel value 0..16383, with 8192 meaning no bend.
    int note;
    int wheel;
    double rate;
};

class PitchTest : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P (PitchTest, NoteSoundsAtItsFrequency)
{
    const auto& c = GetParam();
    auto p = makePlainSaw (c.rate);
    const auto out = render (*p, static_cast<int> (c.rate * 0.4),
                             { { bytesOf (juce::MidiMessage::pitchWheel (1, c.wheel)), 0 }, { noteOn (c.note), 0 } });

    // Assumes a ±2 semitone bend range: 16383 gives 2 × 8191 / 8192 ≈ 1.9998 semitones and 0 gives
    // -2. Note 69 with no bend expects 440 Hz.
    const double bendSemitones = 2.0 * (c.wheel - 8192) / 8192.0;
    const double expected = 440.0 * std::pow (2.0, (c.note + bendSemitones - 69.0) / 12.0);
    // The measurement skips 0.15 s of onset and uses a 0.1 s window. With maxLag worth 0.02 s at
    // every rate, the window ends well inside the 0.4 s rendered.
    const auto from = static_cast<std::size_t> (c.rate * 0.15);
    const double measured = estimateFrequency (out, from, static_cast<std::size_t> (c.rate * 0.1), c.rate);
    // A tolerance of 0.3 % of the frequency is about 5.2 cents.
    EXPECT_NEAR (measured, expected, expected * 0.003) << "note " << c.note << " wheel " << c.wheel;
}

// Covers A at 110, 220, 440 and 880 Hz at 48 kHz, A440 at 44.1 kHz, note 64 at 96 kHz, and both
// wheel extremes.
INSTANTIATE_TEST_SUITE_P (Notes, PitchTest,
                          ::testing::Values (PitchCase { 45, 8192, 48000.0 }, PitchCase { 57, 8192, 48000.0 },
                                             PitchCase { 69, 8192, 48000.0 }, PitchCase { 81, 8192, 48000.0 },
                                             PitchCase { 69, 8192, 44100.0 }, PitchCase { 64, 8192, 96000.0 },
                                             PitchCase { 69, 16383, 48000.0 }, PitchCase { 69, 0, 48000.0 }),
                          [] (const auto& info)
                          {
                              // Yields names such as Note69Wheel16383At48000.
                              return "Note" + std::to_string (info.param.note) + "Wheel"
                                     + std::to_string (info.param.wheel) + "At"
                                     + std::to_string (static_cast<int> (info.param.rate));
                          });

TEST (OutputLevel, VelocityAndOutputGainScaleTheNote)
{
    constexpr double rate = 48000.0;
    const auto from = static_cast<std::size_t> (rate * 0.3);
    const auto to = static_cast<std::size_t> (rate * 0.5);

    // Each call builds its own processor, so the three measurements share no state. The RMS is
    // taken between 0.3 s and 0.5 s, after the onset.
    const auto levelOf = [&] (float outputDb, int velocity)
    {
        auto p = makePlainSaw (rate);
        setPlain (*p, "output", outputDb);
        const auto out = render (*p, static_cast<int> (to), { { noteOn (57, velocity), 0 } });
        return rms (out, from, to);
    };

    const double full = levelOf (-18.0f, 127);
    const double half = levelOf (-18.0f, 64);
    const double louder = levelOf (-12.0f, 127);

    // Quiet enough for tanh to be nearly linear.
    EXPECT_GT (full, 0.005);
    EXPECT_LT (full, 0.1);
    // Velocity 64 against 127 should scale the level linearly, giving 127 / 64 ≈ 1.98; 6 dB more
    // output gain should give 10^(6/20) ≈ 1.995. Both ratios allow an absolute tolerance of 0.04.
    EXPECT_NEAR (full / half, 127.0 / 64.0, 0.04);
    EXPECT_NEAR (louder / full, std::pow (10.0, 6.0 / 20.0), 0.04);
}

TEST (OutputLevel, DefaultSoundIsClearlyAudibleAndBelowFullScale)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 256);
    const auto out = render (*p, 24000, { { noteOn (60, 100), 0 } });
    // The RMS covers the second quarter-second of the held note; the peak covers the whole half
    // second.
    EXPECT_GT (rms (out, 12000, 24000), 0.03);
    EXPECT_LT (peak (out, 0, out.size()), 1.0f);
}

TEST (OutputLevel, SilenceReturnsAfterReleaseAndReverb)
{
    constexpr double rate = 48000.0;
    auto p = makeProcessor();
    // The release is 0.05 s in plain units; the note is held for 0.3 s, or 14400 samples.
    setPlain (*p, "release", 0.05f);
    p->prepareToPlay (rate, 256);

    const int held = static_cast<int> (rate * 0.3);
    const auto out = render (*p, static_cast<int> (rate * 5.0),
                             { { noteOn (60, 127), 0 }, { bytesOf (juce::MidiMessage::noteOff (1, 60)), held } });

    // The note must be heard while held, measured from 0.1 s so the attack is past.
    EXPECT_GT (peak (out, static_cast<std::size_t> (rate * 0.1), static_cast<std::size_t> (held)), 0.05f);
    // The reverb rings on after the release ...
    EXPECT_GT (peak (out, static_cast<std::size_t> (held + rate * 0.5), static_cast<std::size_t> (held + rate * 0.7)),
               1.0e-4f);
    // ... and within the reported tail the output has fallen below -80 dB.
    const auto tailEnd = static_cast<std::size_t> (held + rate * p->getTailLengthSeconds());
    // The window runs from the end of the reported tail to the end of the 5 s render.
    EXPECT_LT (peak (out, tailEnd, out.size()), 1.0e-4f);
    // Every envelope must also have returned to idle, not just gone quiet.
    for (const auto& slot : p->voices)
        EXPECT_EQ (slot.voice.envelope.stage, EnvelopeStage::idle);
}

//==============================================================================
// Clean numbers everywhere: no NaN, no infinity, no subnormal, never beyond
// full scale, whatever the rate, the block size and the settings.
bool isClean (float x)
{
    // Zero passes the check, since fpclassify reports it as FP_ZERO rather than FP_SUBNORMAL.
    return std::isfinite (x) && std::fpclassify (x) != FP_SUBNORMAL && std::abs (x) <= 1.0f;
}

::testing::AssertionResult allClean (const juce::AudioBuffer<float>& buffer, long long blockStart)
{
    // Stops at the first failing sample and reports its absolute index, blockStart plus the offset
    // within the block.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! isClean (buffer.getSample (ch, i)))
                return ::testing::AssertionFailure()
                       << "sample " << blockStart + i << " channel " << ch << " is " << buffer.getSample (ch, i);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult voicesClean (const PluginProcessor& p)
{
    // Scans each voice's envelope level, pitch, filter stages, oscillator and LFO phases and every
    // reverb line for NaN, infinity or subnormals. Unlike isClean, it places no bound on
    // magnitude.
    for (std::size_t v = 0; v < p.voices.size(); ++v)
    {
        const auto& voice = p.voices[v].voice;
        std::vector<float> values { voice.envelope.level, voice.pitch,      voice.hpfOutput, voice.hpfPrevInput,
                                    voice.osc1.phase,     voice.osc2.phase, voice.lfo.phase };
        for (float s : voice.filter.stages)
            values.push_back (s);
        for (float x : values)
            if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL)
                return ::testing::AssertionFailure() << "voice " << v << " holds " << x;
        for (const auto& line : voice.reverbBuffer)
            for (float x : line)
                if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL)
                    return ::testing::AssertionFailure() << "reverb of voice " << v << " holds " << x;
    }
    return ::testing::AssertionSuccess();
}

// Cable i uses source i mod numModSources and destination i mod numModDestinations, with depths
// alternating 4 and -3 times sign. So cable 0 runs from source 0 to destination 0 at 4 × sign, and
// cable 1 from source 1 to destination 1 at -3 × sign.
std::vector<Cable> sixteenDeepCables (float sign)
{
    std::vector<Cable> list;
    for (int i = 0; i < 16; ++i)
        list.push_back (cable (static_cast<ModSource> (i % tesk::numModSources),
                               static_cast<ModDestination> (i % tesk::numModDestinations),
                               sign * (i % 2 == 0 ? 4.0f : -3.0f)));
    return list;
}

// Notes at both ends of the keyboard and velocity, more notes than voices,
// the wheel at both ends, a release of all voices and note-offs.
std::vector<std::pair<Bytes, int>> stressEvents()
{
    // Times are absolute sample positions.
    std::vector<std::pair<Bytes, int>> e;
    // Opens with the lowest and highest notes at the highest and lowest velocities.
    e.push_back ({ noteOn (0, 127), 0 });
    e.push_back ({ noteOn (127, 1), 0 });
    e.push_back ({ noteOn (60, 100), 3 });
    e.push_back ({ noteOn (64, 100), 3 });
    e.push_back ({ bytesOf (juce::MidiMessage::pitchWheel (1, 0)), 1000 });
    // Six notes, 24 to 84 an octave apart, bring the count to ten, more than the eight voices.
    for (int i = 0; i < 6; ++i)
        e.push_back ({ noteOn (24 + 12 * i, 127), 2000 + i });
    e.push_back ({ bytesOf (juce::MidiMessage::pitchWheel (1, 16383)), 4000 });
    // All-sound-off and a new note arrive at the same sample.
    e.push_back ({ bytesOf (juce::MidiMessage::allSoundOff (1)), 6000 });
    e.push_back ({ noteOn (100, 127), 6000 });
    e.push_back ({ noteOn (20, 127), 6100 });
    e.push_back ({ bytesOf (juce::MidiMessage::noteOff (1, 100)), 9000 });
    e.push_back ({ noteOn (127, 127), 9500 });
    // The wheel returns to centre after sitting at both extremes.
    e.push_back ({ bytesOf (juce::MidiMessage::pitchWheel (1, 8192)), 12000 });
    e.push_back ({ bytesOf (juce::MidiMessage::noteOff (1, 20)), 14000 });
    return e;
}

// Runs the stress events over `totalSamples` in blocks of `blockSize`, then
// one block larger than the prepared size; every block must be clean.
void runStress (PluginProcessor& p, double rate, int blockSize, int totalSamples)
{
    // The final block of 4096 samples is larger than any block size passed to prepareToPlay here.
    p.prepareToPlay (rate, blockSize);
    const auto events = stressEvents();

    long long start = 0;
    // Event times are shifted to the block's own offset. start advances only after the check, so a
    // failure message carries the block's first sample.
    const auto runBlock = [&] (int n)
    {
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        for (const auto& [bytes, time] : events)
            if (time >= start && time < start + n)
                midi.addEvent (bytes.data(), static_cast<int> (bytes.size()), static_cast<int> (time - start));
        p.processBlock (buffer, midi);
        const auto clean = allClean (buffer, start);
        start += n;
        return clean;
    };

    // A failing ASSERT returns from runStress only; callers check HasFatalFailure to stop early.
    while (start < totalSamples)
        ASSERT_TRUE (runBlock (static_cast<int> (std::min<long long> (blockSize, totalSamples - start))));
    ASSERT_TRUE (runBlock (std::max (4096, 4 * blockSize)));
    // Voice state is checked once, after the last block.
    EXPECT_TRUE (voicesClean (p));
}

enum class Extremes
{
    allMaximum,
    allMinimum,
    hotPatch
};

void applyExtremes (PluginProcessor& p, Extremes which)
{
    // allMaximum and allMinimum set every normalised value to 1 or 0, so choice parameters land on
    // their first or last option. allMinimum's cables carry depths of the opposite sign.
    switch (which)
    {
        case Extremes::allMaximum:
            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost (1.0f);
            p.setCables (sixteenDeepCables (1.0f));
            break;
        case Extremes::allMinimum:
            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost (0.0f);
            p.setCables (sixteenDeepCables (-1.0f));
            break;
        case Extremes::hotPatch:
            setPlain (p, "resonance", 1.05f);
            setPlain (p, "mixerDrive", 1.0f);
            setPlain (p, "noiseLevel", 1.0f);
            setPlain (p, "cutoff", 20000.0f);
            setPlain (p, "output", 6.0f);
            setPlain (p, "reverbMix", 0.7f);
            setPlain (p, "reverbSize", 0.98f);
            setPlain (p, "attack", 0.001f);
            setPlain (p, "release", 15.0f);
            setPlain (p, "hpf", 10.0f);
            setPlain (p, "hardSync", 1.0f);
            setPlain (p, "osc1Wave", 3.0f);
            setPlain (p, "pulseWidth1", 0.05f);
            setPlain (p, "glide", 0.05f);
            setPlain (p, "seqEnable", 1.0f);
            setPlain (p, "seqRate", 0.0f);
            setPlain (p, "seqGate", 0.1f);
            // Steps alternate between +24 for even n and -24 for odd n.
            for (int n = 1; n <= 16; ++n)
                setPlain (p, ("step" + std::to_string (n)).c_str(), n % 2 == 0 ? 24.0f : -24.0f);
            p.setCables (sixteenDeepCables (1.0f));
            break;
    }
}

struct StressCase
{
    double rate;
    int blockSize;
};

class RateAndBlockSizeTest : public ::testing::TestWithParam<StressCase>
{
protected:
    // Each case starts from a fresh processor with the chosen extremes and a FixedTempo of 999.0
    // as its play head. setPlayHead keeps only the pointer, so it is detached before tempo goes
    // out of scope.
    void runWith (Extremes which)
    {
        const auto& c = GetParam();
        auto p = makeProcessor();
        applyExtremes (*p, which);
        testsupport::FixedTempo tempo (999.0);
        p->setPlayHead (&tempo);
        runStress (*p, c.rate, c.blockSize, 16000);
        p->setPlayHead (nullptr);
    }
};

TEST_P (RateAndBlockSizeTest, DefaultSoundStaysClean)
{
    // The default sound runs without a play head.
    auto p = makeProcessor();
    runStress (*p, GetParam().rate, GetParam().blockSize, 16000);
}

TEST_P (RateAndBlockSizeTest, EveryParameterAtMaximumStaysClean)
{
    runWith (Extremes::allMaximum);
}
TEST_P (RateAndBlockSizeTest, EveryParameterAtMinimumStaysClean)
{
    runWith (Extremes::allMinimum);
}
TEST_P (RateAndBlockSizeTest, HotPatchStaysClean)
{
    runWith (Extremes::hotPatch);
}

// 3 rates × 6 block sizes gives 18 cases, including single-sample and odd sizes and 500, which is
// not a power of two.
std::vector<StressCase> stressCases()
{
    std::vector<StressCase> cases;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int blockSize : { 1, 7, 64, 500, 512, 1024 })
            cases.push_back ({ rate, blockSize });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Table, RateAndBlockSizeTest, ::testing::ValuesIn (stressCases()),
                          [] (const auto& info)
                          {
                              // Yields names such as Rate44100Block7.
                              return "Rate" + std::to_string (static_cast<int> (info.param.rate)) + "Block"
                                     + std::to_string (info.param.blockSize);
                          });

// Every factory program, as it is and pushed to its extremes.
TEST (FactoryProgramsOutput, EveryProgramStaysCleanAsItIsAndPushed)
{
    // The program count is read from a throwaway processor.
    const int numPrograms = std::make_unique<PluginProcessor>()->getNumPrograms();
    ASSERT_GT (numPrograms, 0);
    for (int program = 0; program < numPrograms; ++program)
    {
        // Each program runs twice, as loaded and pushed, each time on a fresh processor.
        for (bool pushed : { false, true })
        {
            SCOPED_TRACE ("program " + std::to_string (program) + (pushed ? " pushed" : ""));
            auto p = std::make_unique<PluginProcessor>();
            p->loadProgram (program);
            if (pushed)
            {
                setPlain (*p, "resonance", 1.05f);
                setPlain (*p, "mixerDrive", 1.0f);
                setPlain (*p, "noiseLevel", 1.0f);
                // The program's own cables are kept and topped up to sixteen from the filler,
                // starting at its first entry. A program with three cables gets filler 0..12
                // appended; one with sixteen or more gets none.
                auto cables = p->getCables();
                const auto filler = sixteenDeepCables (1.0f);
                for (std::size_t i = 0; cables.size() < 16; ++i)
                    cables.push_back (filler[i]);
                p->setCables (cables);
            }
            runStress (*p, 48000.0, 256, 10000);
            // Stops at the first failing program, since the ASSERT inside runStress only returned
            // from that helper.
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
