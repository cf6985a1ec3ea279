// The cable patch and its mirror in the state tree: what getCables hands out,
// what setCables puts in place, and the "PATCHES" child it rebuilds, which is
// what the next save writes.

#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using tesk::Cable;
using tesk::PluginProcessor;
using testsupport::makeCable;
using testsupport::sameCables;

// Counts direct children of the given type only; grandchildren are not visited.
int countChildren (const juce::ValueTree& tree, const char* type)
{
    int n = 0;
    for (const auto& child : tree)
        if (child.hasType (type))
            ++n;
    return n;
}

// On a tree with no children, getChild(-1) yields an invalid tree, so hasType is false and the
// checks fail instead of crashing.
juce::ValueTree lastChild (const juce::ValueTree& tree)
{
    return tree.getChild (tree.getNumChildren() - 1);
}

// Goes through the same binary form a host would store; the result is null if the block cannot be
// read back as XML.
std::unique_ptr<juce::XmlElement> savedXml (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

// Source is i mod 5 and destination i mod 7. Depths run from -0.2 upward in steps of 0.01, passing
// near zero at i = 20, and colours 0xff000000 + i are all distinct.
std::vector<Cable> numberedCables (int count)
{
    std::vector<Cable> list;
    for (int i = 0; i < count; ++i)
        list.push_back (
            makeCable (i % 5, i % 7, 0.01f * static_cast<float> (i) - 0.2f, 0xff000000u + static_cast<uint32_t> (i)));
    return list;
}

struct CableList : ::testing::Test
{
    // Each test gets a processor straight from the constructor, with nothing reset.
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
};

TEST_F (CableList, AFreshProcessorHasNoCablesAndAnEmptyPatchesChildLast)
{
    EXPECT_TRUE (processor->getCables().empty());

    const auto& state = processor->apvts.state;
    EXPECT_EQ (countChildren (state, "PATCHES"), 1);
    // PATCHES must be the last child of the state tree.
    EXPECT_TRUE (lastChild (state).hasType ("PATCHES"));
    EXPECT_EQ (lastChild (state).getNumChildren(), 0);
}

TEST_F (CableList, GetCablesReturnsTheListAsSetInOrder)
{
    const std::vector<Cable> list { makeCable (0, 4, 0.34f, 0xffff8a2au), makeCable (4, 5, -0.5f, 0x00000001u),
                                    makeCable (2, 4, 0.11f, 0xffa77cffu) };
    processor->setCables (list);
    EXPECT_TRUE (sameCables (processor->getCables(), list));

    // The copy is the caller's own.
    auto copy = processor->getCables();
    copy.clear();
    EXPECT_TRUE (sameCables (processor->getCables(), list));
}

TEST_F (CableList, PatchesChildMirrorsTheListWithTypedProperties)
{
    struct Row
    {
        Cable cable;
        juce::int64 colourValue; // the colour zero-extended to 64 bits
    };
    // The expected colour is zero-extended: 0x80000000 must come back as 2147483648, not as a
    // negative number, and 0xffffffff as 4294967295.
    const Row rows[] = {
        { makeCable (0, 4, 0.34f, 0xffff8a2au), 4294937130LL },
        { makeCable (4, 6, -1.5f, 0x00000001u), 1LL },
        { makeCable (3, 0, 0.0f, 0x80000000u), 2147483648LL },
        { makeCable (9, -3, 1.0e-7f, 0xffffffffu), 4294967295LL }, // out-of-range jacks are stored as given
    };

    std::vector<Cable> list;
    for (const auto& row : rows)
        list.push_back (row.cable);
    processor->setCables (list);

    const auto& state = processor->apvts.state;
    ASSERT_EQ (countChildren (state, "PATCHES"), 1);
    const auto patches = lastChild (state);
    ASSERT_TRUE (patches.hasType ("PATCHES"));
    // The PATCHES node itself carries no properties; each cable is a child node.
    EXPECT_EQ (patches.getNumProperties(), 0);
    ASSERT_EQ (patches.getNumChildren(), static_cast<int> (std::size (rows)));

    for (int i = 0; i < patches.getNumChildren(); ++i)
    {
        SCOPED_TRACE (i);
        const auto node = patches.getChild (i);
        const auto& row = rows[i];
        EXPECT_TRUE (node.hasType ("CABLE"));

        // Exactly four properties, in the order source, destination, depth, colour.
        ASSERT_EQ (node.getNumProperties(), 4);
        EXPECT_EQ (node.getPropertyName (0).toString(), "source");
        EXPECT_EQ (node.getPropertyName (1).toString(), "destination");
        EXPECT_EQ (node.getPropertyName (2).toString(), "depth");
        EXPECT_EQ (node.getPropertyName (3).toString(), "colour");

        const auto& source = node["source"];
        const auto& destination = node["destination"];
        const auto& depth = node["depth"];
        const auto& colour = node["colour"];

        EXPECT_TRUE (source.isInt());
        EXPECT_EQ (static_cast<int> (source), row.cable.source);
        EXPECT_TRUE (destination.isInt());
        EXPECT_EQ (static_cast<int> (destination), row.cable.destination);
        // The depth is stored as a double equal to the float widened, so an exact comparison holds
        // even for 1e-7.
        EXPECT_TRUE (depth.isDouble());
        EXPECT_EQ (static_cast<double> (depth), static_cast<double> (row.cable.depth));
        EXPECT_TRUE (colour.isInt64());
        EXPECT_EQ (static_cast<juce::int64> (colour), row.colourValue);
    }
}

TEST_F (CableList, AnEmptyListLeavesAnEmptyPatchesChildLast)
{
    processor->setCables (numberedCables (3));
    // Emptying the list shrinks PATCHES to no children rather than removing it.
    processor->setCables ({});

    EXPECT_TRUE (processor->getCables().empty());
    const auto& state = processor->apvts.state;
    EXPECT_EQ (countChildren (state, "PATCHES"), 1);
    const auto patches = lastChild (state);
    EXPECT_TRUE (patches.hasType ("PATCHES"));
    EXPECT_EQ (patches.getNumChildren(), 0);
    EXPECT_EQ (patches.getNumProperties(), 0);

    // The saved XML still carries the empty PATCHES element.
    const auto xml = savedXml (*processor);
    ASSERT_NE (xml, nullptr);
    const auto* saved = xml->getChildByName ("PATCHES");
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getNumChildElements(), 0);
}

TEST_F (CableList, SetCablesReplacesEveryPatchesChildOfARestoredState)
{
    // A restored block carrying two "PATCHES" children, the first of them
    // before the parameters: only the first one is read, both stay in the tree
    // as loaded, and the next edit must leave exactly one behind.
    auto xml = savedXml (*processor);
    ASSERT_NE (xml, nullptr);
    // The saved PATCHES is removed; one PATCHES is then inserted at index 0, ahead of the
    // parameters, and a three-cable one is appended at the end.
    xml->deleteAllChildElementsWithTagName ("PATCHES");

    auto* first = new juce::XmlElement ("PATCHES");
    auto* cable = first->createNewChildElement ("CABLE");
    cable->setAttribute ("source", 1);
    cable->setAttribute ("destination", 5);
    cable->setAttribute ("depth", 0.25);
    // The colour is given as a decimal string; the restored cable is expected to read it as
    // 0xffff8a2a.
    cable->setAttribute ("colour", "4294937130");
    xml->insertChildElement (first, 0);

    auto* stale = xml->createNewChildElement ("PATCHES");
    for (int i = 0; i < 3; ++i)
    {
        auto* c = stale->createNewChildElement ("CABLE");
        c->setAttribute ("source", 2);
        c->setAttribute ("destination", 4);
        c->setAttribute ("depth", 0.5);
        c->setAttribute ("colour", 1);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_TRUE (sameCables (processor->getCables(), { makeCable (1, 5, 0.25f, 0xffff8a2au) }));
    // Restoring leaves both PATCHES children in the tree as loaded.
    EXPECT_EQ (countChildren (processor->apvts.state, "PATCHES"), 2);

    const std::vector<Cable> edited { makeCable (3, 1, -0.75f, 0xffc7e94au) };
    // The edit removes both PATCHES children and leaves a single one, last in the tree.
    processor->setCables (edited);

    const auto& state = processor->apvts.state;
    EXPECT_EQ (countChildren (state, "PATCHES"), 1);
    EXPECT_TRUE (lastChild (state).hasType ("PATCHES"));
    EXPECT_EQ (lastChild (state).getNumChildren(), 1);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    const auto savedTree = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (savedTree, nullptr);
    int savedPatches = 0;
    for (auto* child : savedTree->getChildIterator())
        if (child->hasTagName ("PATCHES"))
            ++savedPatches;
    EXPECT_EQ (savedPatches, 1);

    // A fresh processor restored from the new save gets exactly the edited list.
    auto fresh = std::make_unique<PluginProcessor>();
    fresh->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_TRUE (sameCables (fresh->getCables(), edited));
}

TEST_F (CableList, ListsLongerThanSixteenAreKeptWhole)
{
    const auto list = numberedCables (40);
    processor->setCables (list);

    EXPECT_TRUE (sameCables (processor->getCables(), list));
    EXPECT_EQ (lastChild (processor->apvts.state).getNumChildren(), 40);

    // The voices play the first sixteen; the stored list stays whole.
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // The note-on is sent in the first block only; the buffer is cleared afterwards so later
    // blocks don't retrigger it.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    // Twenty blocks of 256 samples.
    for (int block = 0; block < 20; ++block)
    {
        processor->processBlock (buffer, midi);
        midi.clear();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    EXPECT_TRUE (sameCables (processor->getCables(), list));

    const auto xml = savedXml (*processor);
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("PATCHES"), nullptr);
    EXPECT_EQ (xml->getChildByName ("PATCHES")->getNumChildElements(), 40);
}

TEST_F (CableList, SetCablesLeavesTheParametersAlone)
{
    // Each parameter's normalised value is recorded after program 21 loads, then compared one by
    // one after setCables.
    processor->loadProgram (21);
    std::vector<float> before;
    for (auto* parameter : processor->getParameters())
        before.push_back (parameter->getValue());

    processor->setCables (numberedCables (5));

    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), static_cast<int> (before.size()));
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i]->getValue(), before[static_cast<std::size_t> (i)]) << i;
    // The current program index is unchanged as well.
    EXPECT_EQ (processor->getCurrentProgram(), 21);
}

} // namespace
