// Block processing on the MIDI side: the walk through the buffer, note-on and
// note-off over the eight voice slots, release of all voices, pitch wheel,
// messages that are ignored, event positions and the host tempo.

#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using tesk::EnvelopeStage;
using tesk::PluginProcessor;
using testsupport::Bytes;
using testsupport::bytesOf;

// Raw message bytes with a sample position. The position may be negative or past the end of the
// block; makeBuffer stores it as given.
struct Event
{
    Bytes bytes;
    int position;
};

using Events = std::vector<Event>;

Bytes noteOn (int note, int velocity = 100, int channel = 1)
{
    return bytesOf (juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (velocity)));
}

Bytes noteOff (int note, int channel = 1)
{
    // The note-off carries a release velocity of 64.
    return bytesOf (juce::MidiMessage::noteOff (channel, note, static_cast<juce::uint8> (64)));
}

Bytes controller (int number, int value, int channel = 1)
{
    return bytesOf (juce::MidiMessage::controllerEvent (channel, number, value));
}

Bytes pitchWheel (int value, int channel = 1)
{
    return bytesOf (juce::MidiMessage::pitchWheel (channel, value));
}

// Events are stored exactly in the order given. MidiBuffer::addEvent would
// sort them by position, so out-of-order buffers are written in its raw
// format (position, size, bytes) directly.
juce::MidiBuffer makeBuffer (const Events& events)
{
    juce::MidiBuffer midi;
    for (const auto& e : events)
    {
        // Positions are stored as int32 and sizes as uint16, so a message longer than 65535 bytes
        // would have its size cut to 16 bits.
        const auto position = static_cast<juce::int32> (e.position);
        const auto size = static_cast<juce::uint16> (e.bytes.size());
        midi.data.addArray (reinterpret_cast<const juce::uint8*> (&position), static_cast<int> (sizeof (position)));
        midi.data.addArray (reinterpret_cast<const juce::uint8*> (&size), static_cast<int> (sizeof (size)));
        midi.data.addArray (e.bytes.data(), static_cast<int> (e.bytes.size()));
    }
    return midi;
}

// Renders one block and returns channel 0 only. With zero channels it returns an empty vector, and
// the block is still processed with its MIDI.
std::vector<float> run (PluginProcessor& p, const Events& events, int numSamples = 64, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    auto midi = makeBuffer (events);
    p.processBlock (buffer, midi);
    std::vector<float> out;
    if (numChannels > 0)
        out.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
    return out;
}

// Every parameter is put back to its default and the cable list is cleared before preparing at 48
// kHz with 512-sample blocks, so each test starts from the default sound.
std::unique_ptr<PluginProcessor> makeProcessor()
{
    auto p = std::make_unique<PluginProcessor>();
    for (auto* parameter : p->getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    p->setCables ({});
    p->prepareToPlay (48000.0, 512);
    return p;
}

// Slot bookkeeping plus the voice fields that MIDI handling changes. Floats are compared exactly,
// because identical input must give identical bits.
struct VoiceState
{
    int32_t note;
    bool active;
    uint64_t age;
    EnvelopeStage stage;
    float level;
    bool gate;
    bool stepGate;
    float pitchBend;
    float velocity;
    float baseNote;
    double bpm;

    bool operator== (const VoiceState& o) const
    {
        return note == o.note && active == o.active && age == o.age && stage == o.stage && level == o.level
               && gate == o.gate && stepGate == o.stepGate && pitchBend == o.pitchBend && velocity == o.velocity
               && baseNote == o.baseNote && bpm == o.bpm;
    }
};

// Used by gtest to print a failing VoiceState. It prints a subset of the fields, so two states can
// look equal in a message and still differ.
std::ostream& operator<< (std::ostream& os, const VoiceState& s)
{
    return os << "{note " << s.note << (s.active ? " active" : " inactive") << " age " << s.age << " stage "
              << static_cast<int> (s.stage) << " level " << s.level << " gate " << s.gate << " bend " << s.pitchBend
              << "}";
}

std::vector<VoiceState> stateOf (const PluginProcessor& p)
{
    std::vector<VoiceState> out;
    for (const auto& slot : p.voices)
        out.push_back ({ slot.note, slot.active, slot.age, slot.voice.envelope.stage, slot.voice.envelope.level,
                         slot.voice.gate, slot.voice.stepGate, slot.voice.pitchBend, slot.voice.velocity,
                         slot.voice.baseNote, slot.voice.bpm });
    return out;
}

// Two processors given the same history must agree sample for sample and in
// every slot.
void expectSameProcessors (const PluginProcessor& a, const PluginProcessor& b)
{
    // Compares the counter and every slot but no audio; callers compare the rendered samples
    // themselves.
    EXPECT_EQ (a.noteCounter, b.noteCounter);
    const auto sa = stateOf (a);
    const auto sb = stateOf (b);
    for (std::size_t i = 0; i < sa.size(); ++i)
        EXPECT_EQ (sa[i], sb[i]) << "slot " << i;
}

class MidiTest : public ::testing::Test
{
protected:
    // Each test gets a freshly reset and prepared processor.
    std::unique_ptr<PluginProcessor> processor = makeProcessor();
};

//==============================================================================
TEST_F (MidiTest, EmptyBufferRendersTheWholeBlock)
{
    run (*processor, { { noteOn (60), 0 } });
    const auto before = stateOf (*processor);

    // The buffer is prefilled with 7.0, so any sample the processor leaves unrendered breaks the
    // |x| < 1 bound. 300 samples stays within the 512 prepared.
    juce::AudioBuffer<float> buffer (2, 300);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 7.0f, 300);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    // A block without MIDI must not touch slot 1, which was never played.
    EXPECT_EQ (stateOf (*processor)[1], before[1]);
    EXPECT_EQ (processor->noteCounter, 1u);
    float peak = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_LT (std::abs (buffer.getSample (0, i)), 1.0f) << "sample " << i << " not rendered";
        // Left and right must carry the same signal sample for sample.
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
        peak = std::max (peak, std::abs (buffer.getSample (0, i)));
    }
    // A peak above 0.01 shows that the held note is actually heard.
    EXPECT_GT (peak, 0.01f);
}

TEST_F (MidiTest, NoteOnReusesTheSlotOfTheSameActiveNote)
{
    // Note 60 takes slot 0 with age 1, and note 64 takes slot 1 with age 2.
    run (*processor, { { noteOn (60, 50), 0 }, { noteOn (64), 1 } });
    ASSERT_EQ (processor->voices[0].note, 60);
    ASSERT_EQ (processor->voices[0].age, 1u);

    // A second note-on for held note 60 retriggers slot 0 rather than taking a new slot. It still
    // advances the counter, so slot 0's age becomes 3, the envelope restarts in attack, and the
    // velocity becomes 120/127.
    run (*processor, { { noteOn (60, 120), 10 } }, 11);

    EXPECT_EQ (processor->noteCounter, 3u);
    EXPECT_EQ (processor->voices[0].note, 60);
    EXPECT_TRUE (processor->voices[0].active);
    EXPECT_EQ (processor->voices[0].age, 3u);
    EXPECT_EQ (processor->voices[0].voice.envelope.stage, EnvelopeStage::attack);
    EXPECT_FLOAT_EQ (processor->voices[0].voice.velocity, 120.0f / 127.0f);
    EXPECT_EQ (processor->voices[1].note, 64);
    EXPECT_EQ (processor->voices[1].age, 2u);
    for (std::size_t i = 2; i < 8; ++i)
        EXPECT_EQ (processor->voices[i].note, -1);
}

TEST_F (MidiTest, ReleasedNoteIsNotReusedWhileAnIdleSlotExists)
{
    // On and off within one block leaves slot 0 in its release stage.
    run (*processor, { { noteOn (60), 0 }, { noteOff (60), 10 } });
    ASSERT_EQ (processor->voices[0].voice.envelope.stage, EnvelopeStage::release);

    // Slot 1 is idle, so the new note 60 takes it instead of the releasing slot 0. Slot 0 stays
    // inactive with its old age of 1.
    run (*processor, { { noteOn (60), 0 } });
    EXPECT_EQ (processor->voices[1].note, 60);
    EXPECT_TRUE (processor->voices[1].active);
    EXPECT_FALSE (processor->voices[0].active);
    EXPECT_EQ (processor->voices[0].age, 1u);
}

TEST_F (MidiTest, NinthNoteStealsTheOldest)
{
    Events chord;
    for (int i = 0; i < 8; ++i)
        chord.push_back ({ noteOn (60 + i), i });
    // Eight note-ons fill slots 0..7 with ages 1..8.
    run (*processor, chord);
    for (std::size_t i = 0; i < 8; ++i)
    {
        ASSERT_EQ (processor->voices[i].note, 60 + static_cast<int> (i));
        ASSERT_EQ (processor->voices[i].age, i + 1);
    }

    // Refreshing note 60 makes slot 1 the oldest.
    run (*processor, { { noteOn (60), 0 }, { noteOn (70, 30), 5 } });

    // Slot 0 is retriggered to age 9, so slot 1 (age 2) is the oldest. Note 70 steals it with age
    // 10 and takes over its base note and velocity.
    EXPECT_EQ (processor->voices[0].note, 60);
    EXPECT_EQ (processor->voices[0].age, 9u);
    EXPECT_EQ (processor->voices[1].note, 70);
    EXPECT_EQ (processor->voices[1].age, 10u);
    EXPECT_TRUE (processor->voices[1].active);
    EXPECT_EQ (processor->voices[1].voice.baseNote, 70.0f);
    EXPECT_FLOAT_EQ (processor->voices[1].voice.velocity, 30.0f / 127.0f);
    EXPECT_EQ (processor->noteCounter, 10u);
}

//==============================================================================
// Voice allocation from a prepared set of slots: each slot is held (sustain),
// releasing or idle, with a note, an active flag and an age.
enum class S
{
    held,
    releasing,
    idle
};

// The setup for one slot. The test body turns stage into an envelope stage, a gate and a level.
struct SlotSetup
{
    S stage;
    bool active;
    int note;
    uint64_t age;
};

struct AllocationCase
{
    const char* name;
    std::array<SlotSetup, 8> slots;
    // The index of the one slot that must receive the new note.
    int expectedSlot;
};

constexpr int newNote = 64;
// Counter value before the note-on, so the chosen slot must end with age 101.
constexpr uint64_t counterBefore = 100;

class VoiceAllocationTest : public MidiTest, public ::testing::WithParamInterface<AllocationCase>
{
};

// Writes every slot directly, sets the counter, then plays one note-on at position 0 of a
// 16-sample block. The chosen slot must hold the note with age 101, and every other slot must keep
// its note, flag and age.
TEST_P (VoiceAllocationTest, ChoosesTheExpectedSlot)
{
    const auto& c = GetParam();
    for (std::size_t i = 0; i < 8; ++i)
    {
        auto& slot = processor->voices[i];
        const auto& setup = c.slots[i];
        slot.note = setup.note;
        slot.active = setup.active;
        slot.age = setup.age;
        slot.voice.baseNote = static_cast<float> (setup.note);
        // Held means an open gate in sustain, releasing means a closed gate in release, and idle
        // means a closed gate with an idle envelope at level 0. Both sounding states sit at level
        // 0.4.
        slot.voice.gate = setup.stage == S::held;
        slot.voice.envelope.stage = setup.stage == S::held        ? EnvelopeStage::sustain
                                    : setup.stage == S::releasing ? EnvelopeStage::release
                                                                  : EnvelopeStage::idle;
        slot.voice.envelope.level = setup.stage == S::idle ? 0.0f : 0.4f;
    }
    processor->noteCounter = counterBefore;

    run (*processor, { { noteOn (newNote), 0 } }, 16);

    EXPECT_EQ (processor->noteCounter, counterBefore + 1);
    for (std::size_t i = 0; i < 8; ++i)
    {
        const auto& slot = processor->voices[i];
        if (static_cast<int> (i) == c.expectedSlot)
        {
            EXPECT_EQ (slot.note, newNote) << "slot " << i;
            EXPECT_TRUE (slot.active) << "slot " << i;
            EXPECT_EQ (slot.age, counterBefore + 1) << "slot " << i;
            EXPECT_EQ (slot.voice.baseNote, static_cast<float> (newNote));
        }
        else
        {
            EXPECT_EQ (slot.note, c.slots[i].note) << "slot " << i << " was taken";
            EXPECT_EQ (slot.active, c.slots[i].active) << "slot " << i;
            EXPECT_EQ (slot.age, c.slots[i].age) << "slot " << i;
        }
    }
}

constexpr auto H = S::held;
constexpr auto R = S::releasing;
constexpr auto I = S::idle;
constexpr uint64_t top = std::numeric_limits<uint64_t>::max();
// 2^63, which would be the most negative value if ages were compared as signed.
constexpr uint64_t highBit = uint64_t { 1 } << 63;

// The table encodes an order of choice. First comes an active slot with the same note, the lowest
// index if there are two. Next comes the first slot whose envelope is idle, whatever its active
// flag. Failing both, the slot with the smallest unsigned age is taken, held or releasing alike,
// with ties going to the lowest index. For example, in AgesCompareUnsigned, age 7 beats 2^63 and
// the maximum value, which would be the smallest if read as signed.
INSTANTIATE_TEST_SUITE_P (Slots, VoiceAllocationTest,
                          ::testing::Values (AllocationCase { "FirstIdleBeforeOlderHeld",
                                                              { { { H, true, 40, 1 },
                                                                  { H, true, 41, 2 },
                                                                  { H, true, 42, 3 },
                                                                  { I, false, 43, 50 },
                                                                  { H, true, 44, 5 },
                                                                  { I, false, 45, 6 },
                                                                  { H, true, 46, 7 },
                                                                  { H, true, 47, 8 } } },
                                                              3 },
                                             AllocationCase { "AllHeldSmallestAge",
                                                              { { { H, true, 40, 5 },
                                                                  { H, true, 41, 3 },
                                                                  { H, true, 42, 7 },
                                                                  { H, true, 43, 9 },
                                                                  { H, true, 44, 4 },
                                                                  { H, true, 45, 6 },
                                                                  { H, true, 46, 8 },
                                                                  { H, true, 47, 10 } } },
                                                              1 },
                                             AllocationCase { "TieGoesToLowestIndex",
                                                              { { { H, true, 40, 5 },
                                                                  { H, true, 41, 9 },
                                                                  { H, true, 42, 2 },
                                                                  { H, true, 43, 2 },
                                                                  { H, true, 44, 9 },
                                                                  { H, true, 45, 2 },
                                                                  { H, true, 46, 8 },
                                                                  { H, true, 47, 6 } } },
                                                              2 },
                                             AllocationCase { "ReleasingIsNotPreferredOverOlderHeld",
                                                              { { { H, true, 40, 4 },
                                                                  { R, false, 41, 5 },
                                                                  { H, true, 42, 6 },
                                                                  { H, true, 43, 7 },
                                                                  { H, true, 44, 8 },
                                                                  { H, true, 45, 9 },
                                                                  { H, true, 46, 10 },
                                                                  { H, true, 47, 11 } } },
                                                              0 },
                                             AllocationCase { "OlderReleasingIsStolen",
                                                              { { { H, true, 40, 4 },
                                                                  { R, false, 41, 2 },
                                                                  { H, true, 42, 6 },
                                                                  { R, false, 43, 3 },
                                                                  { H, true, 44, 8 },
                                                                  { H, true, 45, 9 },
                                                                  { H, true, 46, 10 },
                                                                  { H, true, 47, 11 } } },
                                                              1 },
                                             AllocationCase { "SameActiveNoteBeforeIdle",
                                                              { { { H, true, 40, 1 },
                                                                  { H, true, 41, 2 },
                                                                  { I, false, 42, 3 },
                                                                  { H, true, 43, 4 },
                                                                  { H, true, 44, 5 },
                                                                  { H, true, 45, 6 },
                                                                  { H, true, newNote, 7 },
                                                                  { H, true, 47, 8 } } },
                                                              6 },
                                             AllocationCase { "SameNoteTwiceTakesTheFirst",
                                                              { { { H, true, 40, 1 },
                                                                  { H, true, 41, 2 },
                                                                  { H, true, newNote, 3 },
                                                                  { H, true, 43, 4 },
                                                                  { H, true, 44, 5 },
                                                                  { H, true, newNote, 6 },
                                                                  { H, true, 46, 7 },
                                                                  { H, true, 47, 8 } } },
                                                              2 },
                                             AllocationCase { "SameNoteButReleasedGoesToIdle",
                                                              { { { H, true, 40, 1 },
                                                                  { H, true, 41, 2 },
                                                                  { H, true, 42, 3 },
                                                                  { R, false, newNote, 4 },
                                                                  { H, true, 44, 5 },
                                                                  { I, false, 45, 6 },
                                                                  { H, true, 46, 7 },
                                                                  { H, true, 47, 8 } } },
                                                              5 },
                                             AllocationCase { "SameNoteButReleasedNoIdleGoesByAge",
                                                              { { { H, true, 40, 10 },
                                                                  { H, true, 41, 20 },
                                                                  { H, true, 42, 3 },
                                                                  { R, false, newNote, 40 },
                                                                  { H, true, 44, 50 },
                                                                  { H, true, 45, 60 },
                                                                  { H, true, 46, 70 },
                                                                  { H, true, 47, 80 } } },
                                                              2 },
                                             AllocationCase { "IdleCountsWhateverItsActiveFlag",
                                                              { { { H, true, 40, 1 },
                                                                  { H, true, 41, 2 },
                                                                  { H, true, 42, 3 },
                                                                  { H, true, 43, 4 },
                                                                  { I, true, 44, 9 },
                                                                  { H, true, 45, 6 },
                                                                  { H, true, 46, 7 },
                                                                  { H, true, 47, 8 } } },
                                                              4 },
                                             AllocationCase { "AgesCompareUnsigned",
                                                              { { { H, true, 40, highBit },
                                                                  { H, true, 41, top },
                                                                  { H, true, 42, 7 },
                                                                  { H, true, 43, highBit + 1 },
                                                                  { H, true, 44, 9 },
                                                                  { H, true, 45, 11 },
                                                                  { H, true, 46, 13 },
                                                                  { H, true, 47, 15 } } },
                                                              2 }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (MidiTest, VelocityIsReadAsJuceReadsIt)
{
    // The velocity must equal getFloatVelocity bit for bit: 1 gives about 0.00787 and 127 gives 1.
    for (int velocity : { 1, 64, 127 })
    {
        run (*processor, { { noteOn (60, velocity), 0 } }, 8);
        const float expected =
            juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (velocity)).getFloatVelocity();
        EXPECT_EQ (processor->voices[0].voice.velocity, expected) << velocity;
        EXPECT_FLOAT_EQ (processor->voices[0].voice.velocity, static_cast<float> (velocity) / 127.0f);
    }
}

TEST_F (MidiTest, NoteOnWithVelocityZeroIsANoteOff)
{
    auto other = makeProcessor();
    const Events start { { noteOn (60), 0 }, { noteOn (62), 0 } };
    run (*processor, start);
    run (*other, start);

    // A note-on with velocity 0 on channel 3 and a true note-off on channel 3 must sound and end
    // up the same.
    const auto a = run (*processor, { { noteOn (60, 0, 3), 20 } });
    const auto b = run (*other, { { noteOff (60, 3), 20 } });

    EXPECT_EQ (a, b);
    expectSameProcessors (*processor, *other);
    EXPECT_FALSE (processor->voices[0].active);
    EXPECT_EQ (processor->voices[0].voice.envelope.stage, EnvelopeStage::release);
    EXPECT_EQ (processor->voices[0].note, 60);
    // The release keeps the slot's note and age, and the counter stays at 2 because a
    // velocity-zero note-on is not counted.
    EXPECT_EQ (processor->voices[0].age, 1u);
    EXPECT_TRUE (processor->voices[1].active);
    EXPECT_EQ (processor->noteCounter, 2u);
}

TEST_F (MidiTest, NoteOffReleasesEveryActiveSlotWithThatNote)
{
    // Two slots can hold one note only by direct setup.
    for (std::size_t i : { 2u, 5u })
    {
        // Starts the voice directly and then writes the slot bookkeeping by hand, giving slots 2
        // and 5 ages 2 and 5.
        processor->voices[i].voice.noteOn (60, 1.0f);
        processor->voices[i].note = 60;
        processor->voices[i].active = true;
        processor->voices[i].age = i;
    }
    // Slots 2 and 5 are held, so note 61 goes to slot 0, the first idle slot.
    run (*processor, { { noteOn (61), 0 } }, 32);

    // One note-off on an unrelated channel, in a one-sample block, releases both slots holding
    // note 60 and keeps their notes and ages.
    run (*processor, { { noteOff (60, 9), 0 } }, 1);

    for (std::size_t i : { 2u, 5u })
    {
        EXPECT_FALSE (processor->voices[i].active) << i;
        EXPECT_EQ (processor->voices[i].voice.envelope.stage, EnvelopeStage::release) << i;
        EXPECT_FALSE (processor->voices[i].voice.gate) << i;
        EXPECT_EQ (processor->voices[i].note, 60) << i;
        EXPECT_EQ (processor->voices[i].age, i) << i;
    }
    EXPECT_TRUE (processor->voices[0].active); // note 61 is untouched
    EXPECT_NE (processor->voices[0].voice.envelope.stage, EnvelopeStage::release);
}

TEST_F (MidiTest, NoteOffForANoteNobodyHoldsChangesNothing)
{
    auto other = makeProcessor();
    const Events start { { noteOn (60), 0 }, { noteOn (64), 0 }, { noteOff (64), 30 } };
    run (*processor, start);
    run (*other, start);

    // 61 was never played; 64 is released already.
    const auto a = run (*processor, { { noteOff (61), 10 }, { noteOff (64), 20 }, { noteOn (62, 0), 30 } });
    // Compared against a block without MIDI: none of the three messages may change sound or state.
    const auto b = run (*other, {});

    EXPECT_EQ (a, b);
    expectSameProcessors (*processor, *other);
}

TEST_F (MidiTest, ChannelsAreNotToldApart)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        auto p = makeProcessor();
        run (*p, { { noteOn (60, 100, channel), 0 } }, 8);
        ASSERT_TRUE (p->voices[0].active) << channel;
        // Each note is released from the mirrored channel (1 and 16, 2 and 15, …), so a match on
        // channel would leave the note held.
        run (*p, { { noteOff (60, 17 - channel), 0 } }, 8);
        EXPECT_FALSE (p->voices[0].active) << channel;
        EXPECT_EQ (p->voices[0].voice.envelope.stage, EnvelopeStage::release) << channel;
    }
}

//==============================================================================
struct ReleaseAllCase
{
    // 120 or 123; the value and channel are varied to show that neither matters.
    int controllerNumber;
    int value;
    int channel;
};

class ReleaseAllTest : public MidiTest, public ::testing::WithParamInterface<ReleaseAllCase>
{
};

TEST_P (ReleaseAllTest, EveryVoiceGoesIntoRelease)
{
    const auto& c = GetParam();
    // Slots 0 and 2 are held, slot 1 is releasing, and slots 3..7 were never played.
    run (*processor, { { noteOn (60), 0 }, { noteOn (64), 1 }, { noteOn (67), 2 }, { noteOff (64), 40 } });

    // At the end of the block, so that no sample is rendered after it and
    // the idle voices are seen in their release stage.
    run (*processor, { { controller (c.controllerNumber, c.value, c.channel), 64 } });

    for (std::size_t i = 0; i < 8; ++i)
    {
        const auto& slot = processor->voices[i];
        // Every slot is released, including those never played, and their gates, step gates and
        // active flags are cleared.
        EXPECT_FALSE (slot.active) << i;
        EXPECT_FALSE (slot.voice.gate) << i;
        EXPECT_FALSE (slot.voice.stepGate) << i;
        EXPECT_EQ (slot.voice.envelope.stage, EnvelopeStage::release) << i;
    }
    // Notes and ages survive the release, and an unused slot still reads -1.
    EXPECT_EQ (processor->voices[0].note, 60);
    EXPECT_EQ (processor->voices[2].age, 3u);
    EXPECT_EQ (processor->voices[5].note, -1);
    EXPECT_GT (processor->voices[0].voice.envelope.level, 0.1f); // dies away, does not stop

    // Voices that were idle are idle again after one sample.
    run (*processor, {}, 1);
    for (std::size_t i = 3; i < 8; ++i)
        EXPECT_EQ (processor->voices[i].voice.envelope.stage, EnvelopeStage::idle) << i;
    EXPECT_EQ (processor->voices[0].voice.envelope.stage, EnvelopeStage::release);
}

// Both controller numbers with several values and channels, to show that value and channel are
// ignored.
INSTANTIATE_TEST_SUITE_P (Controllers, ReleaseAllTest,
                          ::testing::Values (ReleaseAllCase { 123, 0, 1 }, ReleaseAllCase { 123, 127, 16 },
                                             ReleaseAllCase { 123, 64, 7 }, ReleaseAllCase { 120, 0, 1 },
                                             ReleaseAllCase { 120, 127, 10 }, ReleaseAllCase { 120, 1, 16 }),
                          [] (const auto& info)
                          {
                              return "Controller" + std::to_string (info.param.controllerNumber) + "Value"
                                     + std::to_string (info.param.value) + "Channel"
                                     + std::to_string (info.param.channel);
                          });

// A note-on at the same position as a release of all voices finds no idle
// voice and goes by age; one sample later the idle ones are free again.
TEST_F (MidiTest, NoteOnAtTheReleasePositionGoesByAge)
{
    // Both processors get the same ages without playing anything, so the steal decision rests on
    // these numbers alone; the smallest, 2, is at slot 3.
    const std::array<uint64_t, 8> ages { 6, 3, 8, 2, 9, 5, 7, 4 };
    auto later = makeProcessor();
    for (auto* p : { processor.get(), later.get() })
        for (std::size_t i = 0; i < 8; ++i)
            p->voices[i].age = ages[i];

    // At position 10, every slot is put into release and none is idle yet, so the note goes to
    // slot 3 by age. The counter was 0, so the new age is 1.
    run (*processor, { { controller (123, 0), 10 }, { noteOn (72), 10 } });
    run (*later, { { controller (123, 0), 10 }, { noteOn (72), 11 } });

    EXPECT_EQ (processor->voices[3].note, 72);
    EXPECT_EQ (processor->voices[3].age, 1u);
    EXPECT_EQ (processor->voices[0].note, -1);

    // One sample later, never-played slot 0 has gone idle and is taken as the first idle slot.
    EXPECT_EQ (later->voices[0].note, 72);
    EXPECT_EQ (later->voices[3].note, -1);
}

//==============================================================================
// Messages the processor does not act on: after them it sounds and stands
// exactly as a processor that never received them.
struct IgnoredCase
{
    const char* name;
    Bytes bytes;
};

// A 100-byte SysEx message: the start byte, 98 data bytes and the end byte.
Bytes longSysEx()
{
    Bytes b { 0xf0 };
    for (int i = 0; i < 98; ++i)
        b.push_back (static_cast<juce::uint8> (i % 2 == 0 ? 0x7b : 0x40 + i % 0x30));
    b.push_back (0xf7);
    return b;
}

class IgnoredMessageTest : public MidiTest, public ::testing::WithParamInterface<IgnoredCase>
{
};

TEST_P (IgnoredMessageTest, ChangesNothing)
{
    auto control = makeProcessor();
    // Holds notes 60 and 0 and bends the wheel, so a message that wrongly acted as a note-off, a
    // release of all voices or a wheel change would show.
    const Events start { { noteOn (60), 0 }, { noteOn (0), 1 }, { pitchWheel (9000), 2 } };
    run (*processor, start);
    run (*control, start);

    const auto a = run (*processor, { { GetParam().bytes, 20 } });
    const auto b = run (*control, {});
    EXPECT_EQ (a, b);
    // The following block must match as well, so a delayed effect is also caught.
    EXPECT_EQ (run (*processor, {}), run (*control, {}));
    expectSameProcessors (*processor, *control);
}

// Controllers other than 120 and 123, program change, both kinds of aftertouch, a long SysEx,
// system messages, a meta event, and controller and program-change status bytes with no data.
INSTANTIATE_TEST_SUITE_P (
    Messages, IgnoredMessageTest,
    ::testing::Values (IgnoredCase { "ModWheel", controller (1, 127) }, IgnoredCase { "Volume", controller (7, 0, 4) },
                       IgnoredCase { "SustainPedal", controller (64, 127) },
                       IgnoredCase { "ResetAllControllers", controller (121, 0) },
                       IgnoredCase { "LocalControl", controller (122, 0) },
                       IgnoredCase { "OmniOff", controller (124, 0) }, IgnoredCase { "MonoOn", controller (126, 1) },
                       IgnoredCase { "PolyOn", controller (127, 0) },
                       IgnoredCase { "ProgramChange", bytesOf (juce::MidiMessage::programChange (1, 5)) },
                       IgnoredCase { "ChannelPressure", bytesOf (juce::MidiMessage::channelPressureChange (1, 100)) },
                       IgnoredCase { "PolyAftertouch", bytesOf (juce::MidiMessage::aftertouchChange (1, 60, 100)) },
                       IgnoredCase { "SysEx100Bytes", longSysEx() }, IgnoredCase { "Clock", Bytes { 0xf8 } },
                       IgnoredCase { "Start", Bytes { 0xfa } },
                       IgnoredCase { "SongPosition", Bytes { 0xf2, 0x10, 0x20 } },
                       IgnoredCase { "ActiveSensing", Bytes { 0xfe } },
                       IgnoredCase { "TempoMetaEvent", Bytes { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } },
                       IgnoredCase { "TruncatedControllerOneByte", Bytes { 0xb0 } },
                       IgnoredCase { "TruncatedProgramChange", Bytes { 0xc0 } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MidiTest, LongSysExIsReallyInTheBuffer)
{
    // Shows that makeBuffer keeps all 100 bytes as one event at position 3, so the SysEx case
    // really reaches the processor.
    const auto midi = makeBuffer ({ { longSysEx(), 3 } });
    int count = 0;
    for (const auto event : midi)
    {
        EXPECT_EQ (event.numBytes, 100);
        EXPECT_EQ (event.samplePosition, 3);
        ++count;
    }
    EXPECT_EQ (count, 1);
}

// Truncated messages act as juce::MidiMessage reads them: missing bytes are 0.
struct TruncatedCase
{
    const char* name;
    Bytes truncated;
    Bytes complete;
};

class TruncatedMessageTest : public MidiTest, public ::testing::WithParamInterface<TruncatedCase>
{
};

TEST_P (TruncatedMessageTest, ActsAsTheMessageWithZeroBytes)
{
    auto other = makeProcessor();
    const Events start { { noteOn (60), 0 }, { noteOn (0), 1 }, { pitchWheel (9000), 2 } };
    run (*processor, start);
    run (*other, start);

    // The truncated and completed forms are sent at the same position and must give the same block
    // and the same state.
    const auto a = run (*processor, { { GetParam().truncated, 20 } });
    const auto b = run (*other, { { GetParam().complete, 20 } });
    EXPECT_EQ (a, b);
    expectSameProcessors (*processor, *other);
}

// With missing bytes read as 0, a lone 0x90 is a note-on of note 0 with velocity 0, which releases
// the note 0 held from the start. 0xe0 with only 0x7f is wheel value 127, a bend of (127 − 8192) /
// 8192.
INSTANTIATE_TEST_SUITE_P (
    Messages, TruncatedMessageTest,
    ::testing::Values (TruncatedCase { "NoteOnWithoutVelocity", { 0x90, 60 }, { 0x90, 60, 0 } },
                       TruncatedCase { "NoteOnStatusOnly", { 0x90 }, { 0x90, 0, 0 } },
                       TruncatedCase { "NoteOffStatusOnly", { 0x80 }, { 0x80, 0, 0 } },
                       TruncatedCase { "NoteOffWithoutVelocity", { 0x85, 60 }, { 0x85, 60, 0 } },
                       TruncatedCase { "PitchWheelStatusOnly", { 0xe0 }, { 0xe0, 0, 0 } },
                       TruncatedCase { "PitchWheelWithoutHighByte", { 0xe0, 0x7f }, { 0xe0, 0x7f, 0 } },
                       TruncatedCase { "AllNotesOffWithoutValue", { 0xb0, 123 }, { 0xb0, 123, 0 } },
                       TruncatedCase { "AllSoundOffWithoutValue", { 0xb5, 120 }, { 0xb5, 120, 0 } },
                       TruncatedCase { "ControllerStatusOnly", { 0xb0 }, { 0xb0, 0, 0 } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MidiTest, TruncatedNoteOnReleasesItsNote)
{
    run (*processor, { { noteOn (60), 0 } });
    // The missing velocity reads as 0, so this releases note 60 and does not advance the counter.
    run (*processor, { { Bytes { 0x90, 60 }, 5 } });
    EXPECT_FALSE (processor->voices[0].active);
    EXPECT_EQ (processor->voices[0].voice.envelope.stage, EnvelopeStage::release);
    EXPECT_EQ (processor->noteCounter, 1u);
}

//==============================================================================
struct WheelCase
{
    int value;
    int channel;
    float bend;
};

class PitchWheelTest : public MidiTest, public ::testing::WithParamInterface<WheelCase>
{
};

// A single wheel message reaches all eight slots, including the ones not playing.
TEST_P (PitchWheelTest, EveryVoiceGetsTheBend)
{
    const auto& c = GetParam();
    run (*processor, { { noteOn (60), 0 }, { pitchWheel (c.value, c.channel), 10 } });
    for (const auto& slot : processor->voices)
        EXPECT_EQ (slot.voice.pitchBend, c.bend);

    // It holds until the next wheel message.
    run (*processor, { { noteOn (62), 0 }, { controller (1, 20), 3 } });
    for (const auto& slot : processor->voices)
        EXPECT_EQ (slot.voice.pitchBend, c.bend);
}

// The expected bends fit (value − 8192) / 8192: 0 gives −1, 4096 gives −0.5 and 16383 gives
// 8191/8192. The channel does not matter.
INSTANTIATE_TEST_SUITE_P (Values, PitchWheelTest,
                          ::testing::Values (WheelCase { 0, 1, -1.0f }, WheelCase { 8192, 2, 0.0f },
                                             WheelCase { 16383, 16, 0.9998779296875f },
                                             WheelCase { 1, 5, -0.9998779296875f }, WheelCase { 4096, 9, -0.5f },
                                             WheelCase { 12288, 1, 0.5f }),
                          [] (const auto& info) { return "Wheel" + std::to_string (info.param.value); });

//==============================================================================
// Event positions.
TEST_F (MidiTest, EventActsFromItsSamplePosition)
{
    auto split = makeProcessor();
    auto control = makeProcessor();

    // A note at sample 100 of a 256-sample block must equal a 100-sample silent block followed by
    // a 156-sample block with the note at 0.
    const auto whole = run (*processor, { { noteOn (69), 100 } }, 256);
    auto first = run (*split, {}, 100);
    const auto second = run (*split, { { noteOn (69), 0 } }, 156);
    first.insert (first.end(), second.begin(), second.end());
    const auto silent = run (*control, {}, 256);

    EXPECT_EQ (whole, first);
    // Before the note, the output matches a processor that never played; after it, the output
    // differs.
    EXPECT_TRUE (std::equal (whole.begin(), whole.begin() + 100, silent.begin()));
    EXPECT_FALSE (std::equal (whole.begin() + 100, whole.end(), silent.begin() + 100));
}

struct PositionCase
{
    const char* name;
    // given holds the events as sent, and equivalent places each event where it is expected to
    // act.
    Events given;
    Events equivalent;
};

class EarlyPositionTest : public MidiTest, public ::testing::WithParamInterface<PositionCase>
{
};

// An event before the current position acts at the current position.
TEST_P (EarlyPositionTest, ActsAtTheCurrentPosition)
{
    // Compares the block, every slot and the following block, so a difference that only shows
    // later is also caught.
    auto other = makeProcessor();
    const auto a = run (*processor, GetParam().given, 128);
    const auto b = run (*other, GetParam().equivalent, 128);
    EXPECT_EQ (a, b);
    expectSameProcessors (*processor, *other);
    EXPECT_EQ (run (*processor, {}, 128), run (*other, {}, 128));
}

// Events are never moved back in time. An event placed before one already handled acts at that
// one's position, and a negative position acts at sample 0.
INSTANTIATE_TEST_SUITE_P (
    Positions, EarlyPositionTest,
    ::testing::Values (PositionCase { "OutOfOrder",
                                      { { noteOn (60), 100 }, { noteOn (64), 40 } },
                                      { { noteOn (60), 100 }, { noteOn (64), 100 } } },
                       PositionCase { "Negative", { { noteOn (60), -30 } }, { { noteOn (60), 0 } } },
                       PositionCase { "NegativeAfterOthers",
                                      { { noteOn (60), 50 }, { noteOn (64), 50 }, { noteOff (60), -5 } },
                                      { { noteOn (60), 50 }, { noteOn (64), 50 }, { noteOff (60), 50 } } },
                       PositionCase { "WheelBeforeNote",
                                      { { noteOn (60), 70 }, { pitchWheel (0), 20 } },
                                      { { noteOn (60), 70 }, { pitchWheel (0), 70 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

class LatePositionTest : public MidiTest, public ::testing::WithParamInterface<int>
{
};

// An event at or after the end of the block: all 512 samples first, then
// the event, heard from the next block on.
TEST_P (LatePositionTest, ActsAfterTheLastSample)
{
    const int position = GetParam();
    auto control = makeProcessor();
    auto nextBlock = makeProcessor();

    // Both note-ons come at or after the end of the 512-sample block. The block must equal
    // silence, yet both slots end up active and the counter at 2.
    const auto a = run (*processor, { { noteOn (69), position }, { noteOn (72), position } }, 512);
    const auto silent = run (*control, {}, 512);
    run (*nextBlock, {}, 512);

    EXPECT_EQ (a, silent);
    EXPECT_TRUE (processor->voices[0].active);
    EXPECT_TRUE (processor->voices[1].active);
    EXPECT_EQ (processor->noteCounter, 2u);

    const auto a2 = run (*processor, {}, 512);
    // The next block must sound as if the notes had arrived at position 0 of that block.
    const auto b2 = run (*nextBlock, { { noteOn (69), 0 }, { noteOn (72), 0 } }, 512);
    EXPECT_EQ (a2, b2);
}

// The block length itself, a position past it, and one far beyond it.
INSTANTIATE_TEST_SUITE_P (Positions, LatePositionTest, ::testing::Values (512, 600, 1 << 30));

TEST_F (MidiTest, LaterEventsPastTheEndRenderNothingMore)
{
    auto control = makeProcessor();
    // The note-on and note-off past the end are both applied after the last sample, so nothing is
    // heard and slot 0 ends up releasing.
    const auto a = run (*processor, { { noteOn (60), 600 }, { noteOff (60), 700 } }, 512);
    EXPECT_EQ (a, run (*control, {}, 512));
    EXPECT_FALSE (processor->voices[0].active);
    EXPECT_EQ (processor->voices[0].voice.envelope.stage, EnvelopeStage::release);
}

TEST_F (MidiTest, ZeroSampleBlockStillAppliesItsEvents)
{
    // In a zero-sample block, both notes still start and the full-up wheel value reaches every
    // slot, up to slot 7.
    run (*processor, { { noteOn (60), 0 }, { noteOn (64), 3 }, { pitchWheel (16383), 9 } }, 0);
    EXPECT_EQ (processor->noteCounter, 2u);
    EXPECT_TRUE (processor->voices[0].active);
    EXPECT_TRUE (processor->voices[1].active);
    EXPECT_EQ (processor->voices[0].voice.envelope.stage, EnvelopeStage::attack);
    EXPECT_EQ (processor->voices[7].voice.pitchBend, 0.9998779296875f);

    // Neither samples nor channels are present, and the note-off is still applied.
    run (*processor, { { noteOff (60), 0 } }, 0, 0);
    EXPECT_FALSE (processor->voices[0].active);
}

TEST_F (MidiTest, TheMidiBufferIsLeftAsItWas)
{
    auto midi =
        makeBuffer ({ { noteOn (60), 0 }, { longSysEx(), 5 }, { noteOff (60), 30 }, { controller (123, 0), 40 } });
    const auto before = midi.data;
    juce::AudioBuffer<float> buffer (2, 64);
    processor->processBlock (buffer, midi);
    EXPECT_TRUE (midi.data == before);
}

//==============================================================================
// Host tempo.
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    // When false, getPosition returns no position at all.
    bool hasPosition = true;
    // When left empty, the position is reported without a tempo.
    juce::Optional<double> bpm;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};

struct TempoCase
{
    const char* name;
    double reported;
    double expected;
};

class HostTempoTest : public MidiTest, public ::testing::WithParamInterface<TempoCase>
{
};

// 77 is set first to move off the default of 120. A tempo of 120 afterwards then shows that an
// invalid report resets the voices to 120 rather than keeping 77.
TEST_P (HostTempoTest, ReportedTempoReachesEveryVoice)
{
    TestPlayHead head;
    processor->setPlayHead (&head);

    head.bpm = 77.0;
    run (*processor, {}, 16);
    ASSERT_EQ (processor->voices[0].voice.bpm, 77.0);

    head.bpm = GetParam().reported;
    run (*processor, {}, 16);
    for (const auto& slot : processor->voices)
        EXPECT_EQ (slot.voice.bpm, GetParam().expected);

    // Detaches the play head before the local one goes out of scope.
    processor->setPlayHead (nullptr);
}

constexpr double dnan = std::numeric_limits<double>::quiet_NaN();
constexpr double dinf = std::numeric_limits<double>::infinity();

// Tempos of 1 or below, negative tempos, NaN and infinities all give 120, while anything just
// above 1 is passed through unchanged.
INSTANTIATE_TEST_SUITE_P (Tempi, HostTempoTest,
                          ::testing::Values (TempoCase { "Zero", 0.0, 120.0 }, TempoCase { "One", 1.0, 120.0 },
                                             TempoCase { "JustAboveOne", 1.0000001, 1.0000001 },
                                             TempoCase { "OneAndAHalf", 1.5, 1.5 }, TempoCase { "Fast", 174.0, 174.0 },
                                             TempoCase { "Negative", -90.0, 120.0 }, TempoCase { "NaN", dnan, 120.0 },
                                             TempoCase { "PlusInfinity", dinf, 120.0 },
                                             TempoCase { "MinusInfinity", -dinf, 120.0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MidiTest, WithoutATempoEveryVoiceKeepsItsTempo)
{
    // Without a play head, the voices keep their default of 120.
    run (*processor, {}, 16);
    for (const auto& slot : processor->voices)
        EXPECT_EQ (slot.voice.bpm, 120.0);

    TestPlayHead head;
    processor->setPlayHead (&head);
    head.bpm = 93.5;
    // Sets a tempo other than 120, so that keeping the old tempo can be told apart from falling
    // back to 120.
    run (*processor, {}, 16);

    // A position without a tempo.
    head.bpm = juce::nullopt;
    run (*processor, {}, 16);
    for (const auto& slot : processor->voices)
        EXPECT_EQ (slot.voice.bpm, 93.5);

    // No position at all.
    head.hasPosition = false;
    run (*processor, {}, 16);
    for (const auto& slot : processor->voices)
        EXPECT_EQ (slot.voice.bpm, 93.5);

    // No play head.
    processor->setPlayHead (nullptr);
    run (*processor, {}, 16);
    for (const auto& slot : processor->voices)
        EXPECT_EQ (slot.voice.bpm, 93.5);
}

} // namespace
