// Host programs: the factory bank as numbered, named programs, loading one
// into the parameters and the cable patch, and what of it a saved state keeps.

#include "FactoryPresets.h"
#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using tesk::Cable;
using tesk::PluginProcessor;
using tesk::SynthSettings;
using testsupport::makeCable;
using testsupport::normalisedValues;
using testsupport::plainValue;
using testsupport::sameCables;
using testsupport::save;

// Sets a parameter in its plain units: convertTo0to1 maps the value onto the 0..1 range that
// setValueNotifyingHost takes, so listeners see the change the way they would see a host edit.
void setPlain (PluginProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Each test gets its own processor, so programs loaded or cables set in one test never reach
// another.
struct Programs : ::testing::Test
{
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
};

//==============================================================================
TEST_F (Programs, AreTheThirtyOneFactoryPresetsByName)
{
    // The bank holds indices 0 to 30.
    EXPECT_EQ (processor->getNumPrograms(), 31);
    EXPECT_EQ (processor->getNumPrograms(), 31);

    struct Row
    {
        int index;
        std::string name; // UTF-8
    };
    // Indices below 0, or from 31 up, give an empty name and are not clamped; row 0's name is 35
    // bytes of UTF-8 but 33 characters, because the em dash takes three bytes.
    const Row rows[] = {
        { INT_MIN, "" },
        { -1, "" },
        { 0, "Utility Init / Init \xe2\x80\x94 Front Panel" },
        { 5, "Acid Wobs / Acid Wob 04 \xe2\x80\x94 Furnace" },
        { 16, "Minimal / Deep Tech / Dusty Pluck" },
        { 25, "Arps / Laser Octaves" },
        { 30, "Pads / Night Platform" },
        { 31, "" },
        { INT_MAX, "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (processor->getProgramName (row.index).toStdString(), row.name) << row.index;

    // The em dash survives as one character.
    EXPECT_EQ (processor->getProgramName (0).length(), 33);

    // In "Minimal / Deep Tech / Dusty Pluck", "Minimal" fills characters 0 to 6, so the first
    // separator starts at 7; "Minimal / Deep Tech" is 19 characters, so the last separator starts
    // at 19.
    const auto sixteen = processor->getProgramName (16);
    EXPECT_EQ (sixteen.indexOf (" / "), 7);
    EXPECT_EQ (sixteen.lastIndexOf (" / "), 19);

    // Names are fixed.
    processor->changeProgramName (0, "Mine");
    // The name read back is compared with the bank's own name for index 0, so the rename has no
    // effect.
    EXPECT_EQ (processor->getProgramName (0).toStdString(), rows[2].name);
}

TEST_F (Programs, IndicesOutsideTheBankAreClamped)
{
    // Each row gives the index asked for, the index that must end up loaded, that preset's cutoff
    // and its full cable list.
    struct Row
    {
        int requested;
        int loaded;
        float cutoff; // a value that tells the presets apart
        std::vector<Cable> cables;
    };
    // Negative indices clamp to 0 and anything from 31 up clamps to 30; preset 0 has no cables, so
    // its rows also check that a load clears the list.
    const Row rows[] = {
        { -5, 0, 1800.0f, {} },
        { INT_MIN, 0, 1800.0f, {} },
        { 7, 7, 210.0f, { makeCable (0, 4, 0.08f, 0xff72dce8u) } },
        { 31, 30, 900.0f, { makeCable (2, 4, 0.035f, 0xffc7e94au) } },
        { 1000, 30, 900.0f, { makeCable (2, 4, 0.035f, 0xffc7e94au) } },
        { INT_MAX, 30, 900.0f, { makeCable (2, 4, 0.035f, 0xffc7e94au) } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.requested);
        // Before every row, preset 12 is loaded and a cable is set that no preset has, so a row
        // can pass only if its own load replaced both the parameters and the cables.
        processor->loadProgram (12);
        processor->setCables ({ makeCable (1, 1, 0.5f, 1u) });

        processor->loadProgram (row.requested);

        EXPECT_EQ (processor->getCurrentProgram(), row.loaded);
        // The atomic currentProgram member must agree with getCurrentProgram.
        EXPECT_EQ (processor->currentProgram.load(), row.loaded);
        // The cutoff goes through normalisation and back, so it is compared within half a unit.
        EXPECT_NEAR (plainValue (*processor, "cutoff"), row.cutoff, 0.5f);
        EXPECT_TRUE (sameCables (processor->getCables(), row.cables));
    }
}

TEST_F (Programs, ReloadingTheCurrentProgramUndoesEdits)
{
    processor->loadProgram (12); // "Orbit Pulse"
    const auto loaded = normalisedValues (*processor);
    const auto cables = processor->getCables();
    ASSERT_EQ (cables.size(), 2u);

    // Four parameters and the cable list are edited, so a reload must undo parameter edits and
    // cable edits alike.
    setPlain (*processor, "cutoff", 5000.0f);
    setPlain (*processor, "osc1Octave", 0.0f);
    setPlain (*processor, "step5", -24.0f);
    setPlain (*processor, "seqEnable", 1.0f);
    auto edited = cables;
    edited.push_back (makeCable (4, 5, 0.9f, 0xffffffffu));
    processor->setCables (edited);

    processor->loadProgram (12);

    EXPECT_EQ (processor->getCurrentProgram(), 12);
    // Every normalised value must match the snapshot taken after the first load, so the reload
    // keeps no edit.
    EXPECT_EQ (normalisedValues (*processor), loaded);
    EXPECT_NEAR (plainValue (*processor, "cutoff"), 840.0f, 0.5f);
    EXPECT_TRUE (sameCables (processor->getCables(), cables));
}

TEST_F (Programs, APresetWithoutCablesEmptiesTheList)
{
    processor->loadProgram (3);
    processor->setCables ({ makeCable (0, 4, 0.1f, 1u), makeCable (1, 4, 0.2f, 2u), makeCable (2, 4, 0.3f, 3u) });

    // Preset 1 has no cables, so the three cables set just before must all go.
    processor->loadProgram (1); // "Init — Single Saw"

    EXPECT_TRUE (processor->getCables().empty());
    // The cable list is also kept as a PATCHES child of the parameter state; that child stays in
    // the tree but ends up with no children.
    const auto patches = processor->apvts.state.getChildWithName ("PATCHES");
    ASSERT_TRUE (patches.isValid());
    EXPECT_EQ (patches.getNumChildren(), 0);
}

TEST_F (Programs, SetCurrentProgramLoadsTheProgram)
{
    // A separate processor loaded through loadProgram gives the values that setCurrentProgram has
    // to reproduce.
    auto reference = std::make_unique<PluginProcessor>();
    reference->loadProgram (27); // "Sync Siren"

    processor->setCurrentProgram (27);

    EXPECT_EQ (processor->getCurrentProgram(), 27);
    EXPECT_EQ (normalisedValues (*processor), normalisedValues (*reference));
    EXPECT_TRUE (sameCables (processor->getCables(), { makeCable (1, 1, 0.38f, 0xffff8a2au) }));
    EXPECT_NEAR (plainValue (*processor, "cutoff"), 3100.0f, 0.5f);

    // setCurrentProgram clamps like loadProgram: -3 gives 0, whose empty cable list replaces
    // program 27's one cable, and 99 gives 30.
    processor->setCurrentProgram (-3);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_TRUE (processor->getCables().empty());
    processor->setCurrentProgram (99);
    EXPECT_EQ (processor->getCurrentProgram(), 30);
}

TEST_F (Programs, TheStateBlockHoldsThePresetButNotTheProgramNumber)
{
    processor->loadProgram (21); // "Reactor Sweep"
    const auto block = save (*processor);

    // getXmlFromBinary returns null if the block is not JUCE's XML-in-binary form, and the ASSERT
    // stops the test there.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.data(), static_cast<int> (block.size()));
    ASSERT_NE (xml, nullptr);
    // The root has no attributes, so nothing records which program was loaded.
    EXPECT_EQ (xml->getNumAttributes(), 0);
    const auto paramValue = [&xml] (const char* id)
    { return xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value"); };
    // Values are stored in plain units, e.g. cutoff as 3200 rather than its 0..1 form.
    EXPECT_EQ (paramValue ("cutoff"), 3200.0);
    EXPECT_EQ (paramValue ("osc2Octave"), 4.0);
    EXPECT_EQ (paramValue ("hardSync"), 1.0);
    // The text brings back the parameter's float exactly.
    EXPECT_EQ (static_cast<float> (paramValue ("lfoRate")), plainValue (*processor, "lfoRate"));
    // Only PARAM and PATCHES children may appear in the state.
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasTagName ("PARAM") || child->hasTagName ("PATCHES")) << child->getTagName();

    const auto* patches = xml->getChildByName ("PATCHES");
    ASSERT_NE (patches, nullptr);
    ASSERT_EQ (patches->getNumChildElements(), 2);
    EXPECT_EQ (patches->getChildElement (0)->getIntAttribute ("destination"), 1);
    // The cable colour is written as unsigned decimal text.
    EXPECT_EQ (patches->getChildElement (0)->getStringAttribute ("colour"), "4294922147");
    EXPECT_EQ (patches->getChildElement (1)->getIntAttribute ("source"), 1);

    // A processor restored from the block reports program 0, since the number was never saved, yet
    // its parameters and cables match preset 21's.
    auto fresh = std::make_unique<PluginProcessor>();
    fresh->setStateInformation (block.data(), static_cast<int> (block.size()));
    EXPECT_EQ (fresh->getCurrentProgram(), 0);
    EXPECT_EQ (normalisedValues (*fresh), normalisedValues (*processor));
    EXPECT_TRUE (sameCables (fresh->getCables(), processor->getCables()));
}

//==============================================================================
// Semitone and beat values between the table entries: no factory preset holds
// one, so a preset is given them for the duration of the test. The bank's
// presets live in the vector's heap storage as ordinary (non-const) objects,
// so editing one through the const reference is defined; the guard puts the
// original settings back.
class PresetSettingsOverride
{
public:
    // Copies the bank entry's settings before any edit so that the destructor can write them back.
    explicit PresetSettingsOverride (std::size_t indexToOverride)
        : preset (const_cast<tesk::Preset&> (tesk::getFactoryPresets()[indexToOverride])),
          original (preset.settings)
    {
    }

    // Restores on scope exit, so later loads of this index see the factory settings again.
    ~PresetSettingsOverride() { preset.settings = original; }

    // Edits through this reference go straight into the bank, so the next loadProgram of that
    // index picks them up.
    SynthSettings& settings() { return preset.settings; }

private:
    tesk::Preset& preset;
    const SynthSettings original;
};

TEST_F (Programs, SemitonesAndBeatsMapToTheNearestChoiceAtOrBelow)
{
    struct Row
    {
        // A member pointer lets one table drive three different SynthSettings fields.
        float SynthSettings::*field;
        float value;
        const char* parameter;
        float choice;
    };
    // Values past either end land on the first or last choice: osc1Semitones -36 gives 0 and 24
    // gives 3, and osc2Semitones 30 gives 4; 11.5 gives 2 while 12 gives 3, so a value just short
    // of an entry stays on the lower choice.
    const Row rows[] = {
        { &SynthSettings::osc1Semitones, -36.0f, "osc1Octave", 0 },
        { &SynthSettings::osc1Semitones, -24.0f, "osc1Octave", 0 },
        { &SynthSettings::osc1Semitones, -18.0f, "osc1Octave", 1 },
        { &SynthSettings::osc1Semitones, -12.0f, "osc1Octave", 1 },
        { &SynthSettings::osc1Semitones, 6.0f, "osc1Octave", 2 },
        { &SynthSettings::osc1Semitones, 12.0f, "osc1Octave", 3 },
        { &SynthSettings::osc1Semitones, 24.0f, "osc1Octave", 3 },
        { &SynthSettings::osc2Semitones, -24.0f, "osc2Octave", 0 },
        { &SynthSettings::osc2Semitones, -13.0f, "osc2Octave", 1 },
        { &SynthSettings::osc2Semitones, 11.5f, "osc2Octave", 2 },
        { &SynthSettings::osc2Semitones, 12.0f, "osc2Octave", 3 },
        { &SynthSettings::osc2Semitones, 18.0f, "osc2Octave", 3 },
        { &SynthSettings::osc2Semitones, 24.0f, "osc2Octave", 4 },
        { &SynthSettings::osc2Semitones, 30.0f, "osc2Octave", 4 },
        { &SynthSettings::seqStepBeats, 0.0625f, "seqRate", 0 },
        { &SynthSettings::seqStepBeats, 0.125f, "seqRate", 0 },
        { &SynthSettings::seqStepBeats, 0.2f, "seqRate", 1 },
        { &SynthSettings::seqStepBeats, 0.25f, "seqRate", 1 },
        { &SynthSettings::seqStepBeats, 0.5f, "seqRate", 2 },
        { &SynthSettings::seqStepBeats, 0.75f, "seqRate", 3 },
        { &SynthSettings::seqStepBeats, 4.0f, "seqRate", 3 },
    };

    for (const auto& row : rows)
    {
        // The trace names both the parameter and the value, since each parameter appears on many
        // rows.
        SCOPED_TRACE (std::string (row.parameter) + " from " + std::to_string (row.value));
        {
            // The override lives only for the load, so the check below reads what the parameters
            // kept after the bank entry has its original settings back.
            PresetSettingsOverride override (0);
            override.settings().*(row.field) = row.value;
            processor->loadProgram (0);
        }
        EXPECT_EQ (plainValue (*processor, row.parameter), row.choice);
    }
}

} // namespace
