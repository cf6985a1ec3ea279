// readSettings(): the per-block snapshot of the 51 parameters in engine units,
// its choice tables and flags, when a change reaches the voices, and what
// happens to values that are not finite.

#include "../engine/EngineTestSupport.h"
#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

using tesk::PluginProcessor;
using tesk::SynthSettings;
using testsupport::inf;
using testsupport::nan;

// The record as 51 numbers in parameter order (the record's field order).
std::array<double, 51> fields (const SynthSettings& s)
{
    std::array<double, 51> f {
        double (s.osc1Wave),
        double (s.osc2Wave),
        s.osc1Semitones,
        s.osc2Semitones,
        s.osc2Tune,
        s.pulseWidth1,
        s.pulseWidth2,
        s.drift,
        double (s.hardSync),
        s.osc1Level,
        s.osc2Level,
        s.subLevel,
        s.noiseLevel,
        s.mixerDrive,
        s.cutoff,
        s.resonance,
        s.filterEnv,
        s.keyTrack,
        s.attack,
        s.decay,
        s.sustain,
        s.release,
        s.lfoRate,
        s.lfoShape,
        s.sampleHoldRate,
        s.attenuverter,
        s.hpf,
        s.reverbMix,
        s.reverbSize,
        s.output,
        s.glide,
        double (s.seqEnable),
        double (s.seqLength),
        s.seqStepBeats,
        s.seqGate,
    };
    for (std::size_t n = 0; n < 16; ++n)
        f[35 + n] = s.steps[n];
    return f;
}

const char* const fieldNames[51] = {
    "osc1Wave",   "osc2Wave",  "osc1Semitones", "osc2Semitones",  "osc2Tune",     "pulseWidth1",  "pulseWidth2",
    "drift",      "hardSync",  "osc1Level",     "osc2Level",      "subLevel",     "noiseLevel",   "mixerDrive",
    "cutoff",     "resonance", "filterEnv",     "keyTrack",       "attack",       "decay",        "sustain",
    "release",    "lfoRate",   "lfoShape",      "sampleHoldRate", "attenuverter", "hpf",          "reverbMix",
    "reverbSize", "output",    "glide",         "seqEnable",      "seqLength",    "seqStepBeats", "seqGate",
    "steps[0]",   "steps[1]",  "steps[2]",      "steps[3]",       "steps[4]",     "steps[5]",     "steps[6]",
    "steps[7]",   "steps[8]",  "steps[9]",      "steps[10]",      "steps[11]",    "steps[12]",    "steps[13]",
    "steps[14]",  "steps[15]",
};

// Single-precision closeness: a default that went through JUCE's normalised
// form may come back one or two ulps away from the literal.
bool sameValue (double a, double b)
{
    return std::abs (a - b) <= 4.0 * std::numeric_limits<float>::epsilon() * std::max (1.0, std::abs (b));
}

void expectSameRecord (const SynthSettings& actual, const SynthSettings& expected)
{
    const auto a = fields (actual);
    const auto e = fields (expected);
    for (std::size_t i = 0; i < 51; ++i)
        EXPECT_TRUE (sameValue (a[i], e[i])) << fieldNames[i] << ": " << a[i] << " instead of " << e[i];
}

class PlayHeadHook final : public juce::AudioPlayHead
{
public:
    std::function<void()> onPosition;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (onPosition)
            onPosition();
        return {};
    }
};

class SettingsSnapshotTest : public ::testing::Test
{
protected:
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor->apvts.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *p;
    }

    void setPlain (const char* id, float plain)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    // The parameter's current value as the processor reads it. Tests write it
    // directly only to reach values that the parameter classes never produce.
    std::atomic<float>& raw (const char* id) { return *processor->apvts.getRawParameterValue (id); }
    std::atomic<float>& raw (int index) { return raw (idOf (index)); }

    const char* idOf (int index)
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID&> (*processor->getParameters()[index])
            .paramID.toRawUTF8();
    }

    void setAllToDefaults()
    {
        for (auto* p : processor->getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
    }

    void setAllTo (float normalised)
    {
        for (auto* p : processor->getParameters())
            p->setValueNotifyingHost (normalised);
    }

    void processOneBlock (int numSamples = 32)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }
};

TEST_F (SettingsSnapshotTest, DefaultsGiveTheDefaultRecord)
{
    setAllToDefaults();
    const SynthSettings s = processor->readSettings();

    EXPECT_EQ (s.osc1Wave, 1);
    EXPECT_EQ (s.osc2Wave, 2);
    EXPECT_EQ (s.osc1Semitones, 0.0f);
    EXPECT_EQ (s.osc2Semitones, -12.0f);
    EXPECT_FLOAT_EQ (s.osc2Tune, 0.0f);
    EXPECT_FLOAT_EQ (s.pulseWidth1, 0.5f);
    EXPECT_FLOAT_EQ (s.pulseWidth2, 0.5f);
    EXPECT_FLOAT_EQ (s.drift, 0.12f);
    EXPECT_FALSE (s.hardSync);
    EXPECT_FLOAT_EQ (s.osc1Level, 0.72f);
    EXPECT_FLOAT_EQ (s.osc2Level, 0.38f);
    EXPECT_FLOAT_EQ (s.subLevel, 0.28f);
    EXPECT_FLOAT_EQ (s.noiseLevel, 0.0f);
    EXPECT_FLOAT_EQ (s.mixerDrive, 0.2f);
    EXPECT_FLOAT_EQ (s.cutoff, 1800.0f);
    EXPECT_FLOAT_EQ (s.resonance, 0.22f);
    EXPECT_FLOAT_EQ (s.filterEnv, 0.35f);
    EXPECT_FLOAT_EQ (s.keyTrack, 0.35f);
    EXPECT_FLOAT_EQ (s.attack, 0.008f);
    EXPECT_FLOAT_EQ (s.decay, 0.22f);
    EXPECT_FLOAT_EQ (s.sustain, 0.62f);
    EXPECT_FLOAT_EQ (s.release, 0.28f);
    EXPECT_FLOAT_EQ (s.lfoRate, 3.5f);
    EXPECT_EQ (s.lfoShape, 0.0f);
    EXPECT_FLOAT_EQ (s.sampleHoldRate, 7.0f);
    EXPECT_FLOAT_EQ (s.attenuverter, 1.0f);
    EXPECT_FLOAT_EQ (s.hpf, 20.0f);
    EXPECT_FLOAT_EQ (s.reverbMix, 0.08f);
    EXPECT_FLOAT_EQ (s.reverbSize, 0.55f);
    EXPECT_FLOAT_EQ (s.output, -6.0f);
    EXPECT_FLOAT_EQ (s.glide, 0.0f);
    EXPECT_FALSE (s.seqEnable);
    EXPECT_EQ (s.seqLength, 16);
    EXPECT_EQ (s.seqStepBeats, 0.25f);
    EXPECT_FLOAT_EQ (s.seqGate, 0.62f);
    for (int step : s.steps)
        EXPECT_EQ (step, 0);

    // And field for field the same as a default-constructed record.
    expectSameRecord (s, SynthSettings {});
}

TEST_F (SettingsSnapshotTest, FieldTypes)
{
    static_assert (std::is_same_v<decltype (SynthSettings::lfoShape), float>);
    static_assert (std::is_same_v<decltype (SynthSettings::osc1Semitones), float>);
    static_assert (std::is_same_v<decltype (SynthSettings::seqStepBeats), float>);
    static_assert (std::is_same_v<decltype (SynthSettings::osc1Wave), int32_t>);
    static_assert (std::is_same_v<decltype (SynthSettings::seqLength), int32_t>);
    static_assert (std::is_same_v<decltype (SynthSettings::hardSync), bool>);
    SUCCEED();
}

//==============================================================================
// Values a parameter can take, through JUCE, and the field they give.
struct MappingCase
{
    const char* id;
    float plain;
    int field; // position in the record, which is the parameter's index
    double expected;
};

class SettingsMappingTest : public SettingsSnapshotTest, public ::testing::WithParamInterface<MappingCase>
{
};

TEST_P (SettingsMappingTest, ParameterGivesField)
{
    const auto& c = GetParam();
    setAllToDefaults();
    setPlain (c.id, c.plain);
    const auto f = fields (processor->readSettings());
    EXPECT_EQ (f[static_cast<std::size_t> (c.field)], c.expected) << fieldNames[c.field];
}

INSTANTIATE_TEST_SUITE_P (ChoicesFlagsAndIntegers, SettingsMappingTest,
                          ::testing::Values (
                              // "osc1Octave": 32', 16', 8', 4'
                              MappingCase { "osc1Octave", 0, 2, -24 }, MappingCase { "osc1Octave", 1, 2, -12 },
                              MappingCase { "osc1Octave", 2, 2, 0 }, MappingCase { "osc1Octave", 3, 2, 12 },
                              // "osc2Octave": 32', 16', 8', 4', 2'
                              MappingCase { "osc2Octave", 0, 3, -24 }, MappingCase { "osc2Octave", 1, 3, -12 },
                              MappingCase { "osc2Octave", 2, 3, 0 }, MappingCase { "osc2Octave", 3, 3, 12 },
                              MappingCase { "osc2Octave", 4, 3, 24 },
                              // "seqRate": 1/32, 1/16, 1/8, 1/4 in beats per step
                              MappingCase { "seqRate", 0, 33, 0.125 }, MappingCase { "seqRate", 1, 33, 0.25 },
                              MappingCase { "seqRate", 2, 33, 0.5 }, MappingCase { "seqRate", 3, 33, 1.0 },
                              // "lfoShape": the index itself, as a float
                              MappingCase { "lfoShape", 0, 23, 0.0 }, MappingCase { "lfoShape", 1, 23, 1.0 },
                              // Waves keep their choice index
                              MappingCase { "osc1Wave", 0, 0, 0 }, MappingCase { "osc1Wave", 3, 0, 3 },
                              MappingCase { "osc2Wave", 0, 1, 0 }, MappingCase { "osc2Wave", 3, 1, 3 },
                              // Switches
                              MappingCase { "hardSync", 1, 8, 1 }, MappingCase { "hardSync", 0, 8, 0 },
                              MappingCase { "seqEnable", 1, 31, 1 }, MappingCase { "seqEnable", 0, 31, 0 },
                              // Integers
                              MappingCase { "seqLength", 1, 32, 1 }, MappingCase { "seqLength", 9, 32, 9 },
                              MappingCase { "step16", -24, 50, -24 }, MappingCase { "step1", 24, 35, 24 },
                              MappingCase { "step8", -7, 42, -7 },
                              // Units pass through unchanged
                              MappingCase { "cutoff", 20000, 14, 20000 }, MappingCase { "output", -30, 29, -30 },
                              MappingCase { "hpf", 2000, 26, 2000 }, MappingCase { "glide", 2, 30, 2 }),
                          [] (const auto& info)
                          { return std::string (info.param.id) + "_" + std::to_string (info.index); });

// Every float parameter is copied as it stands, at both ends of its range and
// at an arbitrary point, and nothing else in the record moves.
TEST_F (SettingsSnapshotTest, FloatParametersAreCopied)
{
    for (int index = 0; index < 51; ++index)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor->getParameters()[index]);
        if (p == nullptr)
            continue;

        for (float normalised : { 0.0f, 0.37f, 1.0f })
        {
            setAllToDefaults();
            const auto before = fields (processor->readSettings());
            p->setValueNotifyingHost (normalised);
            const auto after = fields (processor->readSettings());

            EXPECT_EQ (after[static_cast<std::size_t> (index)], static_cast<double> (raw (index).load()))
                << fieldNames[index];
            for (std::size_t i = 0; i < 51; ++i)
                if (i != static_cast<std::size_t> (index))
                    EXPECT_EQ (after[i], before[i]) << fieldNames[i] << " moved with " << fieldNames[index];
        }
    }
}

//==============================================================================
// Raw values the parameter classes never produce themselves: a switch halfway,
// fractional or out-of-table choice indices, fractional integers.
struct RawCase
{
    const char* id;
    float raw;
    int field;
    double expected;
};

class RawValueTest : public SettingsSnapshotTest, public ::testing::WithParamInterface<RawCase>
{
};

TEST_P (RawValueTest, ConvertsAsDocumented)
{
    const auto& c = GetParam();
    setAllToDefaults();
    raw (c.id).store (c.raw);
    const auto f = fields (processor->readSettings());
    EXPECT_EQ (f[static_cast<std::size_t> (c.field)], c.expected) << fieldNames[c.field];
}

INSTANTIATE_TEST_SUITE_P (EdgeValues, RawValueTest,
                          ::testing::Values (
                              // A flag is set only above 0.5.
                              RawCase { "hardSync", 0.5f, 8, 0 }, RawCase { "seqEnable", 0.5f, 31, 0 },
                              RawCase { "hardSync", 0.50000006f, 8, 1 }, RawCase { "seqEnable", 0.50000006f, 31, 1 },
                              // Table indices truncate, then clamp to the table.
                              RawCase { "seqRate", 2.0f, 33, 0.5 }, RawCase { "seqRate", 2.9f, 33, 0.5 },
                              RawCase { "seqRate", 7.0f, 33, 1.0 }, RawCase { "seqRate", -1.0f, 33, 0.125 },
                              RawCase { "osc2Octave", 7.0f, 3, 24 }, RawCase { "osc2Octave", -1.0f, 3, -24 },
                              RawCase { "osc1Octave", 3.99f, 2, 12 }, RawCase { "osc1Octave", 4.0f, 2, 12 },
                              RawCase { "osc1Octave", -0.5f, 2, -24 },
                              // Integers truncate toward zero.
                              RawCase { "seqLength", 7.9f, 32, 7 }, RawCase { "step3", -3.7f, 37, -3 },
                              RawCase { "step3", 3.7f, 37, 3 }, RawCase { "osc1Wave", 2.6f, 0, 2 },
                              // lfoShape is copied, not rounded.
                              RawCase { "lfoShape", 0.3f, 23, 0.30000001192092896 }),
                          [] (const auto& info)
                          { return std::string (info.param.id) + "_" + std::to_string (info.index); });

//==============================================================================
// The snapshot is taken once, at the start of a block: a parameter moved while
// the block runs (here from the host's play-head query, which the processor
// makes after the snapshot) reaches the voices with the next block.
TEST_F (SettingsSnapshotTest, ChangeDuringABlockArrivesWithTheNextBlock)
{
    setAllToDefaults();
    processor->prepareToPlay (48000.0, 64);

    PlayHeadHook hook;
    bool moved = false;
    hook.onPosition = [&]
    {
        if (! moved)
        {
            moved = true;
            setPlain ("cutoff", 500.0f);
            setPlain ("seqLength", 5.0f);
        }
    };
    processor->setPlayHead (&hook);

    processOneBlock();
    ASSERT_TRUE (moved);
    for (const auto& slot : processor->voices)
    {
        EXPECT_FLOAT_EQ (slot.voice.settings.cutoff, 1800.0f);
        EXPECT_EQ (slot.voice.settings.seqLength, 16);
    }

    processOneBlock();
    for (const auto& slot : processor->voices)
    {
        EXPECT_FLOAT_EQ (slot.voice.settings.cutoff, 500.0f);
        EXPECT_EQ (slot.voice.settings.seqLength, 5);
    }

    processor->setPlayHead (nullptr);
}

TEST_F (SettingsSnapshotTest, EveryVoiceGetsTheSameRecord)
{
    setAllTo (0.8f);
    processor->prepareToPlay (44100.0, 32);
    processOneBlock();

    const auto expected = fields (processor->readSettings());
    for (const auto& slot : processor->voices)
        EXPECT_EQ (fields (slot.voice.settings), expected);
}

//==============================================================================
// A value that is not finite (a host's normalised NaN, for one) never reaches
// the record: the field falls back to the parameter's default, and a NaN is
// never converted to an integer.
class NonFiniteValueTest : public SettingsSnapshotTest, public ::testing::WithParamInterface<float>
{
};

TEST_P (NonFiniteValueTest, EveryParameterFallsBackToItsDefault)
{
    setAllToDefaults();
    const auto defaults = fields (processor->readSettings());

    // Start far from the defaults so that a fallback is visible.
    setAllTo (1.0f);
    const auto moved = fields (processor->readSettings());

    for (int index = 0; index < 51; ++index)
    {
        const float kept = raw (index).load();
        raw (index).store (GetParam());
        const auto f = fields (processor->readSettings());
        raw (index).store (kept);

        for (std::size_t i = 0; i < 51; ++i)
        {
            const double expected = i == static_cast<std::size_t> (index) ? defaults[i] : moved[i];
            EXPECT_TRUE (sameValue (f[i], expected)) << fieldNames[i] << " = " << f[i] << " with " << GetParam()
                                                     << " in " << idOf (index) << ", expected " << expected;
        }
    }
}

TEST_P (NonFiniteValueTest, AllAtOnceGiveTheDefaultRecord)
{
    for (int index = 0; index < 51; ++index)
        raw (index).store (GetParam());
    expectSameRecord (processor->readSettings(), SynthSettings {});
}

INSTANTIATE_TEST_SUITE_P (Values, NonFiniteValueTest, ::testing::Values (nan, inf, -inf),
                          [] (const auto& info)
                          {
                              return info.index == 0   ? std::string ("NaN")
                                     : info.index == 1 ? std::string ("PlusInfinity")
                                                       : std::string ("MinusInfinity");
                          });

TEST_F (SettingsSnapshotTest, HostNormalisedNaNNeverReachesTheVoices)
{
    const std::vector<const char*> ids { "cutoff", "seqRate", "step5", "seqEnable", "osc1Wave", "seqLength" };
    setAllTo (0.9f);
    {
        // The host hands JUCE a NaN; JUCE's range conversion asserts on it,
        // which is exactly the bad input this test is about.
        const testsupport::ToleratedAssertions tolerated;
        for (const char* id : ids)
            parameter (id).setValueNotifyingHost (nan);
    }

    // JUCE passes the NaN on to the plain value of a float parameter; for the
    // other kinds it may turn it into a number of its own.
    ASSERT_TRUE (std::isnan (raw ("cutoff").load()))
        << "JUCE no longer passes the NaN on; the test needs another route";

    processor->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    processor->processBlock (buffer, midi);

    const SynthSettings defaults;
    const SynthSettings expectedFromRaw = processor->readSettings();
    for (const auto& slot : processor->voices)
    {
        const auto& s = slot.voice.settings;
        EXPECT_FLOAT_EQ (s.cutoff, 1800.0f);
        if (std::isnan (raw ("seqRate").load()))
            EXPECT_EQ (s.seqStepBeats, defaults.seqStepBeats);
        if (std::isnan (raw ("step5").load()))
            EXPECT_EQ (s.steps[4], 0);
        if (std::isnan (raw ("seqEnable").load()))
            EXPECT_FALSE (s.seqEnable);
        if (std::isnan (raw ("osc1Wave").load()))
            EXPECT_EQ (s.osc1Wave, defaults.osc1Wave);
        if (std::isnan (raw ("seqLength").load()))
            EXPECT_EQ (s.seqLength, defaults.seqLength);

        // Whatever JUCE made of it, every field is a legal value.
        EXPECT_TRUE (s.seqStepBeats == 0.125f || s.seqStepBeats == 0.25f || s.seqStepBeats == 0.5f
                     || s.seqStepBeats == 1.0f);
        EXPECT_GE (s.steps[4], -24);
        EXPECT_LE (s.steps[4], 24);
        EXPECT_GE (s.osc1Wave, 0);
        EXPECT_LE (s.osc1Wave, 3);
        EXPECT_GE (s.seqLength, 1);
        EXPECT_LE (s.seqLength, 16);
        EXPECT_EQ (fields (s), fields (expectedFromRaw));
    }

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "sample " << i;
}

} // namespace
