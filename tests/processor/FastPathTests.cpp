// processBlock through the fast path against processBlock through the scalar
// reference: two processors fed the same programs, MIDI, parameter changes and
// cable lists must write the same bits into every channel of every block.

#include "../engine/EngineTestSupport.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using tesk::Cable;
using tesk::LanePath;
using tesk::PluginProcessor;

// The processor under test and its reference, always given the same input.
struct Twins
{
    // Always renders through LanePath::scalar, which the constructor sets, and supplies the
    // expected output for every block.
    std::unique_ptr<PluginProcessor> reference = std::make_unique<PluginProcessor>();
    std::unique_ptr<PluginProcessor> fast = std::make_unique<PluginProcessor>();
    // Kept only so failure messages can name the fast path under test.
    LanePath path;
    // Counts the blocks processed over the pair's life. It is incremented before the comparison,
    // so a failure in the first block reports block 1.
    long blocks = 0;

    // Both processors get the same layout and preparation. A channel count of 1 switches the main
    // output bus to mono, and any other count keeps the default layout. The layout is changed
    // before prepareToPlay, so each processor is prepared in the layout it will render.
    Twins (LanePath fastPath, double rate, int blockSize, int channels = 2) : path (fastPath)
    {
        reference->renderPath = LanePath::scalar;
        fast->renderPath = fastPath;
        both (
            [&] (PluginProcessor& p)
            {
                if (channels == 1)
                {
                    auto layout = p.getBusesLayout();
                    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
                    p.setBusesLayout (layout);
                }
                p.prepareToPlay (rate, blockSize);
            });
    }

    // Applies the change to the reference first and then to the fast processor. A change must
    // therefore give the same result on each, whatever order it runs in.
    void both (const std::function<void (PluginProcessor&)>& change)
    {
        change (*reference);
        change (*fast);
    }

    // The index runs over getParameters(), and the value is a normalised 0..1 value applied to
    // both processors.
    void setParameter (int index, float normalised)
    {
        both ([&] (PluginProcessor& p) { p.getParameters()[index]->setValueNotifyingHost (normalised); });
    }

    // One block; false (with a failure naming the sample) when the two differ.
    bool process (int numSamples, const juce::MidiBuffer& midi, int channels = 2)
    {
        // The fast output is prefilled with 5.0f rather than left at zero. A fast path that leaves
        // samples unwritten then shows up as a mismatch instead of matching by accident.
        juce::AudioBuffer<float> expected (channels, numSamples), got (channels, numSamples);
        got.clear();
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (got.getWritePointer (ch), 5.0f, numSamples);
        // processBlock takes the MIDI buffer by non-const reference, so each processor gets its
        // own copy of the original. The copy is restored before the fast call.
        juce::MidiBuffer midiCopy (midi);
        reference->processBlock (expected, midiCopy);
        midiCopy = midi;
        fast->processBlock (got, midiCopy);
        ++blocks;

        // memcmp compares bit patterns, which is stricter than ==: a -0.0 against 0.0, or two NaNs
        // with different bits, count as a difference.
        for (int ch = 0; ch < channels; ++ch)
            if (std::memcmp (expected.getReadPointer (ch), got.getReadPointer (ch),
                             sizeof (float) * static_cast<size_t> (numSamples))
                != 0)
            {
                // Finds the first differing sample only to report it, so each failing block gives
                // one failure message.
                for (int i = 0; i < numSamples; ++i)
                    if (std::memcmp (expected.getReadPointer (ch) + i, got.getReadPointer (ch) + i, sizeof (float)))
                    {
                        ADD_FAILURE() << tesk::lanePathName (path) << ": block " << blocks << ", channel " << ch << ", sample "
                                      << i << ": " << got.getSample (ch, i) << " instead of "
                                      << expected.getSample (ch, i);
                        break;
                    }
                // Returns at the first channel that differs, so later channels of that block are
                // not checked.
                return false;
            }
        return true;
    }
};

// Builds eight note-ons on channel 1 at one position, as many notes as the processor has voice
// slots. With the default base they are notes 40, 45, … 75 with velocities 30, 42, … 114.
juce::MidiBuffer chordAt (int position, int baseNote = 40)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, baseNote + 5 * i, static_cast<juce::uint8> (30 + 12 * i)),
                       position);
    return midi;
}

// Releases the same eight notes that chordAt starts, given the same base note.
juce::MidiBuffer chordOffAt (int position, int baseNote = 40)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
        midi.addEvent (juce::MidiMessage::noteOff (1, baseNote + 5 * i), position);
    return midi;
}

// Every factory program played, held and released.
TEST (FastPath, EveryProgramSoundsTheSame)
{
    // A fresh pair is built for every fast path and every factory program, so no state carries
    // over between programs.
    for (const auto path : testsupport::fastLanePaths())
        for (int program = 0; program < static_cast<int> (tesk::getFactoryPresets().size()); ++program)
        {
            SCOPED_TRACE (program);
            Twins twins (path, 48000.0, 512);
            twins.both ([program] (PluginProcessor& p) { p.loadProgram (program); });
            juce::MidiBuffer none;
            // The chord starts at sample 100 and is held for 12 more blocks (6144 samples, 0.128 s
            // at 48 kHz). It is released at sample 3 of a block, followed by eight blocks of
            // release tail.
            ASSERT_TRUE (twins.process (512, chordAt (100)));
            for (int b = 0; b < 12; ++b)
                ASSERT_TRUE (twins.process (512, none));
            ASSERT_TRUE (twins.process (512, chordOffAt (3)));
            for (int b = 0; b < 8; ++b)
                ASSERT_TRUE (twins.process (512, none));
        }
}

// Rates, block sizes and channel counts.
TEST (FastPath, RatesBlockSizesAndChannels)
{
    // Each fast path runs 4 rates × 6 block sizes × 2 channel counts = 48 pairs. The sizes include
    // 1, odd sizes and 257, one past a power of two.
    for (const auto path : testsupport::fastLanePaths())
        for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            for (const int blockSize : { 1, 3, 64, 256, 257, 4096 })
                for (const int channels : { 1, 2 })
                {
                    SCOPED_TRACE (std::to_string (rate) + " Hz, " + std::to_string (blockSize) + " samples, "
                                  + std::to_string (channels) + " channels");
                    Twins twins (path, rate, blockSize, channels);
                    twins.both ([] (PluginProcessor& p) { p.loadProgram (23); });
                    juce::MidiBuffer none;
                    ASSERT_TRUE (twins.process (blockSize, chordAt (0), channels));
                    // The first block already counts, so at least 9000 samples are held in total.
                    // For example, 4096 gives two more blocks (12288 samples), and 1 gives 8999
                    // more.
                    for (int done = blockSize; done < 9000; done += blockSize)
                        ASSERT_TRUE (twins.process (blockSize, none, channels));
                    // The note-off falls on the last sample of the block, which is position 0 when
                    // the block size is 1.
                    ASSERT_TRUE (twins.process (blockSize, chordOffAt (blockSize - 1), channels));
                    // Renders at least 3000 samples of tail; for example, a block size of 257
                    // gives 12 blocks, or 3084 samples.
                    for (int done = 0; done < 3000; done += blockSize)
                        ASSERT_TRUE (twins.process (blockSize, none, channels));
                }
}

// A note, the pitch wheel, and all-notes-off / all-sound-off at every position
// of a block.
TEST (FastPath, EventsAtEveryPositionOfABlock)
{
    constexpr int blockSize = 64;
    for (const auto path : testsupport::fastLanePaths())
    {
        // One pair per path, so each of the 64 blocks starts from the state the previous block
        // left.
        Twins twins (path, 48000.0, blockSize);
        twins.both ([] (PluginProcessor& p) { p.loadProgram (5); });
        for (int position = 0; position < blockSize; ++position)
        {
            juce::MidiBuffer midi;
            // Notes cycle through 36..75, and velocities 1 + 2·position run from 1 to 127 over
            // positions 0..63.
            const int note = 36 + position % 40;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (1 + position * 2)), position);
            // Sweeps the wheel from 0 to 16128 in steps of 256. 63·256 stays below 16384, so the
            // modulo never wraps here.
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (position * 256) % 16384), position);
            // At positions 8, 17, 26, 35, 44, 53 and 62, sends controller 120 at even positions
            // and 123 at odd ones.
            if (position % 9 == 8)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, position % 2 == 0 ? 120 : 123, 0), position);
            // At positions 4, 9, … 59, releases note − 1, which is the note started at the
            // previous position. None of these positions is a multiple of 40, so the note numbers
            // never wrap.
            if (position % 5 == 4)
                midi.addEvent (juce::MidiMessage::noteOff (1, note - 1), position);
            ASSERT_TRUE (twins.process (blockSize, midi)) << "event at " << position;
        }
    }
}

// Random MIDI, parameter changes and cable lists between blocks.
TEST (FastPath, RandomMidiParametersAndCables)
{
    for (const auto path : testsupport::fastLanePaths())
        for (uint32_t seed = 1; seed <= 12; ++seed)
        {
            SCOPED_TRACE ("seed " + std::to_string (seed));
            // Each seed gives a reproducible scenario. The generator is drawn in a fixed order, so
            // moving or adding a draw changes every later value for that seed.
            std::mt19937 random (seed);
            // Inclusive on both ends; a new distribution is built for each call.
            const auto whole = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
            const auto unit = [&] { return std::uniform_real_distribution<float> (0.0f, 1.0f) (random); };

            const double rate = whole (0, 1) == 0 ? 48000.0 : 44100.0;
            Twins twins (path, rate, 1024);
            // Seeds 1..12 load programs 1..12.
            twins.both ([&] (PluginProcessor& p) { p.loadProgram (static_cast<int> (seed % 31)); });
            const int numParameters = twins.fast->getParameters().size();

            for (int block = 0; block < 40; ++block)
            {
                // About one block in three gets 1..6 random parameter changes before it is
                // rendered.
                if (whole (0, 2) == 0)
                    for (int n = whole (1, 6); n > 0; --n)
                        twins.setParameter (whole (0, numParameters - 1), unit());
                // About one block in six replaces the whole cable list with 0..18 cables, each
                // with an amount in [-2, 2). An empty list is possible.
                if (whole (0, 5) == 0)
                {
                    std::vector<Cable> cables;
                    for (int c = whole (0, 18); c > 0; --c)
                        cables.push_back (testsupport::cable (whole (0, 4), whole (0, 6), unit() * 4.0f - 2.0f));
                    twins.both ([&] (PluginProcessor& p) { p.setCables (cables); });
                }

                // Never exceeds the 1024 samples both processors were prepared for.
                const int numSamples = whole (1, 1024);
                juce::MidiBuffer midi;
                for (int e = whole (0, 6); e > 0; --e)
                {
                    const int at = whole (0, numSamples - 1);
                    const int note = whole (30, 90);
                    // Note-ons take two of the six cases, so they are twice as likely as
                    // note-offs, pitch wheel, all-sound-off or all-notes-off (120 or 123), and
                    // controller 1.
                    switch (whole (0, 5))
                    {
                        case 0:
                        case 1:
                            midi.addEvent (
                                juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (whole (1, 127))), at);
                            break;
                        case 2:
                            midi.addEvent (juce::MidiMessage::noteOff (1, note), at);
                            break;
                        case 3:
                            midi.addEvent (juce::MidiMessage::pitchWheel (1, whole (0, 16383)), at);
                            break;
                        case 4:
                            midi.addEvent (juce::MidiMessage::controllerEvent (1, whole (0, 1) ? 120 : 123, 0), at);
                            break;
                        default:
                            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, whole (0, 127)), at);
                            break;
                    }
                }
                ASSERT_TRUE (twins.process (numSamples, midi)) << "block " << block;
            }
        }
}

} // namespace
