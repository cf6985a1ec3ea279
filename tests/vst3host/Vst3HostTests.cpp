// The built VST3 bundle as a host sees it: loaded through JUCE's VST3
// hosting, with its identity, bus, parameters, programs, sound and state.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// The build passes the bundle's path as the build machine writes it. A
// Windows build runs under Wine, where that machine's root is drive Z:, and
// JUCE's Windows VST3 hosting loads the DLL inside the bundle.
juce::String hostPath (const juce::String& buildPath)
{
#if JUCE_WINDOWS
    // An absolute path from the build machine is mapped onto Wine's Z: drive, so
    // "/build/out/P.vst3" becomes "Z:\build\out\P.vst3"; a path that does not start with '/'
    // passes through unchanged.
    return buildPath.startsWithChar ('/') ? "Z:" + buildPath.replaceCharacter ('/', '\\') : buildPath;
#else
    return buildPath;
#endif
}

// Worked out once, at static initialisation, from the ORVIK_VST3_BUNDLE macro the build defines;
// SetUp checks that this directory exists before each fixture test.
const juce::String bundlePath = hostPath (ORVIK_VST3_BUNDLE);

juce::String pluginFilePath()
{
#if JUCE_WINDOWS
    // The Windows scanner is given the DLL inside the bundle's Contents/x86_64-win folder;
    // elsewhere the bundle directory itself is what the VST3 format scans.
    return juce::File (bundlePath).getChildFile ("Contents/x86_64-win/Orvik Veltrana.vst3").getFullPathName();
#else
    return juce::File (bundlePath).getFullPathName();
#endif
}
// Every instance is created and prepared at this rate and block size, and play() fills buffers of
// exactly hostBlock samples, so 40 blocks are 20480 samples, about 0.43 s.
constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;

const juce::PluginDescription& pluginDescription()
{
    // The scan runs on the first call only and its result is cached for the whole run; if it finds
    // no type or more than one, an empty description is cached, which SetUp's name check rejects.
    static const juce::PluginDescription description = []
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, pluginFilePath());
        return found.size() == 1 ? *found[0] : juce::PluginDescription {};
    }();
    return description;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (pluginDescription(), hostRate, hostBlock, error);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; callers must still check for null themselves.
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // The wrapper's own parameters are in this list too, so the match is by name (up to 100
    // characters) and the first match wins; nullptr when no parameter has that name.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

struct Played
{
    // Root mean square over both channels and every sample of every block played.
    double rms = 0.0;
    // Becomes false for good once any single sample is NaN or infinite.
    bool finite = true;
};

// Runs `blocks` blocks; `midiAt` supplies each block's MIDI.
template <typename MidiSource>
Played play (juce::AudioPluginInstance& instance, int blocks, MidiSource&& midiAt)
{
    juce::AudioBuffer<float> buffer (2, hostBlock);
    double sumSquares = 0.0;
    Played result;

    for (int b = 0; b < blocks; ++b)
    {
        // midiAt is called once per block with the block index, counting from 0 in each call to
        // play().
        juce::MidiBuffer midi = midiAt (b);
        // With no input bus, the buffer is cleared so that each block starts from silence and
        // holds only what the instrument writes.
        buffer.clear();
        instance.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = buffer.getSample (ch, i);
                result.finite = result.finite && std::isfinite (x);
                // Squares are summed in double, so precision holds over hundreds of blocks of
                // float samples.
                sumSquares += static_cast<double> (x) * x;
            }
    }

    // The divisor assumes the two channels the buffer was built with: 40 blocks give 2 * 512 * 40
    // = 40960 samples.
    result.rms = std::sqrt (sumSquares / (2.0 * hostBlock * blocks));
    return result;
}

// Stands in as midiAt for blocks that carry no events.
juce::MidiBuffer noMidi (int)
{
    return {};
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    // This is the host's state, not the processor's own: JUCE's VST3 host wraps the component
    // state in XML stored as JUCE binary XML.
    instance.getStateInformation (block);
    return block;
}

// The processor's own block inside the host's state: the component state,
// which JUCE's host keeps base64-encoded in its own XML block.
juce::String componentStateText (const juce::MemoryBlock& hostState)
{
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    // An empty string when the host state is not in JUCE's binary-XML form, so every later
    // contains() check in the tests fails.
    if (xml == nullptr)
        return {};

    juce::MemoryBlock component;
    if (auto* child = xml->getChildByName ("IComponent"))
        component.fromBase64Encoding (child->getAllSubText());

    // JUCE's wrapper appends private data of its own after the processor's block.
    const auto block =
        juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (component.getSize()));
    // Single-line text, so a test can look for an exact fragment such as a PARAM element with
    // contains(); empty if there is no IComponent child or its data is not XML.
    return block != nullptr ? block->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
}

class HostedPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT failure here ends SetUp before an instance exists, which is why TearDown
        // checks for null.
        ASSERT_TRUE (juce::File (bundlePath).isDirectory()) << bundlePath;
        ASSERT_EQ (pluginDescription().name, "Orvik Veltrana");
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
        // Each test may process blocks straight away, so the instance is prepared here at the
        // host's rate and block size.
        instance->prepareToPlay (hostRate, hostBlock);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST (Vst3Bundle, DescribesTheInstrument)
{
    const auto& d = pluginDescription();
    EXPECT_EQ (d.name, "Orvik Veltrana");
    EXPECT_EQ (d.descriptiveName, "Orvik Veltrana");
    EXPECT_EQ (d.manufacturerName, "Lumbra Studio");
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_EQ (d.version, "0.2.0");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST_F (HostedPlugin, HasOneStereoOutputAndTakesMidi)
{
    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    // The 4 s tail is what later bounds how long the silence test waits after a note-off.
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 4.0);
}

TEST_F (HostedPlugin, ExposesAllFiftyOneParametersWithTheirDefaults)
{
    // The wrapper adds bypass, program and MIDI-controller parameters of its
    // own: find ours by name and never rely on the total.
    struct Expected
    {
        const char* name;
        const char* text; // the host's text for the default value
    };
    const Expected expected[] = {
        { "VCO 1 Wave", "Saw" },
        { "VCO 2 Wave", "Square" },
        { "VCO 1 Range", "8'" },
        { "VCO 2 Range", "16'" },
        { "VCO 2 Tune", "0.00" },
        { "VCO 1 Pulse Width", "0.500" },
        { "VCO 2 Pulse Width", "0.500" },
        { "Analog Drift", "0.120" },
        { "Hard Sync", "Off" },
        { "VCO 1 Level", "0.720" },
        { "VCO 2 Level", "0.380" },
        { "Sub Level", "0.280" },
        { "Noise Level", "0.000" },
        { "Mixer Drive", "0.200" },
        { "Ladder Cutoff", "1800" },
        { "Ladder Resonance", "0.220" },
        { "Filter Envelope", "0.350" },
        { "Key Tracking", "0.350" },
        { "Attack", "0.008" },
        { "Decay", "0.220" },
        { "Sustain", "0.620" },
        { "Release", "0.280" },
        { "LFO Rate", "3.50" },
        { "LFO Shape", "Triangle" },
        { "S&H Rate", "7.00" },
        { "Attenuverter", "1.000" },
        { "HPF", "20" },
        { "Reverb Mix", "0.080" },
        { "Reverb Size", "0.550" },
        { "Output", "-6.0" },
        { "Glide", "0.000" },
        { "Sequencer", "Off" },
        { "Sequence Length", "16" },
        { "Sequence Rate", "1/16" },
        { "Sequence Gate", "0.62" },
    };

    for (const auto& e : expected)
    {
        auto* parameter = findParameter (*instance, e.name);
        ASSERT_NE (parameter, nullptr) << e.name;
        // The expected text comes from the plug-in's own value-to-text formatting, so a change in
        // decimals or units fails here too.
        EXPECT_EQ (parameter->getCurrentValueAsText(), e.text) << e.name;
        EXPECT_TRUE (parameter->isAutomatable()) << e.name;
    }

    // The 35 named parameters above plus these 16 step parameters make the fifty-one.
    for (int n = 1; n <= 16; ++n)
    {
        auto* step = findParameter (*instance, "Step " + juce::String (n));
        ASSERT_NE (step, nullptr) << n;
        EXPECT_EQ (step->getCurrentValueAsText(), "0") << n;
    }

    auto* cutoff = findParameter (*instance, "Ladder Cutoff");
    // Pins where the 1800 Hz default sits on the normalised 0..1 scale, so a change to the
    // parameter's range mapping shows up here even while the text still reads 1800.
    EXPECT_NEAR (cutoff->getValue(), 0.5735f, 0.0005f);
    EXPECT_EQ (cutoff->getLabel(), " Hz");
}

TEST_F (HostedPlugin, PlaysANoteAndFallsSilentAfterIt)
{
    // Note 57 starts at sample 10 of the first block and is never released in this call; the
    // instance keeps its state between calls, so the note is still held when the next call begins.
    const auto held = play (*instance, 40,
                            [] (int block)
                            {
                                juce::MidiBuffer midi;
                                if (block == 0)
                                    midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 10);
                                return midi;
                            });
    EXPECT_TRUE (held.finite);
    EXPECT_GT (held.rms, 0.02);

    // 600 blocks are 6.4 s at 48 kHz, more than the 4 s tail the plug-in reports.
    const auto released = play (*instance, 600,
                                [] (int block)
                                {
                                    juce::MidiBuffer midi;
                                    if (block == 0)
                                        midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
                                    return midi;
                                });
    EXPECT_TRUE (released.finite);

    // A further 20 blocks, about 0.21 s, must then have an RMS below 1e-4.
    const auto after = play (*instance, 20, noMidi);
    EXPECT_LT (after.rms, 1.0e-4);
}

TEST_F (HostedPlugin, OffersTheFactoryBankAsPrograms)
{
    ASSERT_EQ (instance->getNumPrograms(), 31);
    EXPECT_EQ (instance->getProgramName (0), juce::String::fromUTF8 ("Utility Init / Init \xE2\x80\x94 Front Panel"));
    EXPECT_EQ (instance->getProgramName (16), "Minimal / Deep Tech / Dusty Pluck");
    EXPECT_EQ (instance->getProgramName (30), "Pads / Night Platform");
    EXPECT_EQ (instance->getCurrentProgram(), 0);

    // What the instrument itself holds after each change: the host's own
    // cache of parameter values is JUCE's business, not ours.
    struct Case
    {
        int requested;
        const char* cutoff;
        const char* firstCable;
    };
    // The requests jump around rather than counting up, so each change starts from a different
    // program; 45 is past the 31 programs and is expected to give the last one.
    const Case cases[] = {
        { 2, "<PARAM id=\"cutoff\" value=\"900.0\"/>", "<CABLE source=\"0\" destination=\"4\"" },   // Acid Wob 01
        { 1, "<PARAM id=\"cutoff\" value=\"20000.0\"/>", "<PATCHES/>" },                            // Init - Single Saw
        { 29, "<PARAM id=\"cutoff\" value=\"1600.0\"/>", "<CABLE source=\"0\" destination=\"4\"" }, // Warm Machine Pad
        { 45, "<PARAM id=\"osc2Wave\" value=\"3.0\"/>",
          "<CABLE source=\"2\" destination=\"4\"" }, // past the end: Night Platform
    };

    for (const auto& c : cases)
    {
        instance->setCurrentProgram (c.requested);
        // State is read only after one block has run with the newly chosen program.
        play (*instance, 1, noMidi);
        const auto text = componentStateText (stateOf (*instance));
        EXPECT_TRUE (text.contains (c.cutoff)) << c.requested;
        EXPECT_TRUE (text.contains (c.firstCable)) << c.requested;
    }
}

TEST_F (HostedPlugin, StateRoundTripsIntoAFreshInstance)
{
    instance->setCurrentProgram (3); // a preset with two cables
    play (*instance, 1, noMidi);
    auto* resonance = findParameter (*instance, "Ladder Resonance");
    // The value is normalised; the saved text of the original instance is the reference the fresh
    // one must match.
    resonance->setValueNotifyingHost (0.25f);
    play (*instance, 1, noMidi);

    const auto saved = stateOf (*instance);
    const auto savedText = componentStateText (saved);
    ASSERT_TRUE (savedText.contains ("<PATCHES><CABLE")) << savedText.substring (0, 200);
    EXPECT_TRUE (savedText.contains ("colour=\"4291291466\"")); // the first cable's lime

    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    fresh->prepareToPlay (hostRate, hostBlock);
    // The state goes into a fresh instance only after prepareToPlay, in the order a host loading a
    // project uses.
    fresh->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    play (*fresh, 1, noMidi);

    EXPECT_EQ (componentStateText (stateOf (*fresh)), savedText);
    EXPECT_EQ (findParameter (*fresh, "Ladder Resonance")->getCurrentValueAsText(), resonance->getCurrentValueAsText());
    // "420" is program 3's cutoff, not the 1800 default, so the restore carried the preset's
    // values and not only the edited parameter.
    EXPECT_EQ (findParameter (*fresh, "Ladder Cutoff")->getCurrentValueAsText(), "420");
    fresh->releaseResources();
}

TEST_F (HostedPlugin, RestoredSoundSurvivesTheHostSettingItsReportedProgram)
{
    // Hosts often set the program parameter again right after restoring a
    // project. The program index is not part of the state, so the restored
    // sound must survive that.
    instance->setCurrentProgram (12);
    play (*instance, 1, noMidi);
    findParameter (*instance, "Ladder Cutoff")->setValueNotifyingHost (0.8f);
    findParameter (*instance, "Step 3")->setValueNotifyingHost (0.75f);
    play (*instance, 1, noMidi);
    const auto savedText = componentStateText (stateOf (*instance));

    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    fresh->prepareToPlay (hostRate, hostBlock);
    const auto saved = stateOf (*instance);
    fresh->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    play (*fresh, 1, noMidi);

    // The fresh instance is given back the program it reports, and then runs two more blocks
    // before its state is read.
    fresh->setCurrentProgram (fresh->getCurrentProgram());
    play (*fresh, 2, noMidi);

    // The whole component text must still equal what the original saved, not what program 12's
    // factory values would give.
    EXPECT_EQ (componentStateText (stateOf (*fresh)), savedText);
    EXPECT_EQ (findParameter (*fresh, "Step 3")->getCurrentValueAsText(),
               findParameter (*instance, "Step 3")->getCurrentValueAsText());
    // The fixture's TearDown releases only `instance`, so the extra instance is released here.
    fresh->releaseResources();
}
