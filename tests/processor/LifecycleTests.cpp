// The processor object: what a new one reports, which bus layouts it takes,
// and what prepareToPlay, releaseResources and changeProgramName do.

#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The plug-in entry point through which both wrappers create the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{

using tesk::EnvelopeStage;
using tesk::PluginProcessor;

// Unlike the MIDI tests, this returns a processor that is neither prepared nor reset, so the tests
// see its constructed state.
std::unique_ptr<PluginProcessor> makeProcessor()
{
    return std::make_unique<PluginProcessor>();
}

// The slot bookkeeping without the voice's sound state. It is compared with == to show that
// preparing or releasing leaves the note assignment alone.
struct SlotFields
{
    int32_t note;
    bool active;
    uint64_t age;
    bool operator== (const SlotFields& o) const { return note == o.note && active == o.active && age == o.age; }
};

// One entry per slot, in the order of voices.
std::vector<SlotFields> slotFields (const PluginProcessor& p)
{
    std::vector<SlotFields> out;
    for (const auto& slot : p.voices)
        out.push_back ({ slot.note, slot.active, slot.age });
    return out;
}

// Renders one stereo block of 128 samples by default. addEvent orders the events by position, and
// the audio is not checked.
void play (PluginProcessor& p, const std::vector<std::pair<juce::MidiMessage, int>>& events, int numSamples = 128)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::MidiBuffer midi;
    for (const auto& [message, position] : events)
        midi.addEvent (message, position);
    p.processBlock (buffer, midi);
}

TEST (ProcessorConstruction, ReportsItsIdentity)
{
    auto p = makeProcessor();
    EXPECT_EQ (p->getName(), "Orvik Veltrana");
    // A four-second tail is reported to the host.
    EXPECT_EQ (p->getTailLengthSeconds(), 4.0);
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_TRUE (p->hasEditor());
}

TEST (ProcessorConstruction, HasOneStereoOutputBusAndNoInput)
{
    auto p = makeProcessor();
    // getBusCount(true) counts input buses, and a synth has none.
    EXPECT_EQ (p->getBusCount (true), 0);
    ASSERT_EQ (p->getBusCount (false), 1);

    const auto* bus = p->getBus (false, 0);
    ASSERT_NE (bus, nullptr);
    EXPECT_EQ (bus->getName(), "Output");
    EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (bus->isEnabled());
    EXPECT_TRUE (bus->isEnabledByDefault());
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p->getTotalNumInputChannels(), 0);
}

TEST (ProcessorConstruction, StartsAtProgramZeroWithFreshSlots)
{
    auto p = makeProcessor();
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->currentProgram.load(), 0);
    // The counter that stamps note ages starts at zero.
    EXPECT_EQ (p->noteCounter, 0u);
    ASSERT_EQ (p->voices.size(), 8u);
    for (const auto& slot : p->voices)
    {
        EXPECT_EQ (slot.note, -1);
        EXPECT_FALSE (slot.active);
        EXPECT_EQ (slot.age, 0u);
        EXPECT_EQ (slot.voice.envelope.stage, EnvelopeStage::idle);
        EXPECT_EQ (slot.voice.bpm, 120.0);
        EXPECT_EQ (slot.voice.pitchBend, 0.0f);
    }
}

TEST (ProcessorConstruction, EntryPointCreatesTheProcessor)
{
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    ASSERT_NE (created, nullptr);
    auto* p = dynamic_cast<PluginProcessor*> (created.get());
    ASSERT_NE (p, nullptr);
    // The entry point returns the concrete processor type with its full set of 51 parameters.
    EXPECT_EQ (p->getParameters().size(), 51);
    EXPECT_EQ (p->getCurrentProgram(), 0);
}

//==============================================================================
// Channel sets are named here and built inside the test: a juce::AudioChannelSet
// kept in gtest's static parameter storage would outlive JUCE's leak detector.
enum class Set
{
    disabled,
    mono,
    stereo,
    lcr,
    quad,
    fivePointOne,
    sevenPointOne,
    twoDiscrete
};

// The final return is reached only for a value outside the enumerators and gives a
// default-constructed set.
juce::AudioChannelSet channelSet (Set s)
{
    switch (s)
    {
        case Set::disabled:
            return juce::AudioChannelSet::disabled();
        case Set::mono:
            return juce::AudioChannelSet::mono();
        case Set::stereo:
            return juce::AudioChannelSet::stereo();
        case Set::lcr:
            return juce::AudioChannelSet::createLCR();
        case Set::quad:
            return juce::AudioChannelSet::quadraphonic();
        case Set::fivePointOne:
            return juce::AudioChannelSet::create5point1();
        case Set::sevenPointOne:
            return juce::AudioChannelSet::create7point1();
        case Set::twoDiscrete:
            return juce::AudioChannelSet::discreteChannels (2);
    }
    return {};
}

// Index 0 of each list is the main bus, and an empty list means no bus in that direction. accepted
// is the expected answer from isBusesLayoutSupported.
struct LayoutCase
{
    const char* name;
    std::vector<Set> inputs;
    std::vector<Set> outputs;
    bool accepted;
};

class BusLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

// Builds the layout from the case's lists and asks a new processor whether it supports it.
TEST_P (BusLayoutTest, FollowsTheMainBusRule)
{
    const auto& c = GetParam();
    juce::AudioProcessor::BusesLayout layout;
    for (auto set : c.inputs)
        layout.inputBuses.add (channelSet (set));
    for (auto set : c.outputs)
        layout.outputBuses.add (channelSet (set));

    auto p = makeProcessor();
    EXPECT_EQ (p->isBusesLayoutSupported (layout), c.accepted);
}

// The table encodes one rule: accepted only when the main input is absent or disabled and the main
// output is mono or stereo. Extra buses after the main one never change the answer. The case name
// becomes the test name, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P (
    Layouts, BusLayoutTest,
    ::testing::Values (LayoutCase { "NoInputMonoOut", {}, { Set::mono }, true },
                       LayoutCase { "NoInputStereoOut", {}, { Set::stereo }, true },
                       LayoutCase { "DisabledInputStereoOut", { Set::disabled }, { Set::stereo }, true },
                       LayoutCase { "DisabledInputMonoOut", { Set::disabled }, { Set::mono }, true },
                       LayoutCase { "MonoInputStereoOut", { Set::mono }, { Set::stereo }, false },
                       LayoutCase { "StereoInputStereoOut", { Set::stereo }, { Set::stereo }, false },
                       LayoutCase { "StereoInputMonoOut", { Set::stereo }, { Set::mono }, false },
                       LayoutCase { "MonoInputNoOutput", { Set::mono }, {}, false },
                       LayoutCase { "FivePointOneOut", {}, { Set::fivePointOne }, false },
                       LayoutCase { "SevenPointOneOut", {}, { Set::sevenPointOne }, false },
                       LayoutCase { "QuadOut", {}, { Set::quad }, false },
                       LayoutCase { "LcrOut", {}, { Set::lcr }, false },
                       LayoutCase { "TwoDiscreteChannelsOut", {}, { Set::twoDiscrete }, false },
                       LayoutCase { "NoOutputBus", {}, {}, false },
                       LayoutCase { "DisabledOutput", {}, { Set::disabled }, false },
                       LayoutCase { "DisabledInputDisabledOutput", { Set::disabled }, { Set::disabled }, false },
                       // Only the main buses count.
                       LayoutCase { "ExtraOutputBusIgnored", {}, { Set::stereo, Set::fivePointOne }, true },
                       LayoutCase { "ExtraInputBusIgnored", { Set::disabled, Set::stereo }, { Set::mono }, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (BusLayoutChange, MonoIsTakenAndARefusedLayoutChangesNothing)
{
    auto p = makeProcessor();

    // A refused layout returns false and leaves the bus stereo.
    juce::AudioProcessor::BusesLayout surround;
    surround.outputBuses.add (juce::AudioChannelSet::create5point1());
    EXPECT_FALSE (p->setBusesLayout (surround));
    EXPECT_EQ (p->getMainBusNumOutputChannels(), 2);

    juce::AudioProcessor::BusesLayout monoLayout;
    monoLayout.outputBuses.add (juce::AudioChannelSet::mono());
    // A mono output is taken, and it is then the only output channel.
    EXPECT_TRUE (p->setBusesLayout (monoLayout));
    EXPECT_EQ (p->getMainBusNumOutputChannels(), 1);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 1);
}

//==============================================================================
TEST (PrepareToPlay, LatestRateWinsAndCounterRestarts)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 512);
    for (const auto& slot : p->voices)
    {
        EXPECT_EQ (slot.voice.sampleRate, 44100.0);
        EXPECT_EQ (slot.voice.filter.sampleRate, 44100.0);
    }

    // Three note-ons give the counter 3, and the note-off at 30 releases note 64 in slot 1, so
    // that slot is inactive.
    play (*p, { { juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0 },
                { juce::MidiMessage::noteOn (1, 64, (juce::uint8)100), 10 },
                { juce::MidiMessage::noteOn (1, 67, (juce::uint8)100), 20 },
                { juce::MidiMessage::noteOff (1, 64), 30 } });
    ASSERT_EQ (p->noteCounter, 3u);
    const auto before = slotFields (*p);
    ASSERT_TRUE (before[0].active);
    ASSERT_FALSE (before[1].active);

    // A different rate and block size, to show that the later call replaces the earlier rate.
    p->prepareToPlay (96000.0, 256);

    // The counter restarts, but every slot keeps its note, active flag and age.
    EXPECT_EQ (p->noteCounter, 0u);
    EXPECT_EQ (slotFields (*p), before);
    for (const auto& slot : p->voices)
    {
        EXPECT_EQ (slot.voice.sampleRate, 96000.0);
        EXPECT_EQ (slot.voice.osc1.sampleRate, 96000.0);
        EXPECT_EQ (slot.voice.envelope.sampleRate, 96000.0);
        EXPECT_EQ (slot.voice.filter.sampleRate, 96000.0);
        // Preparing silences every voice but keeps its key.
        EXPECT_EQ (slot.voice.envelope.stage, EnvelopeStage::idle);
        EXPECT_EQ (slot.voice.envelope.level, 0.0f);
    }
    // Slots 0 and 2 hold notes 60 and 67, so their gates stay open although their envelopes were
    // silenced.
    EXPECT_TRUE (p->voices[0].voice.gate);
    EXPECT_TRUE (p->voices[2].voice.gate);

    // The counter starts again from 1; the older slots keep their larger ages.
    play (*p, { { juce::MidiMessage::noteOn (1, 72, (juce::uint8)100), 0 } });
    EXPECT_EQ (p->noteCounter, 1u);
    // Slot 0 still holds note 60 and is marked active, yet its idle envelope makes it the first
    // free slot.
    EXPECT_EQ (p->voices[0].note, 72); // first idle slot after preparing
    EXPECT_EQ (p->voices[0].age, 1u);
    // Slot 2's age of 3 is now larger than the newest note's age of 1, so ages no longer follow
    // the order of play after preparing.
    EXPECT_EQ (p->voices[2].age, 3u);
}

TEST (PrepareToPlay, LowRateFloorsTheVoiceButNotTheLadder)
{
    auto p = makeProcessor();
    // 4000 Hz is below the voice's floor of 8000 Hz; the filter is still given the host rate
    // unchanged.
    p->prepareToPlay (4000.0, 64);
    for (const auto& slot : p->voices)
    {
        EXPECT_EQ (slot.voice.sampleRate, 8000.0);
        EXPECT_EQ (slot.voice.filter.sampleRate, 4000.0);
    }
}

//==============================================================================
TEST (ProcessorNoOps, ChangeProgramNameChangesNoName)
{
    auto p = makeProcessor();
    std::vector<juce::String> names;
    for (int i = 0; i < p->getNumPrograms(); ++i)
        names.push_back (p->getProgramName (i));

    // Also tries indices -1 and getNumPrograms(), one past each end of the range.
    for (int i = -1; i <= p->getNumPrograms(); ++i)
        p->changeProgramName (i, "Renamed");

    for (int i = 0; i < p->getNumPrograms(); ++i)
        EXPECT_EQ (p->getProgramName (i), names[static_cast<std::size_t> (i)]);
    EXPECT_EQ (p->getCurrentProgram(), 0);
}

TEST (ProcessorNoOps, ReleaseResourcesChangesNothing)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 128);
    // The pitch wheel at 12000 leaves a non-zero bend, which the end of the test checks is kept.
    play (*p, { { juce::MidiMessage::noteOn (1, 60, (juce::uint8)90), 3 },
                { juce::MidiMessage::pitchWheel (1, 12000), 5 } });

    const auto slots = slotFields (*p);
    const auto counter = p->noteCounter;
    const auto cables = p->getCables();
    std::vector<float> values;
    for (auto* parameter : p->getParameters())
        values.push_back (parameter->getValue());
    std::vector<tesk::EnvelopeStage> stages;
    std::vector<float> levels;
    for (const auto& slot : p->voices)
    {
        stages.push_back (slot.voice.envelope.stage);
        levels.push_back (slot.voice.envelope.level);
    }

    p->releaseResources();

    EXPECT_EQ (slotFields (*p), slots);
    EXPECT_EQ (p->noteCounter, counter);
    // Only the number of cables is compared, not their contents.
    EXPECT_EQ (p->getCables().size(), cables.size());
    for (int i = 0; i < p->getParameters().size(); ++i)
        EXPECT_EQ (p->getParameters()[i]->getValue(), values[static_cast<std::size_t> (i)]);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    for (std::size_t i = 0; i < p->voices.size(); ++i)
    {
        EXPECT_EQ (p->voices[i].voice.envelope.stage, stages[i]);
        EXPECT_EQ (p->voices[i].voice.envelope.level, levels[i]);
        EXPECT_EQ (p->voices[i].voice.sampleRate, 48000.0);
        EXPECT_NE (p->voices[i].voice.pitchBend, 0.0f);
    }
}

} // namespace
