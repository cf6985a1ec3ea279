// The settings record and the cable record are stored in presets and saved
// states and copied field by field by the processor, so their defaults, their
// layout and the numbers of the jacks must never drift.

#include "voice/SynthSettings.h"
#include "voice/Voice.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace
{

using tesk::Cable;
using tesk::EnvelopeStage;
using tesk::ModDestination;
using tesk::ModSource;
using tesk::SynthSettings;

TEST (SynthSettingsDefaults, HoldTheParameterDefaults)
{
    // Every check compares floats exactly, so a default must keep the very literal written here: a
    // default of 0.12f passes, while one computed some other way and rounded differently fails.
    const SynthSettings s;

    // The two oscillator waves are stored as integer choices, not as floats.
    EXPECT_EQ (s.osc1Wave, 1);
    EXPECT_EQ (s.osc2Wave, 2);
    EXPECT_EQ (s.osc1Semitones, 0.0f);
    EXPECT_EQ (s.osc2Semitones, -12.0f);
    EXPECT_EQ (s.osc2Tune, 0.0f);
    EXPECT_EQ (s.pulseWidth1, 0.5f);
    EXPECT_EQ (s.pulseWidth2, 0.5f);
    EXPECT_EQ (s.drift, 0.12f);
    EXPECT_FALSE (s.hardSync);
    EXPECT_EQ (s.osc1Level, 0.72f);
    EXPECT_EQ (s.osc2Level, 0.38f);
    EXPECT_EQ (s.subLevel, 0.28f);
    EXPECT_EQ (s.noiseLevel, 0.0f);
    EXPECT_EQ (s.mixerDrive, 0.2f);
    EXPECT_EQ (s.cutoff, 1800.0f);
    EXPECT_EQ (s.resonance, 0.22f);
    EXPECT_EQ (s.filterEnv, 0.35f);
    EXPECT_EQ (s.keyTrack, 0.35f);
    EXPECT_EQ (s.attack, 0.008f);
    EXPECT_EQ (s.decay, 0.22f);
    EXPECT_EQ (s.sustain, 0.62f);
    EXPECT_EQ (s.release, 0.28f);
    EXPECT_EQ (s.lfoRate, 3.5f);
    EXPECT_EQ (s.lfoShape, 0.0f);
    EXPECT_EQ (s.sampleHoldRate, 7.0f);
    EXPECT_EQ (s.attenuverter, 1.0f);
    EXPECT_EQ (s.hpf, 20.0f);
    EXPECT_EQ (s.reverbMix, 0.08f);
    EXPECT_EQ (s.reverbSize, 0.55f);
    EXPECT_EQ (s.output, -6.0f);
    EXPECT_EQ (s.glide, 0.0f);
    EXPECT_FALSE (s.seqEnable);
    EXPECT_EQ (s.seqLength, 16);
    EXPECT_EQ (s.seqStepBeats, 0.25f);
    EXPECT_EQ (s.seqGate, 0.62f);
    // All sixteen sequencer steps start at zero; the message names the first step that does not.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (s.steps[i], 0) << "step " << i;
}

// One four-byte slot per parameter, in parameter order: presets and the
// settings snapshot rely on this order.
TEST (SynthSettingsLayout, OneFourByteSlotPerParameterInParameterOrder)
{
    // Pairs each member's measured byte offset with the parameter position it must occupy, so the
    // loop below can check them all in one pass.
    struct Slot
    {
        const char* name;
        std::size_t offset;
        std::size_t parameterIndex; // 0-based position among the 51 parameters
    };

    // Thirty-six members are listed. The last, steps, starts at slot 35 and spans sixteen slots,
    // 35 through 50. That is why the size check below counts 51 slots.
    const Slot slots[] = {
        { "osc1Wave", offsetof (SynthSettings, osc1Wave), 0 },
        { "osc2Wave", offsetof (SynthSettings, osc2Wave), 1 },
        { "osc1Semitones", offsetof (SynthSettings, osc1Semitones), 2 },
        { "osc2Semitones", offsetof (SynthSettings, osc2Semitones), 3 },
        { "osc2Tune", offsetof (SynthSettings, osc2Tune), 4 },
        { "pulseWidth1", offsetof (SynthSettings, pulseWidth1), 5 },
        { "pulseWidth2", offsetof (SynthSettings, pulseWidth2), 6 },
        { "drift", offsetof (SynthSettings, drift), 7 },
        { "hardSync", offsetof (SynthSettings, hardSync), 8 },
        { "osc1Level", offsetof (SynthSettings, osc1Level), 9 },
        { "osc2Level", offsetof (SynthSettings, osc2Level), 10 },
        { "subLevel", offsetof (SynthSettings, subLevel), 11 },
        { "noiseLevel", offsetof (SynthSettings, noiseLevel), 12 },
        { "mixerDrive", offsetof (SynthSettings, mixerDrive), 13 },
        { "cutoff", offsetof (SynthSettings, cutoff), 14 },
        { "resonance", offsetof (SynthSettings, resonance), 15 },
        { "filterEnv", offsetof (SynthSettings, filterEnv), 16 },
        { "keyTrack", offsetof (SynthSettings, keyTrack), 17 },
        { "attack", offsetof (SynthSettings, attack), 18 },
        { "decay", offsetof (SynthSettings, decay), 19 },
        { "sustain", offsetof (SynthSettings, sustain), 20 },
        { "release", offsetof (SynthSettings, release), 21 },
        { "lfoRate", offsetof (SynthSettings, lfoRate), 22 },
        { "lfoShape", offsetof (SynthSettings, lfoShape), 23 },
        { "sampleHoldRate", offsetof (SynthSettings, sampleHoldRate), 24 },
        { "attenuverter", offsetof (SynthSettings, attenuverter), 25 },
        { "hpf", offsetof (SynthSettings, hpf), 26 },
        { "reverbMix", offsetof (SynthSettings, reverbMix), 27 },
        { "reverbSize", offsetof (SynthSettings, reverbSize), 28 },
        { "output", offsetof (SynthSettings, output), 29 },
        { "glide", offsetof (SynthSettings, glide), 30 },
        { "seqEnable", offsetof (SynthSettings, seqEnable), 31 },
        { "seqLength", offsetof (SynthSettings, seqLength), 32 },
        { "seqStepBeats", offsetof (SynthSettings, seqStepBeats), 33 },
        { "seqGate", offsetof (SynthSettings, seqGate), 34 },
        { "steps", offsetof (SynthSettings, steps), 35 },
    };

    // Each member must start at its position times four. For example, cutoff at position 14 must
    // sit at byte 56. hardSync at position 8 sits at byte 32 although it is a bool, so the three
    // bytes after it are padding and osc1Level begins at byte 36.
    for (const auto& slot : slots)
        EXPECT_EQ (slot.offset, slot.parameterIndex * 4) << slot.name;

    // 51 × 4 = 204 bytes, so there is no trailing padding and no member beyond the steps.
    EXPECT_EQ (sizeof (SynthSettings), 51u * 4u);
    EXPECT_EQ (sizeof (SynthSettings::steps), 16u * 4u);
    // Being trivially copyable lets the record be saved, restored and copied as raw bytes.
    EXPECT_TRUE (std::is_trivially_copyable_v<SynthSettings>);

    // Integers for the choices, the length and the steps, bool for the two
    // switches, float for everything else.
    static_assert (std::is_same_v<decltype (SynthSettings::osc1Wave), int32_t>);
    static_assert (std::is_same_v<decltype (SynthSettings::osc2Wave), int32_t>);
    static_assert (std::is_same_v<decltype (SynthSettings::seqLength), int32_t>);
    // remove_extent_t strips the array of steps down to its element type, so each step is checked
    // as an int32_t.
    static_assert (std::is_same_v<std::remove_extent_t<decltype (SynthSettings::steps)>, int32_t>);
    static_assert (std::is_same_v<decltype (SynthSettings::hardSync), bool>);
    static_assert (std::is_same_v<decltype (SynthSettings::seqEnable), bool>);
    static_assert (std::is_same_v<decltype (SynthSettings::osc1Semitones), float>);
    static_assert (std::is_same_v<decltype (SynthSettings::seqStepBeats), float>);
    static_assert (std::is_same_v<decltype (SynthSettings::output), float>);
}

TEST (CableRecord, DefaultIsLfoToCutoffAtHalfDepthInOrange)
{
    // A default-constructed cable, compared field by field against the jack numbers cast to the
    // record's int32_t fields.
    const Cable c;
    EXPECT_EQ (c.source, static_cast<int32_t> (ModSource::lfo));
    EXPECT_EQ (c.destination, static_cast<int32_t> (ModDestination::cutoff));
    EXPECT_EQ (c.depth, 0.5f);
    // The colour is compared as one 32-bit unsigned value, so its byte order is part of the stored
    // record.
    EXPECT_EQ (c.colour, 0xffff8a2au);
}

TEST (CableRecord, FourFieldsInOrder)
{
    static_assert (std::is_same_v<decltype (Cable::source), int32_t>);
    static_assert (std::is_same_v<decltype (Cable::destination), int32_t>);
    static_assert (std::is_same_v<decltype (Cable::depth), float>);
    static_assert (std::is_same_v<decltype (Cable::colour), uint32_t>);

    // Four 4-byte fields back to back at offsets 0, 4, 8 and 12, with no padding: 16 bytes in all.
    EXPECT_EQ (offsetof (Cable, source), 0u);
    EXPECT_EQ (offsetof (Cable, destination), 4u);
    EXPECT_EQ (offsetof (Cable, depth), 8u);
    EXPECT_EQ (offsetof (Cable, colour), 12u);
    EXPECT_EQ (sizeof (Cable), 16u);
    EXPECT_TRUE (std::is_trivially_copyable_v<Cable>);
}

// Jack numbers are written into saved states and presets.
TEST (JackNumbers, ModSourceValues)
{
    // The underlying type is fixed at int32_t, the same type as the cable's source field, so a
    // stored source number converts without narrowing.
    static_assert (std::is_same_v<std::underlying_type_t<ModSource>, int32_t>);
    // Each enumerator is paired with its stored number. Inserting or reordering an enumerator
    // shifts a value and fails here.
    const std::pair<ModSource, int> table[] = {
        { ModSource::lfo, 0 },  { ModSource::env, 1 },      { ModSource::sampleHold, 2 },
        { ModSource::vco2, 3 }, { ModSource::velocity, 4 },
    };
    for (const auto& [source, value] : table)
        EXPECT_EQ (static_cast<int> (source), value);
}

TEST (JackNumbers, ModDestinationValues)
{
    // The destinations are held to the same int32_t type and fixed numbers as the sources.
    static_assert (std::is_same_v<std::underlying_type_t<ModDestination>, int32_t>);
    const std::pair<ModDestination, int> table[] = {
        { ModDestination::vco1Pitch, 0 }, { ModDestination::vco2Pitch, 1 }, { ModDestination::pwm1, 2 },
        { ModDestination::pwm2, 3 },      { ModDestination::cutoff, 4 },    { ModDestination::vca, 5 },
        { ModDestination::lfoRate, 6 },
    };
    for (const auto& [destination, value] : table)
        EXPECT_EQ (static_cast<int> (destination), value);
}

// The processor reads idle as a free voice and writes release on all-notes-off.
TEST (JackNumbers, EnvelopeStageValues)
{
    // The envelope stages get the same check: int32_t storage and fixed numbers from idle at 0 to
    // release at 4.
    static_assert (std::is_same_v<std::underlying_type_t<EnvelopeStage>, int32_t>);
    const std::pair<EnvelopeStage, int> table[] = {
        { EnvelopeStage::idle, 0 },    { EnvelopeStage::attack, 1 },  { EnvelopeStage::decay, 2 },
        { EnvelopeStage::sustain, 3 }, { EnvelopeStage::release, 4 },
    };
    for (const auto& [stage, value] : table)
        EXPECT_EQ (static_cast<int> (stage), value);
}

TEST (JackNumbers, AVoiceEvaluatesAtMostSixteenCables)
{
    // The voice's cable array must hold exactly maxCables entries, so the constant and the array
    // cannot disagree.
    EXPECT_EQ (tesk::maxCables, 16u);
    EXPECT_EQ (std::extent_v<decltype (tesk::Voice::cables)>, tesk::maxCables);
}

} // namespace
