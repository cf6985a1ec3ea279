// The instrument's samples, pinned down. Each scene below plays a processor
// from construction on (program, parameters set as a host sets them, cables,
// tempo, MIDI) and reduces its output to a digest; the digest must equal the
// one recorded here, on every render path this machine runs, in the Linux
// build and in the Windows build alike. A render made on one machine then
// nulls against a render made on any other.
//
// The digests were recorded on Linux from the scalar voices. Should a change
// of the sound be intended, the failure message gives each new digest.

#include "PluginProcessor.h"

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tesk::Cable;
using tesk::LanePath;
using tesk::PluginProcessor;
using testsupport::digestOf;
using testsupport::emptyDigest;
using testsupport::FixedTempo;

constexpr int blockSize = 500; // not a power of two: runs end anywhere

// A MIDI event at a sample position counted from the first block's start.
struct TimedEvent
{
    int64_t time;
    juce::MidiMessage message;
};

struct Scene
{
    std::string name;
    double rate = 48000.0;
    int program = 0;
    // Normalised values, handed over as a host hands them, after the program.
    std::vector<std::pair<const char*, float>> normalised;
    bool setCables = false;
    std::vector<Cable> cables;
    double bpm = 0.0; // 0: the host reports no tempo
    std::vector<TimedEvent> events;
    int blocks = 24;
};

juce::MidiMessage on (int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity));
}

juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}

// A five-note chord struck at sample 17 and let go at sample `release`.
std::vector<TimedEvent> chord (int64_t release)
{
    std::vector<TimedEvent> events;
    int velocity = 70;
    for (const int note : { 36, 48, 55, 64, 71 })
    {
        events.push_back ({ 17, on (note, velocity) });
        events.push_back ({ release, off (note) });
        velocity += 11;
    }
    return events;
}

void PrintTo (const Scene& scene, std::ostream* os)
{
    *os << scene.name;
}

std::vector<Scene> scenes()
{
    std::vector<Scene> all;
    const auto& bank = tesk::getFactoryPresets();

    // Every program, a chord held then let go.
    for (int p = 0; p < static_cast<int> (bank.size()); ++p)
    {
        Scene s;
        s.name = "Program" + std::to_string (p);
        s.program = p;
        s.events = chord (12000);
        s.blocks = 40;
        all.push_back (s);
    }

    // Every source into every input, one cable at a time, on a patch whose
    // inputs all have room to move. The LFO is heard nowhere unless a cable
    // takes it somewhere, so a cable into its rate comes with one from the
    // LFO to the cutoff.
    for (int source = 0; source < tesk::numModSources; ++source)
        for (int destination = 0; destination < tesk::numModDestinations; ++destination)
        {
            Scene s;
            s.name = "Cable" + std::to_string (source) + "To" + std::to_string (destination);
            s.normalised = { { "osc1Wave", 1.0f }, { "osc2Wave", 0.6667f }, { "lfoRate", 0.62f },
                             { "sampleHoldRate", 0.7f }, { "resonance", 0.6f } };
            s.setCables = true;
            const bool intoVca = destination == static_cast<int> (tesk::ModDestination::vca);
            s.cables = { testsupport::cable (source, destination, intoVca ? -0.7f : 0.45f) };
            if (destination == static_cast<int> (tesk::ModDestination::lfoRate))
                s.cables.push_back (testsupport::cable (tesk::ModSource::lfo, tesk::ModDestination::cutoff, 0.45f));
            s.events = chord (4500);
            s.blocks = 12;
            all.push_back (s);
        }

    // The sample rates besides 48 kHz.
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        Scene s;
        s.name = "Rate" + std::to_string (static_cast<int> (rate));
        s.rate = rate;
        s.program = 5;
        s.events = chord (static_cast<int64_t> (rate / 6.0));
        all.push_back (s);
    }

    {
        Scene s;
        s.name = "HardSync";
        s.normalised = { { "hardSync", 1.0f }, { "osc2Tune", 0.83f }, { "osc2Wave", 0.3333f } };
        s.events = chord (9000);
        all.push_back (s);
    }

    // The sequencer at two tempos, with steps that move and a gate that
    // closes inside each step.
    for (const double bpm : { 97.0, 174.0 })
    {
        Scene s;
        s.name = "Sequencer" + std::to_string (static_cast<int> (bpm)) + "Bpm";
        s.bpm = bpm;
        s.normalised = { { "seqEnable", 1.0f }, { "seqLength", 0.4f }, { "seqRate", 0.6667f }, { "seqGate", 0.5f } };
        for (int step = 1; step <= 16; ++step)
            s.normalised.push_back ({ tesk::parameterTable[tesk::firstStepParameter + static_cast<std::size_t> (step - 1)].id,
                                      static_cast<float> ((step * 7) % 11) / 10.0f });
        s.events = { { 30, on (50) }, { 21000, off (50) } };
        s.blocks = 48;
        all.push_back (s);
    }

    // Glide: with every voice busy, new notes take the oldest voice from
    // the pitch it holds.
    {
        Scene s;
        s.name = "Glide";
        s.normalised = { { "glide", 0.45f } };
        for (int n = 0; n < 8; ++n)
            s.events.push_back ({ 10 + n, on (40 + 3 * n) });
        s.events.push_back ({ 3000, on (80) });
        s.events.push_back ({ 3001, on (30) });
        s.events.push_back ({ 7000, on (66) });
        all.push_back (s);
    }

    // The pitch wheel across its range while a chord sounds.
    {
        Scene s;
        s.name = "PitchWheel";
        s.events = chord (10000);
        int64_t time = 600;
        for (const int wheel : { 16383, 0, 12000, 8192, 3000 })
        {
            s.events.push_back ({ time, juce::MidiMessage::pitchWheel (1, wheel) });
            time += 1900;
        }
        all.push_back (s);
    }

    // Every skewed parameter and a few linear ones moved by normalised
    // values, as a host automates them, on several programs.
    {
        Scene s;
        s.name = "HostValues";
        s.program = 3;
        s.normalised = { { "cutoff", 0.3719f },     { "attack", 0.2143f }, { "decay", 0.611f },
                         { "release", 0.123f },     { "lfoRate", 0.7771f }, { "sampleHoldRate", 0.4242f },
                         { "hpf", 0.0913f },        { "glide", 0.05f },    { "output", 0.8123f },
                         { "resonance", 0.9317f },  { "drift", 0.7f },     { "mixerDrive", 0.555f },
                         { "keyTrack", 0.9f },      { "filterEnv", 0.17f }, { "reverbMix", 0.6f },
                         { "reverbSize", 0.77f },   { "noiseLevel", 0.2f }, { "pulseWidth1", 0.31f } };
        s.events = chord (7000);
        all.push_back (s);
    }
    {
        Scene s;
        s.name = "HostValuesExtremes";
        s.program = 17;
        s.normalised = { { "cutoff", 1.0f },   { "attack", 0.0f },        { "decay", 1.0f },  { "release", 0.0f },
                         { "lfoRate", 1.0f },  { "sampleHoldRate", 1.0f }, { "hpf", 0.0f },   { "output", 1.0f },
                         { "resonance", 1.0f }, { "mixerDrive", 1.0f },   { "glide", 1.0f } };
        s.events = chord (6000);
        all.push_back (s);
    }

    return all;
}

// Plays the scene through one render path; the digest of the left channel,
// after checking that the right one carries the same samples.
uint64_t render (const Scene& scene, LanePath path)
{
    auto processor = std::make_unique<PluginProcessor>();
    processor->renderPath = path;
    FixedTempo tempo (scene.bpm);
    if (scene.bpm > 0.0)
        processor->setPlayHead (&tempo);

    processor->setCurrentProgram (scene.program);
    for (const auto& [id, value] : scene.normalised)
        processor->apvts.getParameter (id)->setValueNotifyingHost (value);
    if (scene.setCables)
        processor->setCables (scene.cables);
    processor->prepareToPlay (scene.rate, blockSize);

    uint64_t digest = emptyDigest;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < scene.blocks; ++b)
    {
        const int64_t start = static_cast<int64_t> (b) * blockSize;
        juce::MidiBuffer midi;
        for (const auto& e : scene.events)
            if (e.time >= start && e.time < start + blockSize)
                midi.addEvent (e.message, static_cast<int> (e.time - start));
        processor->processBlock (buffer, midi);

        EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (0), buffer.getReadPointer (1), sizeof (float) * blockSize))
            << "the channels differ in block " << b;
        digest = digestOf (buffer.getReadPointer (0), blockSize, digest);
    }
    processor->setPlayHead (nullptr);
    return digest;
}

struct RecordedDigest
{
    const char* scene;
    uint64_t digest;
};

constexpr RecordedDigest recorded[] = {
    { "Program0", 0x56d4dd35e939497fu },
    { "Program1", 0x729b207d1739ea78u },
    { "Program2", 0xb23792b25537f6edu },
    { "Program3", 0x62b5205ae1fbc05du },
    { "Program4", 0x1152621d18429308u },
    { "Program5", 0x12617e9a78b5e8d2u },
    { "Program6", 0x2880acd9452121f0u },
    { "Program7", 0x1d53c42015b31fd5u },
    { "Program8", 0xb859269beed59cu },
    { "Program9", 0x3e600c65866451e4u },
    { "Program10", 0x81b5933015021aa6u },
    { "Program11", 0xf9d29629f32f7595u },
    { "Program12", 0xdd742be70d87a351u },
    { "Program13", 0x1a10f597ba6db47fu },
    { "Program14", 0xea261a820492c90eu },
    { "Program15", 0x362ce17a1a276bbcu },
    { "Program16", 0xcacf93d544048aebu },
    { "Program17", 0x1f0f371aaa5b994fu },
    { "Program18", 0x293094ba89b47d4au },
    { "Program19", 0xfa886989ce7d3401u },
    { "Program20", 0x2bf2247f80fea249u },
    { "Program21", 0x33f07188ef729be9u },
    { "Program22", 0x57fd2de423f11b64u },
    { "Program23", 0x6978ca68df2531eau },
    { "Program24", 0xf2613b0b19e4ff7u },
    { "Program25", 0xa2cb0199d0e0735u },
    { "Program26", 0x71bc32557b30da16u },
    { "Program27", 0xf7f5f43810d7fefu },
    { "Program28", 0xc03d7ac4db32783eu },
    { "Program29", 0xe5e45f3060742c82u },
    { "Program30", 0x1a78b0c82b2000a5u },
    { "Cable0To0", 0xc5fe1064a07c9a79u },
    { "Cable0To1", 0xbe56f659d66c67ffu },
    { "Cable0To2", 0xaa5af3013915575eu },
    { "Cable0To3", 0xac1cc4ef9af6a963u },
    { "Cable0To4", 0x56dade27835af497u },
    { "Cable0To5", 0x7f3f3f5bc6fe7f11u },
    { "Cable0To6", 0x56dade27835af497u },
    { "Cable1To0", 0xc11c26a12da4f9a9u },
    { "Cable1To1", 0x76e8162a572e4dcbu },
    { "Cable1To2", 0x63f4cb8a6952caffu },
    { "Cable1To3", 0xfed2b0bfdc348c0bu },
    { "Cable1To4", 0x210bbc7bda3311f3u },
    { "Cable1To5", 0xefc686c6fca19d01u },
    { "Cable1To6", 0x56dade27835af497u },
    { "Cable2To0", 0xd539b781adc10345u },
    { "Cable2To1", 0x6745c4c5c2024198u },
    { "Cable2To2", 0x1a5330ab11d97d93u },
    { "Cable2To3", 0xe822b1c21a18111du },
    { "Cable2To4", 0xccb4301505a3474au },
    { "Cable2To5", 0x890043a639011d5u },
    { "Cable2To6", 0xc2a63f9f63ba51d8u },
    { "Cable3To0", 0x619512e44ecae34au },
    { "Cable3To1", 0x619512e44ecae34au },
    { "Cable3To2", 0x619512e44ecae34au },
    { "Cable3To3", 0x1b2e5c19fc932028u },
    { "Cable3To4", 0xb9457e83ee933c39u },
    { "Cable3To5", 0x2dc62438ee9f331du },
    { "Cable3To6", 0x56dade27835af497u },
    { "Cable4To0", 0xad5a502f88a27b14u },
    { "Cable4To1", 0x7b57c45d6a2135cu },
    { "Cable4To2", 0x11178f5cd39f91b6u },
    { "Cable4To3", 0x60ba2240e5c31eb8u },
    { "Cable4To4", 0x905f07c92a2eaaceu },
    { "Cable4To5", 0x23bcde5ca095017du },
    { "Cable4To6", 0x10bba9bec0c11ab9u },
    { "Rate44100", 0xc53d29a2db83e81eu },
    { "Rate96000", 0x3be359d0614f6cd9u },
    { "Rate192000", 0x8458f8e877547f94u },
    { "HardSync", 0x8fe025de2320acfu },
    { "Sequencer97Bpm", 0x8933a21151af2011u },
    { "Sequencer174Bpm", 0x77c76edecbe25c21u },
    { "Glide", 0x230dd05fbdf378e1u },
    { "PitchWheel", 0x54163c56102afc4u },
    { "HostValues", 0x1c595fad6920c540u },
    { "HostValuesExtremes", 0x502caf34dee20dd1u },
};

struct SceneOnPath
{
    Scene scene;
    LanePath path;
};

void PrintTo (const SceneOnPath& c, std::ostream* os)
{
    *os << c.scene.name << " through the " << tesk::lanePathName (c.path) << " path";
}

// Every scene through every path; a path this processor cannot run skips.
std::vector<SceneOnPath> scenesOnPaths()
{
    std::vector<SceneOnPath> all;
    for (const auto& scene : scenes())
        for (const auto path : tesk::lanePaths)
            all.push_back ({ scene, path });
    return all;
}

class SoundChecksum : public ::testing::TestWithParam<SceneOnPath>
{
};

TEST_P (SoundChecksum, RendersTheRecordedSamples)
{
    const auto& [scene, path] = GetParam();
    if (! tesk::isLanePathAvailable (path))
        GTEST_SKIP() << "this processor cannot run the " << tesk::lanePathName (path) << " path";

    const RecordedDigest* entry = nullptr;
    for (const auto& r : recorded)
        if (scene.name == r.scene)
            entry = &r;

    const uint64_t digest = render (scene, path);
    ASSERT_NE (entry, nullptr) << "no digest recorded: { \"" << scene.name << "\", 0x" << std::hex << digest << "u },";
    EXPECT_EQ (digest, entry->digest) << "{ \"" << scene.name << "\", 0x" << std::hex << digest << "u },";
}

INSTANTIATE_TEST_SUITE_P (Scenes, SoundChecksum, ::testing::ValuesIn (scenesOnPaths()),
                          [] (const ::testing::TestParamInfo<SceneOnPath>& info)
                          { return info.param.scene.name + "_" + tesk::lanePathName (info.param.path); });

//==============================================================================
// The plain values the parameters take from a host's normalised values (a
// dense grid and random values for every parameter) and from every program:
// the skewed ranges convert through log, exp and pow, which must give the
// same floats everywhere.
TEST (ParameterValues, HostValuesAndProgramsGiveTheRecordedPlainValues)
{
    auto processor = std::make_unique<PluginProcessor>();
    uint64_t digest = emptyDigest;
    const auto take = [&digest] (float value) { digest = digestOf (&value, 1, digest); };

    uint32_t random = 0x2545f491u;
    for (std::size_t index = 0; index < tesk::numParameters; ++index)
    {
        auto* parameter = processor->getParameters()[static_cast<int> (index)];
        const auto* plain = processor->apvts.getRawParameterValue (tesk::parameterTable[index].id);
        for (int i = 0; i <= 2048 + 512; ++i)
        {
            float normalised = static_cast<float> (i) / 2048.0f;
            if (i > 2048)
            {
                random ^= random << 13;
                random ^= random >> 17;
                random ^= random << 5;
                normalised = static_cast<float> (random >> 8) * 0x1p-24f;
            }
            parameter->setValueNotifyingHost (normalised);
            take (plain->load());
            take (parameter->getValue());
        }
    }

    for (int program = 0; program < processor->getNumPrograms(); ++program)
    {
        processor->setCurrentProgram (program);
        for (const auto& spec : tesk::parameterTable)
            take (testsupport::plainValue (*processor, spec.id));
    }

    EXPECT_EQ (digest, 0x59702c1574c757a9u) << "the digest is 0x" << std::hex << digest;
}

// Values typed as text, in a host's parameter list or a knob's text box:
// read the same way on every platform, and where JUCE hands the digits to
// a correctly rounding C library (not in the Windows build), as JUCE reads
// them.
TEST (ParameterValues, TextsGiveTheRecordedPlainValues)
{
    auto processor = std::make_unique<PluginProcessor>();
    uint64_t digest = emptyDigest;
    std::mt19937 random (1207);
    const auto digits = [&random] (int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char> ('0' + random() % 10);
        return text;
    };

    for (std::size_t index = 0; index < tesk::numParameters; ++index)
    {
        const auto& spec = tesk::parameterTable[index];
        if (spec.kind != tesk::ParameterKind::floating)
            continue;
        auto* parameter = processor->apvts.getParameter (spec.id);
        juce::AudioParameterFloat juce ({ "reference", 1 }, "reference", tesk::parameterRange (spec), spec.defaultValue);
        const juce::AudioProcessorParameter& juceReading = juce;
        for (int i = 0; i < 400; ++i)
        {
            std::string text = (random() % 4 == 0 ? "-" : "") + digits (1 + static_cast<int> (random() % 6));
            if (random() % 2 == 0)
                text += "." + digits (1 + static_cast<int> (random() % 22));
            if (random() % 5 == 0)
                text += "e" + std::to_string (static_cast<int> (random() % 9) - 4);
            if (random() % 3 == 0)
                text += spec.label;
            const float normalised = parameter->getValueForText (text);
            const float plain = parameter->convertFrom0to1 (normalised);
            digest = digestOf (&normalised, 1, digest);
            digest = digestOf (&plain, 1, digest);
#if ! JUCE_MINGW
            EXPECT_EQ (normalised, juceReading.getValueForText (text)) << spec.id << ": \"" << text << '"';
#endif
        }
    }
    EXPECT_EQ (digest, 0xe575ea4a329a7d57u) << "the digest is 0x" << std::hex << digest;
}

} // namespace
