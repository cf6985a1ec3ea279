// The saved state: the exact bytes of a block, round trips, blocks that are
// odd but still states of this instrument, blocks that are not and must change
// nothing, and saves, restores and cable edits running on different threads.

#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using tesk::Cable;
using tesk::PluginProcessor;
using testsupport::makeCable;
using testsupport::normalisedValues;
using testsupport::plainValue;
using testsupport::sameCables;
using testsupport::save;

//==============================================================================
void restore (PluginProcessor& p, const std::string& bytes)
{
    // Both restore paths in these tests go through setStateInformation, as a host would call it.
    p.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
}

std::string littleEndian (uint32_t v)
{
    // Four bytes, least significant first: 1000 becomes e8 03 00 00.
    std::string s (4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t> (i)] = static_cast<char> ((v >> (8 * i)) & 0xffu);
    return s;
}

// JUCE's XML block: magic, text length, text, one zero byte.
std::string wrap (const std::string& text, uint32_t lengthField)
{
    // The final zero byte is not counted in the length field, so a well-formed block is nine bytes
    // longer than its text.
    return "VC2!" + littleEndian (lengthField) + text + std::string (1, '\0');
}

std::string wrap (const std::string& text)
{
    // The length field always matches the text here, so only the text itself can make such a block
    // wrong.
    return wrap (text, static_cast<uint32_t> (text.size()));
}

// The XML text of a block this processor wrote.
std::string textOf (const std::string& block)
{
    // Skips the four magic bytes and the four length bytes, then drops the final zero byte: size -
    // 9 characters from offset 8.
    return block.substr (8, block.size() - 9);
}

std::string replaceAll (std::string text, const std::string& from, const std::string& to)
{
    // Reporting a miss means a case whose edit did not apply cannot pass just by restoring the
    // donor unchanged.
    if (text.find (from) == std::string::npos)
        ADD_FAILURE() << "nothing to replace: " << from;

    // The next search starts after the inserted text. A replacement that contains the searched
    // text, such as one ending in "<PATCHES>", is therefore not found and replaced again without
    // end.
    for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
        text.replace (at, from.size(), to);
    return text;
}

// Replaces everything between "<PATCHES" and "</PATCHES>" (or the
// self-closed empty element) with the given element text.
std::string withPatches (const std::string& text, const std::string& patchesElement)
{
    const auto begin = text.find ("<PATCHES");
    if (begin == std::string::npos)
    {
        ADD_FAILURE() << "no PATCHES element to replace";
        return text;
    }

    auto end = text.find ("</PATCHES>", begin);
    // Without a closing tag the element has to be self-closed, so the cut ends just after the
    // first "/>" that follows it.
    end = end == std::string::npos ? text.find ("/>", begin) + 2 : end + 10;
    return text.substr (0, begin) + patchesElement + text.substr (end);
}

std::string withParamValue (const std::string& text, const std::string& id, const std::string& value)
{
    // Relies on id coming before value inside each PARAM, the attribute order the block format
    // test checks.
    const std::string key = "<PARAM id=\"" + id + "\" value=\"";
    const auto at = text.find (key);
    if (at == std::string::npos)
    {
        ADD_FAILURE() << "no PARAM " << id;
        return text;
    }
    const auto start = at + key.size();
    // The old value ends at the next quote, so only the text between the quotes changes.
    const auto end = text.find ('"', start);
    return text.substr (0, start) + value + text.substr (end);
}

// The donor state with the bytes inside a root attribute: everything else
// about the block is a valid state.
std::string withRootAttribute (const std::string& text, const std::string& valueBytes)
{
    // Every "<TESK_STATE>" gains the attribute. A saved state holds that text once, as the root's
    // opening tag.
    return replaceAll (text, "<TESK_STATE>", "<TESK_STATE note=\"" + valueBytes + "\">");
}

std::string cableElement (const std::string& attributes)
{
    return "<CABLE " + attributes + "/>";
}

// Source cycles through 0 to 4 and destination through 0 to 6. Depth starts at -0.3 and rises by
// 0.001, repeating every 1000 cables, and each index gets its own colour. For example, i = 7 gives
// source 2, destination 0, depth about -0.293 and colour 0xff000007.
std::vector<Cable> numberedCables (int count)
{
    std::vector<Cable> list;
    for (int i = 0; i < count; ++i)
        list.push_back (makeCable (i % 5, i % 7, 0.001f * static_cast<float> (i % 1000) - 0.3f,
                                   0xff000000u + static_cast<uint32_t> (i)));
    return list;
}

// Nine significant digits: enough to bring every float back exactly.
std::string floatText (float value)
{
    char text[32];
    // The float is widened to double, which is exact, before it is formatted.
    std::snprintf (text, sizeof (text), "%.9g", static_cast<double> (value));
    return text;
}

std::string patchesOf (const std::vector<Cable>& list)
{
    // Each cable is written with its attributes in the order source, destination, depth, colour.
    std::string s = "<PATCHES>";
    for (const auto& c : list)
        s +=
            cableElement ("source=\"" + std::to_string (c.source) + "\" destination=\"" + std::to_string (c.destination)
                          + "\" depth=\"" + floatText (c.depth) + "\" colour=\"" + std::to_string (c.colour) + "\"");
    return s + "</PATCHES>";
}

// The plain value a parameter holds at its default, and at the top of its
// range, as its own range snaps them.
float plainDefault (PluginProcessor& p, const char* id)
{
    auto* parameter = p.apvts.getParameter (id);
    // The default is stored in normalised form. Converting it back applies the range's own mapping
    // and snapping, which gives the plain value a fallback to the default leaves in the tree.
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

// 1.0 is the top of the normalised range, so this is the range's end after snapping.
float plainMaximum (PluginProcessor& p, const char* id)
{
    return p.apvts.getParameter (id)->convertFrom0to1 (1.0f);
}

// Counts direct children of the saved tree with this tag.
int countSavedChildren (const std::string& block, const char* tag)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (block).c_str()));
    // -1 marks text that did not parse, which keeps it apart from a parsed tree that has no such
    // child.
    if (xml == nullptr)
        return -1;

    int n = 0;
    for (auto* child : xml->getChildIterator())
        if (child->hasTagName (tag))
            ++n;
    return n;
}

// Every parameter finite and inside its range, every cable depth finite, and
// a played note renders finite audio.
void expectSane (PluginProcessor& p)
{
    // Each parameter is checked as a plain value from the tree against its own normalisable range.
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const float plain = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        EXPECT_TRUE (std::isfinite (plain)) << ranged->getParameterID();
        EXPECT_GE (plain, range.start) << ranged->getParameterID();
        EXPECT_LE (plain, range.end) << ranged->getParameterID();
    }

    for (const auto& cable : p.getCables())
        EXPECT_TRUE (std::isfinite (cable.depth));

    // Preparing here lets the check work on processors that were never prepared. Eight blocks of
    // 256 samples render 2048 samples in all.
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // The note-on is in the first block only. The MIDI buffer is cleared after that block, so the
    // other seven render the held note.
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.9f), 0);
    bool finite = true;
    for (int block = 0; block < 8; ++block)
    {
        p.processBlock (buffer, midi);
        midi.clear();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
    }
    EXPECT_TRUE (finite);
}

//==============================================================================
TEST (StateBlock, HasJuceXmlBlockFormat)
{
    auto p = std::make_unique<PluginProcessor>();
    p->loadProgram (2); // "Acid Wob 01 — Rubber": cutoff 900, one cable lfo to cutoff, 0.34, 0xffff8a2a
    const auto block = save (*p);

    // Nine bytes of header and zero byte, plus at least one byte of text.
    ASSERT_GT (block.size(), 9u);
    EXPECT_EQ (block.substr (0, 4), "VC2!");
    const auto* bytes = reinterpret_cast<const unsigned char*> (block.data());
    // Reads bytes 4 to 7, least significant first. The top byte is cast before its shift so that
    // the shift stays in 32-bit unsigned arithmetic.
    const uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<uint32_t> (bytes[7]) << 24);
    EXPECT_EQ (length, block.size() - 9);
    EXPECT_EQ (block.back(), '\0');

    const auto text = textOf (block);
    // The text holds no zero byte and no line breaks: the whole state is a single line.
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    // rfind from position 0 can match only at the start. This checks that the text opens with the
    // declaration, one space and the root tag.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TESK_STATE>", 0), 0u) << text.substr (0, 60);
    // 4294937130 is 0xffff8a2a in decimal; the colour is saved as an unsigned number.
    const std::string tail = "colour=\"4294937130\"/></PATCHES></TESK_STATE>";
    ASSERT_GE (text.size(), tail.size());
    EXPECT_EQ (text.substr (text.size() - tail.size()), tail);
    EXPECT_NE (text.find ("<PATCHES><CABLE source=\"0\" destination=\"4\" depth=\""), std::string::npos);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.c_str()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TESK_STATE"));
    // The root carries no attributes, so the whole state lives in its children.
    EXPECT_EQ (xml->getNumAttributes(), 0);

    const char* const ids[] = { "osc1Wave",     "osc2Wave",    "osc1Octave", "osc2Octave", "osc2Tune",
                                "pulseWidth1",  "pulseWidth2", "drift",      "hardSync",   "osc1Level",
                                "osc2Level",    "subLevel",    "noiseLevel", "mixerDrive", "cutoff",
                                "resonance",    "filterEnv",   "keyTrack",   "attack",     "decay",
                                "sustain",      "release",     "lfoRate",    "lfoShape",   "sampleHoldRate",
                                "attenuverter", "hpf",         "reverbMix",  "reverbSize", "output",
                                "glide",        "seqEnable",   "seqLength",  "seqRate",    "seqGate" };
    // Thirty-five named IDs plus step1 to step16 give the 51 parameters.
    std::vector<juce::String> expectedIds (std::begin (ids), std::end (ids));
    for (int n = 1; n <= 16; ++n)
        expectedIds.push_back ("step" + juce::String (n));

    // One "PARAM" per parameter, in the order JUCE's parameter tree made them,
    // then "PATCHES" as the last child.
    ASSERT_EQ (xml->getNumChildElements(), 52);
    std::set<juce::String> savedIds;
    // Only the first 51 children are PARAMs. Their IDs are compared as a set, so the order of the
    // IDs is not checked here.
    for (int i = 0; i < 51; ++i)
    {
        const auto* param = xml->getChildElement (i);
        EXPECT_TRUE (param->hasTagName ("PARAM"));
        EXPECT_EQ (param->getNumAttributes(), 2);
        EXPECT_EQ (param->getAttributeName (0), "id");
        EXPECT_EQ (param->getAttributeName (1), "value");
        savedIds.insert (param->getStringAttribute ("id"));
    }
    EXPECT_EQ (savedIds, std::set<juce::String> (expectedIds.begin(), expectedIds.end()));
    EXPECT_EQ (xml->getChildByAttribute ("id", "cutoff")->getDoubleAttribute ("value"), 900.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "osc1Wave")->getDoubleAttribute ("value"), 2.0);

    // PATCHES is the 52nd child, at index 51.
    const auto* patches = xml->getChildElement (51);
    ASSERT_TRUE (patches->hasTagName ("PATCHES"));
    EXPECT_EQ (patches->getNumAttributes(), 0);
    ASSERT_EQ (patches->getNumChildElements(), 1);
    const auto* cable = patches->getChildElement (0);
    EXPECT_TRUE (cable->hasTagName ("CABLE"));
    ASSERT_EQ (cable->getNumAttributes(), 4);
    EXPECT_EQ (cable->getAttributeName (0), "source");
    EXPECT_EQ (cable->getAttributeName (1), "destination");
    EXPECT_EQ (cable->getAttributeName (2), "depth");
    EXPECT_EQ (cable->getAttributeName (3), "colour");
    const auto depthText = cable->getStringAttribute ("depth").toStdString();
    // The depth text must read back as the float 0.34f widened to double, not as the double 0.34.
    EXPECT_EQ (std::strtod (depthText.c_str(), nullptr), static_cast<double> (0.34f)) << depthText;
}

TEST (StateBlock, TwoSavesWithoutAChangeAreIdentical)
{
    auto p = std::make_unique<PluginProcessor>();
    p->loadProgram (23);
    p->setCables (numberedCables (5));
    // Two saves with nothing in between are expected to produce byte-identical blocks.
    EXPECT_EQ (save (*p), save (*p));
}

//==============================================================================
struct StateRoundTrip : ::testing::Test
{
    // Cables that stress every field: out-of-range jacks, depths that need all
    // nine digits of a float, tiny, huge and negative ones, colours with the
    // top bit set, zero and all ones.
    const std::vector<Cable> cables {
        makeCable (0, 4, 0.34f, 0xffff8a2au),           makeCable (4, 6, -0.1f, 0x00000000u),
        makeCable (2, 3, 1.0f / 3.0f, 0xffffffffu),     makeCable (3, 5, 3.4028235e38f, 0x80000000u),
        makeCable (1, 0, -1.1754944e-38f, 0x7fffffffu), makeCable (9, -2, 1.0e-7f, 0x00000001u),
        makeCable (-7, 100, 16777216.0f, 0xffc7e94au),  makeCable (0, 0, -0.0f, 0xff72dce8u),
    };

    // gtest builds a new fixture object for each test, so every test starts from its own
    // processor.
    std::unique_ptr<PluginProcessor> original = std::make_unique<PluginProcessor>();

    void SetUp() override
    {
        // Program 23 is loaded, then four parameters are moved and the cables replaced, so the
        // saved state matches no preset.
        original->loadProgram (23);
        original->apvts.getParameter ("cutoff")->setValueNotifyingHost (0.3f);
        // Normalised 0.0 and 1.0 put step16 and osc2Octave at the ends of their ranges, -24 and 4,
        // as the fresh-processor test checks.
        original->apvts.getParameter ("step16")->setValueNotifyingHost (0.0f);
        original->apvts.getParameter ("osc2Octave")->setValueNotifyingHost (1.0f);
        original->apvts.getParameter ("output")->setValueNotifyingHost (0.77f);
        original->setCables (cables);
    }

    // Compares cables, normalised values and the plain values in the tree. The plain values are
    // compared exactly, with no tolerance.
    void expectSameAsOriginal (PluginProcessor& p)
    {
        EXPECT_TRUE (sameCables (p.getCables(), cables));
        EXPECT_EQ (normalisedValues (p), normalisedValues (*original));
        for (auto* parameter : original->getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            EXPECT_EQ (p.apvts.getRawParameterValue (id)->load(), original->apvts.getRawParameterValue (id)->load())
                << id;
        }
    }
};

TEST_F (StateRoundTrip, RestoresCablesAndParametersIntoTheSameProcessor)
{
    const auto block = save (*original);
    // Program 5 and an empty cable list come first, so the restore has to bring both back.
    original->loadProgram (5);
    original->setCables ({});
    restore (*original, block);

    EXPECT_TRUE (sameCables (original->getCables(), cables));
    // The restored processor saves the very bytes it was restored from.
    EXPECT_EQ (save (*original), block);
}

TEST_F (StateRoundTrip, RestoresCablesAndParametersIntoAFreshProcessor)
{
    const auto block = save (*original);
    auto fresh = std::make_unique<PluginProcessor>();
    // A processor never used before, so nothing in it matches the saved state until the restore.
    restore (*fresh, block);

    expectSameAsOriginal (*fresh);
    EXPECT_EQ (plainValue (*fresh, "step16"), -24.0f);
    EXPECT_EQ (plainValue (*fresh, "osc2Octave"), 4.0f);
    EXPECT_EQ (save (*fresh), block);
}

TEST_F (StateRoundTrip, RestoringDoesNotChangeTheCurrentProgram)
{
    const auto block = save (*original); // saved while program 23 was current
    auto other = std::make_unique<PluginProcessor>();
    other->loadProgram (9);
    restore (*other, block);

    EXPECT_EQ (other->getCurrentProgram(), 9);
    expectSameAsOriginal (*other);
}

//==============================================================================
// Blocks that are states of this instrument, though not as this processor
// writes them. Each row builds a block from the text of a donor state and
// checks what the restore made of it.
struct ValidBlockCase
{
    // Shown in the trace when a check of this case fails.
    const char* name;
    // Builds the whole block, header included, from the donor's XML text.
    std::function<std::string (const std::string& donorText)> makeBlock;
    // Receives the restored processor, the donor and the block, so a check can compare against any
    // of them.
    std::function<void (PluginProcessor& restored, PluginProcessor& donor, const std::string& block)> check;
};

void expectDonorParameters (PluginProcessor& restored, PluginProcessor& donor)
{
    // Compares normalised values only; the plain values follow from them through each range.
    EXPECT_EQ (normalisedValues (restored), normalisedValues (donor));
}

std::vector<ValidBlockCase> validBlockCases()
{
    return {
        { "no PATCHES child", [] (const std::string& text) { return wrap (withPatches (text, "")); },
          [] (PluginProcessor& restored, PluginProcessor& donor, const std::string&)
          {
              // With PATCHES replaced by nothing, the parameters still come from the donor and the
              // cable list is empty.
              expectDonorParameters (restored, donor);
              EXPECT_TRUE (restored.getCables().empty());
              const auto saved = save (restored);
              // A save right after the restore holds no PATCHES child.
              EXPECT_EQ (countSavedChildren (saved, "PATCHES"), 0);

              // The next edit brings one back, as the last child.
              restored.setCables ({ makeCable (1, 2, 0.5f, 7u) });
              // The child at getNumChildren() - 1 is the last child of the tree.
              EXPECT_TRUE (
                  restored.apvts.state.getChild (restored.apvts.state.getNumChildren() - 1).hasType ("PATCHES"));
              EXPECT_EQ (countSavedChildren (save (restored), "PATCHES"), 1);
          } },

        { "empty PATCHES child", [] (const std::string& text) { return wrap (withPatches (text, "<PATCHES/>")); },
          [] (PluginProcessor& restored, PluginProcessor& donor, const std::string&)
          {
              expectDonorParameters (restored, donor);
              // A self-closed PATCHES reads as an empty list.
              EXPECT_TRUE (restored.getCables().empty());
          } },

        { "twenty cables",
          [] (const std::string& text) { return wrap (withPatches (text, patchesOf (numberedCables (20)))); },
          [] (PluginProcessor& restored, PluginProcessor&, const std::string& block)
          {
              // All twenty cables come back in the order they were written.
              EXPECT_TRUE (sameCables (restored.getCables(), numberedCables (20)));
              const auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (save (restored)).c_str()));
              ASSERT_NE (xml, nullptr);
              ASSERT_NE (xml->getChildByName ("PATCHES"), nullptr);
              EXPECT_EQ (xml->getChildByName ("PATCHES")->getNumChildElements(), 20);

              auto fresh = std::make_unique<PluginProcessor>();
              // A second processor restored from the first one's save writes the original block
              // again, byte for byte.
              restore (*fresh, save (restored));
              EXPECT_TRUE (sameCables (fresh->getCables(), numberedCables (20)));
              EXPECT_EQ (save (*fresh), block);
          } },

        { "ten thousand cables",
          [] (const std::string& text) { return wrap (withPatches (text, patchesOf (numberedCables (10000)))); },
          [] (PluginProcessor& restored, PluginProcessor&, const std::string&)
          {
              EXPECT_TRUE (sameCables (restored.getCables(), numberedCables (10000)));
              // The tree holds one child per cable, all 10,000 of them.
              EXPECT_EQ (restored.apvts.state.getChildWithName ("PATCHES").getNumChildren(), 10000);
          } },

        { "children of PATCHES that are not CABLE, and missing properties",
          [] (const std::string& text)
          {
              // The children are a WIRE, an empty CABLE, a CABLE with only destination and colour,
              // one with unreadable values, and a nested PATCHES that has a CABLE of its own.
              return wrap (withPatches (text, "<PATCHES><WIRE source=\"2\" extra=\"kept\"/><CABLE/>"
                                              "<CABLE destination=\"6\" colour=\"255\"/>"
                                              "<CABLE source=\"abc\" destination=\"\" depth=\"x\" colour=\"-\"/>"
                                              "<PATCHES source=\"3\" depth=\"0.5\"><CABLE source=\"1\"/></PATCHES>"
                                              "</PATCHES>"));
          },
          [] (PluginProcessor& restored, PluginProcessor& donor, const std::string&)
          {
              expectDonorParameters (restored, donor);
              // Each direct child counts as a cable whatever its tag, and absent or unreadable
              // properties read as 0. The nested PATCHES gives (3, 0, 0.5, 0), and its inner CABLE
              // is not read.
              EXPECT_TRUE (sameCables (restored.getCables(), { makeCable (2, 0, 0.0f, 0u), makeCable (0, 0, 0.0f, 0u),
                                                               makeCable (0, 6, 0.0f, 255u), makeCable (0, 0, 0.0f, 0u),
                                                               makeCable (3, 0, 0.5f, 0u) }));
              // Kept as loaded until the next edit.
              EXPECT_NE (save (restored).find ("<WIRE source=\"2\" extra=\"kept\"/>"), std::string::npos);
          } },

        { "negative and huge colours",
          [] (const std::string& text)
          {
              return wrap (withPatches (
                  text, "<PATCHES>" + cableElement ("colour=\"-1\"") + cableElement ("colour=\"-2147483648\"")
                            + cableElement ("colour=\"-30000\"") + cableElement ("colour=\"4294967296\"")
                            + cableElement ("colour=\"4294967297\"")
                            + cableElement ("colour=\"99999999999999999999999\"")
                            + cableElement ("colour=\"-99999999999999999999999\"") + "</PATCHES>"));
          },
          [] (PluginProcessor& restored, PluginProcessor&, const std::string&)
          {
              const auto list = restored.getCables();
              // Colours wrap modulo 2^32: -1 becomes 0xffffffff, -30000 becomes 4294967296 - 30000
              // = 4294937296, 4294967296 becomes 0 and 4294967297 becomes 1.
              const uint32_t expected[] = { 0xffffffffu, 0x80000000u, 4294937296u, 0u, 1u,
                                            0xf67fffffu,   // 99999999999999999999999 mod 2^32
                                            0x09800001u }; // its negation mod 2^32
              ASSERT_EQ (list.size(), std::size (expected));
              for (std::size_t i = 0; i < list.size(); ++i)
                  EXPECT_EQ (list[i].colour, expected[i]) << i;
          } },

        { "two PATCHES children",
          [] (const std::string& text)
          {
              // A first PATCHES with one cable is followed by a second with four; only the first
              // is read.
              return wrap (withPatches (
                  text, "<PATCHES>" + cableElement ("source=\"1\" destination=\"2\" depth=\"0.25\" colour=\"3\"")
                            + "</PATCHES>" + patchesOf (numberedCables (4))));
          },
          [] (PluginProcessor& restored, PluginProcessor&, const std::string&)
          { EXPECT_TRUE (sameCables (restored.getCables(), { makeCable (1, 2, 0.25f, 3u) })); } },

        { "non-finite parameter values and depths",
          [] (const std::string& text)
          {
              // Four parameters get non-finite texts, with NaN spelt two ways.
              auto t = withParamValue (text, "cutoff", "nan");
              t = withParamValue (t, "resonance", "inf");
              t = withParamValue (t, "filterEnv", "-inf");
              t = withParamValue (t, "output", "NaN");
              return wrap (withPatches (
                  t, "<PATCHES>" + cableElement ("source=\"0\" destination=\"4\" depth=\"nan\" colour=\"1\"")
                         + cableElement ("source=\"1\" destination=\"4\" depth=\"inf\" colour=\"2\"")
                         + cableElement ("source=\"2\" destination=\"4\" depth=\"-inf\" colour=\"3\"") + "</PATCHES>"));
          },
          [] (PluginProcessor& restored, PluginProcessor&, const std::string&)
          {
              // Each falls back to its parameter's default (1800, 0.22, 0.35, -6).
              for (const char* id : { "cutoff", "resonance", "filterEnv", "output" })
                  EXPECT_EQ (plainValue (restored, id), plainDefault (restored, id)) << id;
              EXPECT_NEAR (plainValue (restored, "cutoff"), 1800.0f, 1.0e-3f);
              EXPECT_NEAR (plainValue (restored, "resonance"), 0.22f, 1.0e-6f);
              EXPECT_NEAR (plainValue (restored, "filterEnv"), 0.35f, 1.0e-6f);
              EXPECT_NEAR (plainValue (restored, "output"), -6.0f, 1.0e-5f);
              // Non-finite depths read as 0, while source, destination and colour are kept.
              EXPECT_TRUE (sameCables (restored.getCables(), { makeCable (0, 4, 0.0f, 1u), makeCable (1, 4, 0.0f, 2u),
                                                               makeCable (2, 4, 0.0f, 3u) }));
          } },

        { "huge parameter values and depths",
          [] (const std::string& text)
          {
              // Values far outside the ranges in both directions, some beyond anything a float can
              // hold.
              auto t = withParamValue (text, "cutoff", "1e300");
              t = withParamValue (t, "decay", "-1e300");
              t = withParamValue (t, "lfoRate", "1e30");
              t = withParamValue (t, "seqLength", "-99999999999999999999999");
              t = withParamValue (t, "osc2Octave", "1e38");
              return wrap (withPatches (t, "<PATCHES>" + cableElement ("depth=\"1e300\"")
                                               + cableElement ("depth=\"-1e39\"") + cableElement ("depth=\"1e30\"")
                                               + "</PATCHES>"));
          },
          [] (PluginProcessor& restored, PluginProcessor&, const std::string&)
          {
              // All three cables are kept; their depths only have to be finite, which expectSane
              // checks.
              EXPECT_EQ (restored.getCables().size(), 3u);
              // Values that are too large clamp to the top of the range and values that are too
              // small clamp to the bottom: osc2Octave becomes 4 and seqLength becomes 1.
              EXPECT_EQ (plainValue (restored, "lfoRate"), plainMaximum (restored, "lfoRate"));
              EXPECT_EQ (plainValue (restored, "osc2Octave"), 4.0f);
              EXPECT_EQ (plainValue (restored, "seqLength"), 1.0f);
          } },

        { "numbers whose digits overflow an int",
          [] (const std::string& text)
          {
              // Exponents and digit runs too long for an int.
              auto t = withParamValue (text, "cutoff", "1e99999999999");
              t = withParamValue (t, "decay", "-1e2147483648");
              t = withParamValue (t, "lfoRate", "5e-99999999999");
              t = withParamValue (t, "attack", "2" + std::string (400, '0') + "e-400");
              t = withParamValue (t, "seqLength", "1" + std::string (5000, '0'));
              return wrap (withPatches (
                  t, "<PATCHES>" + cableElement ("depth=\"1e99999999999\"") + cableElement ("depth=\"-1e-99999999999\"")
                         + cableElement ("depth=\"25" + std::string (3000, '0') + "e-3000\"") + "</PATCHES>"));
          },
          [] (PluginProcessor& restored, PluginProcessor&, const std::string&)
          {
              // Infinite values fall back to the default, zero is clamped
              // into the range, and digits beyond the exponent still count.
              for (const char* id : { "cutoff", "decay", "seqLength" })
                  EXPECT_EQ (plainValue (restored, id), plainDefault (restored, id)) << id;
              // 5e-99999999999 reads as 0, which lands on the plain value of normalised 0.
              EXPECT_EQ (plainValue (restored, "lfoRate"),
                         restored.apvts.getParameter ("lfoRate")->convertFrom0to1 (0.0f));
              // 2 followed by 400 zeros, times 10^-400, is exactly 2.
              EXPECT_NEAR (plainValue (restored, "attack"), 2.0f, 1.0e-5f);
              // For the depths, infinity falls back to 0, -1e-99999999999 reads as negative zero,
              // and 25 followed by 3000 zeros times 10^-3000 is 25.
              EXPECT_TRUE (sameCables (restored.getCables(), { makeCable (0, 0, 0.0f, 0u), makeCable (0, 0, -0.0f, 0u),
                                                               makeCable (0, 0, 25.0f, 0u) }));
          } },

        { "length field larger than the data", [] (const std::string& text) { return wrap (text, 0x7fffffffu); },
          [] (PluginProcessor& restored, PluginProcessor& donor, const std::string&)
          {
              // A length field far beyond the end of the data still yields the donor's state.
              expectDonorParameters (restored, donor);
              EXPECT_TRUE (sameCables (restored.getCables(), donor.getCables()));
          } },

        { "length field shorter than the data",
          [] (const std::string& text)
          {
              // The cut falls on the end of the root; the bytes after it are not read.
              return wrap (text + "<junk", static_cast<uint32_t> (text.size()));
          },
          [] (PluginProcessor& restored, PluginProcessor& donor, const std::string&)
          {
              expectDonorParameters (restored, donor);
              EXPECT_TRUE (sameCables (restored.getCables(), donor.getCables()));
          } },

        { "bytes after the root element", [] (const std::string& text) { return wrap (text + "tail <x"); },
          [] (PluginProcessor& restored, PluginProcessor& donor, const std::string&)
          {
              // Text after the closing root tag is ignored.
              expectDonorParameters (restored, donor);
              EXPECT_TRUE (sameCables (restored.getCables(), donor.getCables()));
          } },

        { "well-formed multi-byte text in a root attribute",
          [] (const std::string& text)
          { return wrap (withRootAttribute (text, "Init \xe2\x80\x94 \xf0\x9f\x8e\xb9 \xc3\xa9")); },
          [] (PluginProcessor& restored, PluginProcessor& donor, const std::string&)
          {
              // A multi-byte character in a root attribute does not stop the restore; the
              // attribute itself is not checked.
              expectDonorParameters (restored, donor);
              EXPECT_TRUE (sameCables (restored.getCables(), donor.getCables()));
          } },

        { "comments and a processing instruction",
          [] (const std::string& text)
          { return wrap (replaceAll (text, "<PATCHES>", "<!-- cables --><?tool x?><PATCHES>")); },
          [] (PluginProcessor& restored, PluginProcessor& donor, const std::string&)
          {
              // The comment and the processing instruction between children are passed over.
              expectDonorParameters (restored, donor);
              EXPECT_TRUE (sameCables (restored.getCables(), donor.getCables()));
          } },
    };
}

TEST (StateValidBlocks, RestoreAsStatesOfThisInstrument)
{
    auto donor = std::make_unique<PluginProcessor>();
    // Program 3 brings two cables; moving attack makes the donor's parameters match no preset.
    donor->loadProgram (3); // two cables
    donor->apvts.getParameter ("attack")->setValueNotifyingHost (0.9f);
    const auto donorText = textOf (save (*donor));

    for (const auto& c : validBlockCases())
    {
        SCOPED_TRACE (c.name);
        auto restored = std::make_unique<PluginProcessor>();
        // Program 30 comes first, so a restore that kept the old parameters would fail the donor
        // comparison.
        restored->loadProgram (30);
        const auto block = c.makeBlock (donorText);
        restore (*restored, block);

        c.check (*restored, *donor, block);
        // Restoring any of these states leaves the current program number alone.
        EXPECT_EQ (restored->getCurrentProgram(), 30);
        // Every restored state also has to stay in range and render finite audio.
        expectSane (*restored);
    }
}

//==============================================================================
// Blocks that are not states of this instrument: nothing at all may change.
struct RefusedBlockCase
{
    // Shown in the trace when a check of this case fails.
    const char* name;
    // Builds the whole refused block from the donor's XML text.
    std::function<std::string (const std::string& donorText)> makeBlock;
};

std::string nested (int depth)
{
    std::string s;
    // Each level takes seven characters, "<a>" plus "</a>", so a depth of 33 reserves 231.
    s.reserve (static_cast<std::size_t> (depth) * 7);
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s;
}

std::vector<RefusedBlockCase> refusedBlockCases()
{
    return {
        { "empty block", [] (const std::string&) { return std::string(); } },
        { "eight bytes",
          [] (const std::string& text) { return "VC2!" + littleEndian (static_cast<uint32_t> (text.size())); } },
        { "header and zero byte only", [] (const std::string&) { return wrap ("", 1); } },
        { "wrong magic",
          [] (const std::string& text)
          {
              auto b = wrap (text);
              // Changing byte 3 turns the magic into "VC2?".
              b[3] = '?';
              return b;
          } },
        { "length field 0", [] (const std::string& text) { return wrap (text, 0u); } },
        { "length field with its top bit set",
          [] (const std::string& text) { return wrap (text, 0x80000000u | static_cast<uint32_t> (text.size())); } },
        { "length field all ones", [] (const std::string& text) { return wrap (text, 0xffffffffu); } },
        { "plain XML without the wrapper", [] (const std::string& text) { return text + std::string (1, '\0'); } },
        { "another root type",
          [] (const std::string& text) { return wrap (replaceAll (text, "TESK_STATE", "OTHER_STATE")); } },
        { "root type differing in case",
          [] (const std::string& text) { return wrap (replaceAll (text, "TESK_STATE", "tesk_state")); } },
        { "text cut in the middle", [] (const std::string& text)
          { return wrap (text.substr (0, text.size() / 2), static_cast<uint32_t> (text.size())); } },
        { "length field cutting the text short",
          [] (const std::string& text) { return wrap (text, static_cast<uint32_t> (text.size() - 5)); } },
        { "not XML at all", [] (const std::string&) { return wrap ("hello, this is not a state"); } },
        { "200,000 nested elements", [] (const std::string& text)
          { return wrap (replaceAll (text, "<PATCHES>", nested (200000) + "<PATCHES>")); } },
        { "nesting one level too deep",
          [] (const std::string& text) { return wrap (replaceAll (text, "<PATCHES>", nested (33) + "<PATCHES>")); } },
        { "DOCTYPE with a self-referencing entity",
          [] (const std::string& text)
          {
              // An entity whose value refers to itself twice.
              const auto doctype = std::string ("<!DOCTYPE TESK_STATE [<!ENTITY a \"&a;&a;\">]>");
              // The DOCTYPE goes between the XML declaration and the root, and the root gains an
              // attribute that uses the entity.
              auto t = replaceAll (text, "?> <TESK_STATE>", "?> " + doctype + "<TESK_STATE note=\"&a;\">");
              return wrap (t);
          } },
        { "DOCTYPE with an external entity",
          [] (const std::string& text)
          {
              // An entity declared as external, referenced from a root attribute.
              const auto doctype = std::string ("<!DOCTYPE TESK_STATE [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>");
              return wrap (replaceAll (text, "?> <TESK_STATE>", "?> " + doctype + "<TESK_STATE note=\"&x;\">"));
          } },
        { "CDATA section", [] (const std::string& text)
          { return wrap (replaceAll (text, "<PATCHES>", "<PATCHES><![CDATA[<CABLE/>]]>")); } },
        { "text content",
          [] (const std::string& text) { return wrap (replaceAll (text, "<PATCHES>", "<PATCHES>cables")); } },
        { "entity reference as text",
          [] (const std::string& text) { return wrap (replaceAll (text, "<PATCHES>", "<PATCHES>&amp;")); } },
    };
}

// Text that is not well-formed UTF-8, each placed in an otherwise valid
// state of another sound.
std::vector<RefusedBlockCase> illFormedUtf8Cases()
{
    return {
        { "invalid UTF-8 lead byte",
          [] (const std::string& text)
          {
              // 0xff never begins a UTF-8 sequence. The literal is split so that "b" is not read
              // as more hex digits of the escape.
              return wrap (withRootAttribute (text, "a\xff"
                                                    "b"));
          } },
        { "lone continuation byte",
          [] (const std::string& text)
          {
              // 0x80 is a continuation byte with no lead byte before it. The split keeps "b" out
              // of the escape.
              return wrap (withRootAttribute (text, "a\x80"
                                                    "b"));
          } },
        { "two-byte overlong encoding",
          [] (const std::string& text) { return wrap (withRootAttribute (text, "\xc0\xaf")); } },
        { "three-byte overlong encoding",
          [] (const std::string& text) { return wrap (withRootAttribute (text, "\xe0\x80\xaf")); } },
        { "encoded UTF-16 surrogate",
          [] (const std::string& text) { return wrap (withRootAttribute (text, "\xed\xa0\x80")); } },
        { "code point above U+10FFFF",
          [] (const std::string& text) { return wrap (withRootAttribute (text, "\xf4\x90\x80\x80")); } },
        { "multi-byte sequence cut short inside the text",
          [] (const std::string& text) { return wrap (withRootAttribute (text, "\xe2\x80")); } },
        { "multi-byte sequence cut short at the very end of the data",
          [] (const std::string& text)
          {
              // No terminating zero: the data ends inside the sequence.
              const auto withTail = text + "\xe2\x80";
              // The length counts the whole text, including the two bytes of the cut sequence.
              return "VC2!" + littleEndian (static_cast<uint32_t> (withTail.size())) + withTail;
          } },
        { "lead byte at the very end of a data block with a longer length field",
          [] (const std::string& text)
          {
              const auto withTail = text + "\xf0";
              // The length field claims far more than the data, which ends on the lead byte of a
              // four-byte sequence.
              return "VC2!" + littleEndian (0x7fffffffu) + withTail;
          } },
    };
}

void expectRefusedWithoutAnyChange (const std::vector<RefusedBlockCase>& cases)
{
    auto donor = std::make_unique<PluginProcessor>();
    // The donor uses program 21 with three cables, so an accepted block would change parameters
    // and cables.
    donor->loadProgram (21);
    donor->setCables (numberedCables (3));
    const auto donorText = textOf (save (*donor));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = std::make_unique<PluginProcessor>();
        // The processor under test differs from the donor in program, cables and attack, so any
        // change would show in its save.
        p->loadProgram (3);
        p->apvts.getParameter ("attack")->setValueNotifyingHost (0.9f);
        // The bytes saved before the restore; after it, the save must give exactly these bytes.
        const auto before = save (*p);
        const auto cablesBefore = p->getCables();

        restore (*p, c.makeBlock (donorText));

        EXPECT_TRUE (save (*p) == before);
        EXPECT_TRUE (sameCables (p->getCables(), cablesBefore));
        // A refused block also leaves the current program at 3.
        EXPECT_EQ (p->getCurrentProgram(), 3);
        expectSane (*p);
    }
}

TEST (StateRefusedBlocks, ChangeNothingAtAll)
{
    expectRefusedWithoutAnyChange (refusedBlockCases());

    // A null pointer is refused the same way.
    auto p = std::make_unique<PluginProcessor>();
    const auto before = save (*p);
    // A null pointer given with a non-zero size.
    p->setStateInformation (nullptr, 100);
    EXPECT_TRUE (save (*p) == before);
}

TEST (StateRefusedBlocks, IllFormedUtf8ChangesNothing)
{
    expectRefusedWithoutAnyChange (illFormedUtf8Cases());
}

//==============================================================================
TEST (StateConcurrency, CableEditsSavesRestoresAndAudioOnThreeThreads)
{
    auto p = std::make_unique<PluginProcessor>();
    p->loadProgram (12);
    // Blocks of 64 samples let the audio thread run many times while the state thread works.
    p->prepareToPlay (48000.0, 64);

    // The state thread runs 3000 rounds, and its end stops the other two threads.
    constexpr int stateRounds = 3000;
    std::atomic<bool> stop { false };
    std::atomic<bool> audioFinite { true };
    std::atomic<int> edits { 0 };
    std::atomic<int> blocks { 0 };

    std::thread editor (
        [&]
        {
            // The bound on i ends the editor even if stop is never set.
            for (int i = 0; ! stop.load() && i < 1000000; ++i)
            {
                // Lists of 0 to 20 cables, so the edits keep growing and shrinking the PATCHES
                // children.
                p->setCables (numberedCables (i % 21));
                ++edits;
            }
        });

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            for (int i = 0; ! stop.load() && i < 10000000; ++i)
            {
                midi.clear();
                // A note starts every 200 blocks and cycles through 40 to 63.
                if (i % 200 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40 + (i / 200) % 24, 0.8f), 0);
                p->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < 64; ++s)
                        if (! std::isfinite (buffer.getSample (ch, s)))
                            audioFinite = false;
                ++blocks;
            }
        });

    std::thread state (
        [&]
        {
            juce::MemoryBlock block;
            for (int i = 0; i < stateRounds; ++i)
            {
                // Each round saves and restores the same processor while the other threads edit
                // cables and render.
                p->getStateInformation (block);
                p->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            }
            // Set only after every round, so the editor and the audio thread run for the whole
            // state loop.
            stop = true;
        });

    // The state thread is joined first because it is the one that sets stop.
    state.join();
    editor.join();
    audio.join();

    EXPECT_TRUE (audioFinite.load());
    EXPECT_GT (edits.load(), 0);
    EXPECT_GT (blocks.load(), 0);

    // Whatever came last, the saved "PATCHES" is the current list.
    const auto block = save (*p);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (block).c_str()));
    ASSERT_NE (xml, nullptr);
    // Exactly one PATCHES child remains after the race.
    EXPECT_EQ (countSavedChildren (block, "PATCHES"), 1);
    const auto* patches = xml->getChildByName ("PATCHES");
    ASSERT_NE (patches, nullptr);

    std::vector<Cable> saved;
    // Rebuilds the cable list from the saved XML, one cable per child of PATCHES.
    for (auto* node : patches->getChildIterator())
        saved.push_back (makeCable (node->getIntAttribute ("source"), node->getIntAttribute ("destination"),
                                    static_cast<float> (node->getDoubleAttribute ("depth")),
                                    static_cast<uint32_t> (node->getStringAttribute ("colour").getLargeIntValue())));
    // The saved list must match getCables, whichever edit or restore came last.
    EXPECT_TRUE (sameCables (saved, p->getCables()));
    expectSane (*p);
}

} // namespace
