// Mutated state blocks: whatever a damaged project file or a careless host
// hands to setStateInformation, no parameter may leave its range or become
// non-finite, no cable depth may become non-finite, and the audio stays finite.

#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using tesk::Cable;
using tesk::PluginProcessor;
using testsupport::save;

// Real blocks to start from: presets with one or two cables, and a state with
// twenty cables of every kind.
std::vector<std::string> sourceBlocks()
{
    // The six presets and the twenty-cable state are all saved from this one processor, so every
    // block is a complete state exactly as the processor itself writes it.
    std::vector<std::string> blocks;
    auto p = std::make_unique<PluginProcessor>();

    // Each program is loaded and then saved in turn, one block per program.
    for (int program : { 3, 4, 12, 21, 23, 28 })
    {
        p->loadProgram (program);
        blocks.push_back (save (*p));
    }

    std::vector<Cable> twenty;
    // Source cycles through 0 to 4 and destination through 0 to 6. The pairs repeat only after 35
    // cables, so all twenty pairs here differ.
    for (int i = 0; i < 20; ++i)
    {
        Cable c;
        c.source = i % 5;
        c.destination = i % 7;
        // Depth steps by 0.05, from -0.5 at i = 0 to 0.45 at i = 19. Negative depths, depths near
        // zero and positive depths all occur.
        c.depth = 0.05f * static_cast<float> (i) - 0.5f;
        // The largest product is 19 × 0x0a0b0c = 0xbed1e4, which stays below 2^24. It never
        // reaches the top byte, so that byte is 0xff for every cable and each colour differs.
        c.colour = 0xff000000u | (static_cast<uint32_t> (i) * 0x0a0b0cu);
        twenty.push_back (c);
    }
    // Program 25 supplies the parameters, and setCables then replaces whatever cables that preset
    // had.
    p->loadProgram (25);
    p->setCables (twenty);
    blocks.push_back (save (*p));
    return blocks;
}

// Produces damaged copies of the source blocks. The generator is seeded in the constructor, so
// every run yields the same sequence and a reported iteration number can be reproduced. The
// sources are held by reference and must outlive the mutator.
class Mutator
{
public:
    Mutator (const std::vector<std::string>& sourcesToUse, uint32_t seed) : sources (sourcesToUse), rng (seed) {}

    std::string next()
    {
        // This is a copy, so the source blocks never change and every call starts again from a
        // real state.
        auto block = sources[pick (sources.size())];
        // One to three mutations stack on the same copy, so a later one can act on bytes that an
        // earlier one inserted.
        const int rounds = 1 + static_cast<int> (pick (3));
        for (int i = 0; i < rounds; ++i)
            mutate (block);
        return block;
    }

private:
    std::size_t pick (std::size_t n)
    {
        // A uniform value from 0 to n - 1. An n of zero returns 0 instead of building a
        // distribution from 0 to a wrapped-around bound.
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t> (0, n - 1) (rng);
    }
    char randomByte() { return static_cast<char> (pick (256)); }

    // Applies one of eleven mutations with equal chance: pick (11) gives 0 to 10, and 10 falls to
    // the default branch.
    void mutate (std::string& b)
    {
        static const char interesting[] = { '<',
                                            '>',
                                            '"',
                                            '\'',
                                            '/',
                                            '=',
                                            '&',
                                            '\0',
                                            ' ',
                                            '-',
                                            '.',
                                            'e',
                                            '9',
                                            '!',
                                            '?',
                                            '[',
                                            static_cast<char> (0x80),
                                            static_cast<char> (0xc0),
                                            static_cast<char> (0xe2),
                                            static_cast<char> (0xf4),
                                            static_cast<char> (0xff) };
        static const char* const fragments[] = {
            "<CABLE/>",
            "<CABLE source=\"4\" destination=\"6\" depth=\"nan\" colour=\"-1\"/>",
            "<PATCHES>",
            "</PATCHES>",
            "<PATCHES/>",
            "<PARAM id=\"cutoff\" value=\"inf\"/>",
            "<PARAM id=\"seqLength\" value=\"-1e300\"/>",
            "<PARAM id=\"osc2Octave\" value=\"99\"/>",
            " depth=\"inf\"",
            " value=\"nan\"",
            " colour=\"99999999999999999999999\"",
            "<!DOCTYPE a>",
            "<!ENTITY e \"&e;&e;\">",
            "<![CDATA[x]]>",
            "&amp;",
            "&#0;",
            "&#x110000;",
            "<!-- c -->",
            "<?pi x?>",
            "<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>",
            "</a>",
            "\xe2\x80\x94",
            "\xed\xa0\x80",
            "\xc0\xaf",
            "</TESK_STATE>",
            "<TESK_STATE>",
            "\"",
            "'",
        };
        static const char* const numbers[] = { "nan",
                                               "inf",
                                               "-inf",
                                               "1e300",
                                               "-1e39",
                                               "1e38",
                                               "-0",
                                               "",
                                               "99999999999999999999999",
                                               "-2147483649",
                                               "1e-45",
                                               "0x10",
                                               "4294967296",
                                               " 7",
                                               "NaN",
                                               "1e99999999999",
                                               "-1e-2147483649",
                                               "99999999999999999999999e2147483648" };

        // The size before the change bounds every random position chosen below.
        const auto size = b.size();
        switch (pick (11))
        {
            case 0: // bit flip
                if (size > 0)
                    b[pick (size)] ^= static_cast<char> (1u << pick (8));
                break;
            case 1: // random byte
                if (size > 0)
                    b[pick (size)] = randomByte();
                break;
            case 2: // a byte that means something to XML or UTF-8
                if (size > 0)
                    b[pick (size)] = interesting[pick (sizeof (interesting))];
                break;
            case 3: // truncation
                // pick (size + 1) keeps anything from nothing to the whole block, so empty blocks
                // and header-only blocks both occur.
                b.resize (pick (size + 1));
                break;
            case 4: // splice of two blocks
            {
                const auto& other = sources[pick (sources.size())];
                // Joins the front of this block to the back of a random source, possibly itself.
                // The length field then usually matches neither text.
                b = b.substr (0, pick (size + 1)) + other.substr (pick (other.size() + 1));
                break;
            }
            case 5: // random bytes inserted
            {
                // One to sixteen random bytes, inserted anywhere from the start to just past the
                // end.
                std::string bytes (1 + pick (16), '\0');
                for (auto& c : bytes)
                    c = randomByte();
                b.insert (pick (size + 1), bytes);
                break;
            }
            case 6: // an XML fragment inserted
                // The fragment can land at any offset, including inside a name, inside a number or
                // inside the header.
                b.insert (pick (size + 1), fragments[pick (std::size (fragments))]);
                break;
            case 7: // length field rewritten
            {
                // The length field occupies bytes 4 to 7, so blocks shorter than eight bytes are
                // left alone.
                if (size < 8)
                    break;
                // Values around the real text length (size - 9 for an unchanged block) sit next to
                // zero, the sign bit, all ones and random values.
                const uint32_t choices[] = { 0u,
                                             1u,
                                             static_cast<uint32_t> (size - 9),
                                             static_cast<uint32_t> (size - 8),
                                             static_cast<uint32_t> (size),
                                             static_cast<uint32_t> (size) + 100u,
                                             0x7fffffffu,
                                             0x80000000u,
                                             0xffffffffu,
                                             static_cast<uint32_t> (pick (size + 16)),
                                             static_cast<uint32_t> (rng()) };
                const auto v = choices[pick (std::size (choices))];
                // Written least significant byte first, as the header stores it: v = 0x01020304
                // becomes the bytes 04 03 02 01.
                for (int i = 0; i < 4; ++i)
                    b[static_cast<std::size_t> (4 + i)] = static_cast<char> ((v >> (8 * i)) & 0xffu);
                break;
            }
            case 8: // a range deleted
            {
                const auto at = pick (size + 1);
                // std::string::erase clamps the count to the end of the string, so up to 63 bytes
                // go, and fewer near the tail.
                b.erase (at, pick (64));
                break;
            }
            case 9: // a range duplicated
            {
                const auto at = pick (size + 1);
                // substr clamps the same way, so the copy is up to 127 bytes long and empty at the
                // very end. It is inserted directly before the bytes it copies.
                b.insert (at, b.substr (at, pick (128)));
                break;
            }
            default: // an attribute value replaced by an awkward number
            {
                // Searches for the next attribute opening from a random offset. Any attribute
                // after that point can be hit, PARAM values and cable properties alike.
                const auto quote = b.find ("=\"", pick (size + 1));
                if (quote == std::string::npos)
                    break;
                const auto end = b.find ('"', quote + 2);
                if (end == std::string::npos)
                    break;
                // Only the text between the quotes is replaced, so the element keeps its shape and
                // the awkward number reaches the reader.
                b.replace (quote + 2, end - quote - 2, numbers[pick (std::size (numbers))]);
                break;
            }
        }
    }

    const std::vector<std::string>& sources;
    std::mt19937 rng;
};

TEST (StateFuzz, MutatedBlocksKeepParametersCablesAndAudioFinite)
{
    const auto sources = sourceBlocks();
    // With a fixed seed, every run feeds the same blocks in the same order.
    Mutator mutator (sources, 0x5eed2024u);

    auto p = std::make_unique<PluginProcessor>();
    // Prepared once; the restores in the loop fall between renders and are never followed by
    // another prepare.
    p->prepareToPlay (48000.0, 128);

    // One entry per parameter: its ID for messages, the atomic plain value held by the tree, and
    // the range bounds that value must stay within.
    struct Watched
    {
        juce::String id;
        std::atomic<float>* value;
        float start;
        float end;
    };
    std::vector<Watched> parameters;
    for (auto* parameter : p->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Every parameter has to be ranged, or its bounds could not be checked.
        ASSERT_NE (ranged, nullptr);
        const auto& range = ranged->getNormalisableRange();
        parameters.push_back ({ ranged->getParameterID(), p->apvts.getRawParameterValue (ranged->getParameterID()),
                                range.start, range.end });
    }
    // The fixed count makes sure the checks below cover the whole parameter set.
    ASSERT_EQ (parameters.size(), 51u);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    // Enough iterations to reach the rare mutations, with a generous stop so
    // that a pathologically slow build still finishes.
    constexpr int iterations = 100000;
    // The steady clock is used so that changes to the wall time cannot move the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (40);
    int failures = 0;
    int done = 0;

    // The loop stops after twenty failures, which keeps the log readable once something breaks.
    for (; done < iterations && failures < 20; ++done)
    {
        // done & 1023 is zero on iterations 0, 1024, 2048 and so on, so the clock is read once per
        // 1024 restores.
        if ((done & 1023) == 0 && std::chrono::steady_clock::now() > deadline)
            break;

        const auto block = mutator.next();
        // The outcome of the restore is not checked directly. Whether the block is taken or
        // refused, the checks below must hold.
        p->setStateInformation (block.data(), static_cast<int> (block.size()));

        for (const auto& w : parameters)
        {
            // The plain value is read straight from the tree's atomic, after any clamping or
            // fallback the restore applied.
            const float v = w.value->load();
            if (! std::isfinite (v) || v < w.start || v > w.end)
            {
                ADD_FAILURE() << "iteration " << done << ": " << w.id << " = " << v;
                ++failures;
            }
        }

        // Depth is the only cable field checked here. Source, destination and colour may be
        // whatever the block held.
        for (const auto& cable : p->getCables())
            if (! std::isfinite (cable.depth))
            {
                ADD_FAILURE() << "iteration " << done << ": cable depth " << cable.depth;
                ++failures;
            }

        // Every 400th iteration renders one block, 250 blocks in a full run. Audio is tested
        // against many restored states without taking up most of the time.
        if (done % 400 == 0)
        {
            midi.clear();
            // The note-on cycles through 36 to 83. At done = 800 it is note 38, and the note-off
            // at sample 64 goes to 36 + 42 = 78.
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (done / 400) % 48, 1.0f), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (done / 400 + 40) % 48), 64);
            p->processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                    {
                        ADD_FAILURE() << "iteration " << done << ": audio sample " << buffer.getSample (ch, i);
                        ++failures;
                        // Moving both indices past their ends leaves both loops, so one bad render
                        // adds a single failure.
                        i = buffer.getNumSamples();
                        ch = buffer.getNumChannels();
                    }
        }
    }

    // After every mutation the tree's root type is still this instrument's, so no block replaced
    // the state with a tree of another type.
    EXPECT_EQ (p->apvts.state.getType().toString(), "TESK_STATE");
    // Records how many iterations ran. This is fewer than 100,000 when the time limit or the
    // failure limit ended the loop.
    RecordProperty ("iterations", done);
    // Only a stop at the time limit is printed; a stop after twenty failures already shows in the
    // reported failures.
    if (done < iterations && failures == 0)
        std::cout << "stopped at the time limit after " << done << " iterations" << std::endl;
}

} // namespace
