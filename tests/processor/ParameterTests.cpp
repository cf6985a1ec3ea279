// The 51 host parameters: identity, kind, range, default, label and choice
// texts, the texts JUCE shows for them, and how the skewed ranges and interval
// grids behave when a host moves them.

#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Which JUCE parameter class a row must be: the layout test maps floating, choice, toggle and
// integer to AudioParameterFloat, AudioParameterChoice, AudioParameterBool and AudioParameterInt
// by dynamic_cast.
enum class Kind
{
    floating,
    choice,
    toggle,
    integer
};

// One expected parameter, in the order the processor registers them. Minimum, maximum and interval
// are compared against the parameter's NormalisableRange, so a choice's range runs from 0 to its
// number of texts minus one, with interval 1.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum;
    float maximum;
    float interval;
    float skew;         // 1 for linear ranges; for skewed ones the expected skew to four places
    float defaultValue; // plain units; a choice's index; a toggle's 0 or 1
    const char* label;
    // Empty for every kind but choice. For a choice the texts must match in order, since text n is
    // the one shown at plain value n.
    std::vector<std::string> choices;
};

// Shared by both oscillator wave choices, so a default of 1 reads "Saw" and a default of 2 reads
// "Square".
const std::vector<std::string> waveTexts { "Triangle", "Saw", "Square", "Pulse" };

// Written out by hand from the parameter table of the instrument; the step
// parameters are appended by expectedParameters().
const std::vector<ExpectedParameter> fixedRows {
    { "osc1Wave", "VCO 1 Wave", Kind::choice, 0, 3, 1, 1, 1, "", waveTexts },
    { "osc2Wave", "VCO 2 Wave", Kind::choice, 0, 3, 1, 1, 2, "", waveTexts },
    { "osc1Octave", "VCO 1 Range", Kind::choice, 0, 3, 1, 1, 2, "", { "32'", "16'", "8'", "4'" } },
    { "osc2Octave", "VCO 2 Range", Kind::choice, 0, 4, 1, 1, 1, "", { "32'", "16'", "8'", "4'", "2'" } },
    { "osc2Tune", "VCO 2 Tune", Kind::floating, -7, 7, 0.01f, 1, 0, " st", {} },
    { "pulseWidth1", "VCO 1 Pulse Width", Kind::floating, 0.05f, 0.95f, 0.001f, 1, 0.5f, "", {} },
    { "pulseWidth2", "VCO 2 Pulse Width", Kind::floating, 0.05f, 0.95f, 0.001f, 1, 0.5f, "", {} },
    { "drift", "Analog Drift", Kind::floating, 0, 1, 0.001f, 1, 0.12f, "", {} },
    { "hardSync", "Hard Sync", Kind::toggle, 0, 1, 1, 1, 0, "", {} },
    { "osc1Level", "VCO 1 Level", Kind::floating, 0, 1, 0.001f, 1, 0.72f, "", {} },
    { "osc2Level", "VCO 2 Level", Kind::floating, 0, 1, 0.001f, 1, 0.38f, "", {} },
    { "subLevel", "Sub Level", Kind::floating, 0, 1, 0.001f, 1, 0.28f, "", {} },
    { "noiseLevel", "Noise Level", Kind::floating, 0, 1, 0.001f, 1, 0, "", {} },
    { "mixerDrive", "Mixer Drive", Kind::floating, 0, 1, 0.001f, 1, 0.2f, "", {} },
    { "cutoff", "Ladder Cutoff", Kind::floating, 20, 20000, 1, 0.2299f, 1800, " Hz", {} },
    { "resonance", "Ladder Resonance", Kind::floating, 0, 1.05f, 0.001f, 1, 0.22f, "", {} },
    { "filterEnv", "Filter Envelope", Kind::floating, -1, 1, 0.001f, 1, 0.35f, "", {} },
    { "keyTrack", "Key Tracking", Kind::floating, 0, 1, 0.001f, 1, 0.35f, "", {} },
    { "attack", "Attack", Kind::floating, 0.001f, 10, 0.001f, 0.1564f, 0.008f, " s", {} },
    { "decay", "Decay", Kind::floating, 0.005f, 10, 0.001f, 0.2059f, 0.22f, " s", {} },
    { "sustain", "Sustain", Kind::floating, 0, 1, 0.001f, 1, 0.62f, "", {} },
    { "release", "Release", Kind::floating, 0.005f, 15, 0.001f, 0.1971f, 0.28f, " s", {} },
    { "lfoRate", "LFO Rate", Kind::floating, 0.02f, 500, 0.01f, 0.1434f, 3.5f, " Hz", {} },
    { "lfoShape", "LFO Shape", Kind::choice, 0, 1, 1, 1, 0, "", { "Triangle", "Square" } },
    { "sampleHoldRate", "S&H Rate", Kind::floating, 0.05f, 100, 0.01f, 0.2306f, 7, " Hz", {} },
    { "attenuverter", "Attenuverter", Kind::floating, -1, 1, 0.001f, 1, 1, "", {} },
    { "hpf", "HPF", Kind::floating, 10, 2000, 1, 0.2071f, 20, " Hz", {} },
    { "reverbMix", "Reverb Mix", Kind::floating, 0, 0.7f, 0.001f, 1, 0.08f, "", {} },
    { "reverbSize", "Reverb Size", Kind::floating, 0.05f, 0.98f, 0.001f, 1, 0.55f, "", {} },
    { "output", "Output", Kind::floating, -30, 6, 0.1f, 1, -6, " dB", {} },
    { "glide", "Glide", Kind::floating, 0, 2, 0.001f, 0.2153f, 0, " s", {} },
    { "seqEnable", "Sequencer", Kind::toggle, 0, 1, 1, 1, 0, "", {} },
    { "seqLength", "Sequence Length", Kind::integer, 1, 16, 1, 1, 16, "", {} },
    { "seqRate", "Sequence Rate", Kind::choice, 0, 3, 1, 1, 1, "", { "1/32", "1/16", "1/8", "1/4" } },
    { "seqGate", "Sequence Gate", Kind::floating, 0.1f, 0.95f, 0.01f, 1, 0.62f, "", {} },
};

// Ids and names need stable storage for the whole run.
const std::vector<ExpectedParameter>& expectedParameters()
{
    // Built once, on the first call. The 35 fixed rows plus 16 step rows make the 51 that the
    // tests assert.
    static const std::vector<ExpectedParameter> all = []
    {
        // Static so the strings outlive the returned rows, whose id and name are raw pointers into
        // them. All 32 strings are pushed before any c_str() is taken, because a push_back that
        // reallocates can move a short string's buffer and leave an earlier pointer dangling.
        static std::vector<std::string> stepTexts;
        for (int n = 1; n <= 16; ++n)
        {
            // Even slots hold ids and odd slots the matching names; for example, n = 3 puts
            // "step3" at slot 4 and "Step 3" at slot 5.
            stepTexts.push_back ("step" + std::to_string (n));
            stepTexts.push_back ("Step " + std::to_string (n));
        }

        auto rows = fixedRows;
        // Step rows are integers from -24 to 24 that default to 0 and have no label. They are
        // appended after seqGate, so step1 lands at index 35.
        for (std::size_t n = 0; n < 16; ++n)
            rows.push_back (
                { stepTexts[2 * n].c_str(), stepTexts[2 * n + 1].c_str(), Kind::integer, -24, 24, 1, 1, 0, "", {} });
        return rows;
    }();
    return all;
}

// Each test gets a freshly constructed processor, so values one test sets never carry into
// another.
class ParameterTest : public ::testing::Test
{
protected:
    std::unique_ptr<tesk::PluginProcessor> processor = std::make_unique<tesk::PluginProcessor>();

    // Throws instead of returning null, so a misspelt id fails only that one test, with the id in
    // the message, rather than crashing the run.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor->apvts.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *p;
    }

    // Reads the value the tree stores in plain units, for example 1800 for cutoff's default rather
    // than its normalised position.
    float plainValue (const char* id) { return processor->apvts.getRawParameterValue (id)->load(); }

    // A host moving the parameter to a normalised position.
    void setNormalised (const char* id, float normalised) { parameter (id).setValueNotifyingHost (normalised); }
};

TEST_F (ParameterTest, LayoutMatchesTheTableRowByRow)
{
    const auto& expected = expectedParameters();
    const auto& parameters = processor->getParameters();
    // Both sizes are asserted first so that expected[index] stays in range inside the loop.
    ASSERT_EQ (parameters.size(), 51);
    ASSERT_EQ (expected.size(), 51u);

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& row = expected[static_cast<std::size_t> (index)];
        // Tags every failure below with the row's index and id.
        SCOPED_TRACE (std::string ("index ") + std::to_string (index) + " " + row.id);

        // ASSERT ends this test at the first parameter that isn't ranged, because every check
        // after it dereferences p.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->paramID, juce::String (row.id));
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (1024), juce::String (row.name));
        // The host-facing index must equal the position in getParameters(), and the tree must hand
        // back this same object for the id.
        EXPECT_EQ (p->getParameterIndex(), index);
        EXPECT_EQ (processor->apvts.getParameter (row.id), p);

        // JUCE's default attributes.
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        switch (row.kind)
        {
            case Kind::floating:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                break;
            case Kind::choice:
                EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr);
                break;
            case Kind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                break;
            case Kind::integer:
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr);
                break;
        }

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        // Linear rows must be exactly 1. Skewed rows are held to the table's four places, where
        // rounding alone leaves up to 0.00005 of error, so 0.00006 adds a little float slack.
        if (row.skew == 1.0f)
            EXPECT_EQ (range.skew, 1.0f);
        else
            EXPECT_NEAR (range.skew, row.skew, 0.00006f);
        // The skew runs from the start of the range and is not mirrored about its middle.
        EXPECT_FALSE (range.symmetricSkew);

        // getDefaultValue is normalised, so it is mapped back to plain units; for a choice that
        // gives the index and for a toggle 0 or 1.
        const float plainDefault = p->convertFrom0to1 (p->getDefaultValue());
        // A relative tolerance with a floor of 1: cutoff's 1800 allows 0.0018, while a default of
        // 0.12 allows 1e-6.
        EXPECT_NEAR (plainDefault, row.defaultValue, 1.0e-6f * std::max (1.0f, std::abs (row.defaultValue)));

        EXPECT_EQ (p->getLabel(), juce::String (row.label));

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
        {
            juce::StringArray texts;
            for (const auto& text : row.choices)
                texts.add (text);
            // Compared as whole arrays, so both the count and the order of the texts matter.
            EXPECT_EQ (choice->choices, texts);
        }
    }
}

TEST_F (ParameterTest, IdsAreUniqueAndThereAreNoGroups)
{
    // A set drops duplicates, so a size of 51 means no two parameters share an id. The reference
    // cast throws std::bad_cast if any parameter lacks an id.
    std::set<juce::String> ids;
    for (auto* p : processor->getParameters())
        ids.insert (dynamic_cast<juce::AudioProcessorParameterWithID&> (*p).paramID);
    EXPECT_EQ (ids.size(), 51u);

    // All 51 parameters hang straight off the root of the tree, with no subgroups.
    EXPECT_TRUE (processor->getParameterTree().getSubgroups (false).isEmpty());
    EXPECT_EQ (processor->getParameterTree().getParameters (false).size(), 51);
}

TEST_F (ParameterTest, StepParametersSitAtTheEnd)
{
    const auto& parameters = processor->getParameters();
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[0])->paramID, "osc1Wave");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[34])->paramID, "seqGate");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[35])->paramID, "step1");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[50])->paramID, "step16");
    // Index 44 is the tenth step (35 + 9). Its name is read with room for up to 100 characters.
    EXPECT_EQ (parameters[44]->getName (100), "Step 10");
}

//==============================================================================
// The texts a host shows come from JUCE's defaults for each kind: floats with
// as many decimals as their interval has, choices their text, switches
// On/Off, integers the number.
struct TextCase
{
    const char* id;
    // The value in plain units, converted to a normalised position before the text is requested.
    float plain;
    const char* text;
};

class ParameterTextTest : public ParameterTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P (ParameterTextTest, DefaultValueTextForItsKind)
{
    const auto& c = GetParam();
    auto& p = parameter (c.id);
    // getText and getValueForText both work on normalised positions, so the plain value is mapped
    // in first and mapped back out afterwards.
    const float normalised = p.convertTo0to1 (c.plain);

    EXPECT_EQ (p.getText (normalised, 0), juce::String (c.text));
    // Reading the text back lands on the same value.
    EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.plain,
                 1.0e-6f * std::max (1.0f, std::abs (c.plain)));
}

// Cases are named by id plus index because ids repeat (output appears twice) and generated names
// must be unique.
INSTANTIATE_TEST_SUITE_P (
    Kinds, ParameterTextTest,
    ::testing::Values (TextCase { "cutoff", 1800.0f, "1800" }, // interval 1: no decimals
                       TextCase { "hpf", 2000.0f, "2000" },
                       TextCase { "attack", 0.008f, "0.008" }, // interval 0.001: three
                       TextCase { "glide", 0.0f, "0.000" }, TextCase { "resonance", 1.05f, "1.050" },
                       TextCase { "lfoRate", 3.5f, "3.50" }, // interval 0.01: two
                       TextCase { "osc2Tune", -7.0f, "-7.00" }, TextCase { "seqGate", 0.62f, "0.62" },
                       TextCase { "output", -6.0f, "-6.0" }, // interval 0.1: one
                       TextCase { "output", 6.0f, "6.0" }, TextCase { "osc1Wave", 1.0f, "Saw" },
                       TextCase { "osc2Octave", 4.0f, "2'" }, TextCase { "seqRate", 0.0f, "1/32" },
                       TextCase { "lfoShape", 1.0f, "Square" }, TextCase { "hardSync", 0.0f, "Off" },
                       TextCase { "seqEnable", 1.0f, "On" }, TextCase { "seqLength", 16.0f, "16" },
                       TextCase { "step1", -24.0f, "-24" }, TextCase { "step16", 0.0f, "0" }),
    [] (const auto& info) { return std::string (info.param.id) + "_" + std::to_string (info.index); });

// getText gives the bare number; the unit, with its leading space, comes only from getLabel.
TEST_F (ParameterTest, LabelsAreSeparateFromTheValueText)
{
    auto& cutoff = parameter ("cutoff");
    EXPECT_EQ (cutoff.getText (cutoff.getDefaultValue(), 0), "1800");
    EXPECT_EQ (cutoff.getLabel(), " Hz");
    auto& output = parameter ("output");
    EXPECT_EQ (output.getText (output.getDefaultValue(), 0), "-6.0");
    EXPECT_EQ (output.getLabel(), " dB");
}

//==============================================================================
struct SkewCase
{
    const char* id;
    // The plain value expected at half travel.
    float centre;
    float interval;
    float defaultPosition; // normalised position of the default
};

class SkewedRangeTest : public ParameterTest, public ::testing::WithParamInterface<SkewCase>
{
};

TEST_P (SkewedRangeTest, HalfTravelIsTheCentre)
{
    const auto& c = GetParam();
    // For example, cutoff at 0.5 must read 1000 within 0.1, which only the grid point 1000 can
    // satisfy, since its neighbours are a whole unit away.
    setNormalised (c.id, 0.5f);
    // On the grid point of the centre, not a neighbour of it.
    EXPECT_NEAR (plainValue (c.id), c.centre, c.interval * 0.1f);
}

TEST_P (SkewedRangeTest, DefaultSitsAtItsNormalisedPosition)
{
    const auto& c = GetParam();
    // A tolerance of 0.0005 lets the four-place positions in the cases differ from the exact ones
    // by rounding.
    EXPECT_NEAR (parameter (c.id).getDefaultValue(), c.defaultPosition, 0.0005f);
}

// Each id appears once here, so the id alone names the case.
INSTANTIATE_TEST_SUITE_P (
    EightSkewedRanges, SkewedRangeTest,
    ::testing::Values (SkewCase { "cutoff", 1000.0f, 1.0f, 0.5735f }, SkewCase { "attack", 0.12f, 0.001f, 0.3210f },
                       SkewCase { "decay", 0.35f, 0.001f, 0.4536f }, SkewCase { "release", 0.45f, 0.001f, 0.4548f },
                       SkewCase { "lfoRate", 4.0f, 0.01f, 0.4905f },
                       SkewCase { "sampleHoldRate", 5.0f, 0.01f, 0.5407f }, SkewCase { "hpf", 80.0f, 1.0f, 0.3342f },
                       SkewCase { "glide", 0.08f, 0.001f, 0.0f }),
    [] (const auto& info) { return std::string (info.param.id); });

TEST_F (ParameterTest, SomeDefaultsSitAtTheEndsOfTheirRanges)
{
    // These defaults are normalised: glide and noiseLevel default to their minimum, giving 0, and
    // seqLength's 16 is the top of 1 to 16, giving 1.0.
    EXPECT_EQ (parameter ("glide").getDefaultValue(), 0.0f);
    EXPECT_EQ (parameter ("noiseLevel").getDefaultValue(), 0.0f);
    EXPECT_EQ (parameter ("seqLength").getDefaultValue(), 1.0f);
}

//==============================================================================
struct GridCase
{
    // The grid's origin, the same value as the range's start.
    const char* id;
    float minimum;
    float interval;
};

class IntervalGridTest : public ParameterTest, public ::testing::WithParamInterface<GridCase>
{
};

// Wherever a host puts the parameter, the value lies on minimum + k * interval.
TEST_P (IntervalGridTest, EveryPositionLandsOnTheGrid)
{
    const auto& c = GetParam();
    for (int i = 0; i <= 400; ++i)
    {
        // Every seventh step, starting at i = 3, is nudged by 0.0013 so that positions also fall
        // between the evenly spaced ones; for example, i = 3 gives 0.0088. std::min keeps the
        // position at most 1.
        const float normalised = static_cast<float> (i) / 400.0f + (i % 7 == 3 ? 0.0013f : 0.0f);
        setNormalised (c.id, std::min (normalised, 1.0f));
        // The distance from the minimum counted in intervals, computed in double to keep float
        // error out of the check. For example, output at -6.0 gives (-6 + 30) / 0.1 = 240 steps,
        // and anything within 0.01 of a whole number counts as on the grid.
        const double steps = (static_cast<double> (plainValue (c.id)) - c.minimum) / c.interval;
        EXPECT_NEAR (steps, std::round (steps), 0.01) << c.id << " at " << normalised << " = " << plainValue (c.id);
    }
}

INSTANTIATE_TEST_SUITE_P (Grids, IntervalGridTest,
                          ::testing::Values (GridCase { "cutoff", 20.0f, 1.0f }, GridCase { "hpf", 10.0f, 1.0f },
                                             GridCase { "lfoRate", 0.02f, 0.01f },
                                             GridCase { "sampleHoldRate", 0.05f, 0.01f },
                                             GridCase { "output", -30.0f, 0.1f }, GridCase { "seqGate", 0.1f, 0.01f },
                                             GridCase { "attack", 0.001f, 0.001f }, GridCase { "step7", -24.0f, 1.0f }),
                          [] (const auto& info) { return std::string (info.param.id); });

// requested is an off-grid plain value; snapped is the grid point the parameter must end on.
struct SnapCase
{
    const char* id;
    float requested;
    float snapped;
};

class SnapTest : public ParameterTest, public ::testing::WithParamInterface<SnapCase>
{
};

// A host asks for a value between grid points (through its unsnapped
// normalised position); the parameter takes the nearest grid point.
TEST_P (SnapTest, NearestGridPoint)
{
    const auto& c = GetParam();
    auto& p = parameter (c.id);
    // The range's own convertTo0to1 maps the requested value without snapping it, so the position
    // handed over lies between grid points and the parameter must do the snapping. For example,
    // output -5.96 is 0.04 from -6.0 and 0.06 from -5.9, so it reads -6.0.
    p.setValueNotifyingHost (p.getNormalisableRange().convertTo0to1 (c.requested));
    // A relative tolerance like the default check, for example 0.01 around cutoff's 1000.
    EXPECT_NEAR (plainValue (c.id), c.snapped, 1.0e-5f * std::max (1.0f, std::abs (c.snapped)));
}

INSTANTIATE_TEST_SUITE_P (
    Grids, SnapTest,
    ::testing::Values (SnapCase { "cutoff", 1000.4f, 1000.0f }, SnapCase { "cutoff", 1000.6f, 1001.0f },
                       SnapCase { "cutoff", 20.3f, 20.0f }, SnapCase { "hpf", 20.6f, 21.0f },
                       SnapCase { "lfoRate", 0.024f, 0.02f }, SnapCase { "lfoRate", 0.026f, 0.03f },
                       SnapCase { "lfoRate", 3.504f, 3.5f }, SnapCase { "sampleHoldRate", 0.056f, 0.06f },
                       SnapCase { "output", -5.96f, -6.0f }, SnapCase { "output", -29.96f, -30.0f },
                       SnapCase { "output", 5.93f, 5.9f }, SnapCase { "seqGate", 0.626f, 0.63f },
                       SnapCase { "seqGate", 0.104f, 0.1f }, SnapCase { "glide", 0.0004f, 0.0f }),
    [] (const auto& info) { return std::string (info.param.id) + "_" + std::to_string (info.index); });

// The interval follows the maximum, equality included: sampleHoldRate ends at
// exactly 100 and moves in hundredths, while a maximum of exactly 1000 takes
// whole steps.
TEST (SkewedRangeRule, IntervalBoundariesIncludeEquality)
{
    // makeSkewedRange takes a start, an end and the value wanted at half travel. These four calls
    // pin the interval: an end of 99.99 gives 0.001, exactly 100 gives 0.01, 999 stays at 0.01,
    // and exactly 1000 gives 1.
    EXPECT_FLOAT_EQ (tesk::makeSkewedRange (0.05f, 100.0f, 5.0f).interval, 0.01f);
    EXPECT_FLOAT_EQ (tesk::makeSkewedRange (1.0f, 99.99f, 5.0f).interval, 0.001f);
    EXPECT_FLOAT_EQ (tesk::makeSkewedRange (1.0f, 1000.0f, 50.0f).interval, 1.0f);
    EXPECT_FLOAT_EQ (tesk::makeSkewedRange (1.0f, 999.0f, 50.0f).interval, 0.01f);

    // The start and end are kept exactly, the skew is one-sided, and half travel lands on the
    // requested centre of 50.
    const auto range = tesk::makeSkewedRange (1.0f, 1000.0f, 50.0f);
    EXPECT_EQ (range.start, 1.0f);
    EXPECT_EQ (range.end, 1000.0f);
    EXPECT_FALSE (range.symmetricSkew);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 50.0f, 0.001f);
}

} // namespace
