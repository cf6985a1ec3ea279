/*
 * Builds and serves the fixed bank of factory presets, each a category, a display name, a full
 * SynthSettings value and a list of patch cables. createFactoryPresets() fills a vector in a fixed
 * order, with each category's presets next to each other, so a preset's index in the vector is its
 * place in the bank. getFactoryPresets() builds that vector once and hands out a const reference
 * to it from then on. Preset's move constructor and move assignment leave the source with empty
 * text and no cables, so a moved-from preset never keeps its old name or patch.
 */
#include "FactoryPresets.h"

#include <utility>

namespace tesk
{

//==============================================================================
Preset::Preset (const char* categoryText, const char* nameText, const SynthSettings& presetSettings,
                std::initializer_list<Cable> presetCables)
    : category (categoryText),
      name (nameText),
      settings (presetSettings),
      cables (presetCables)
{
}

// other.settings is an lvalue here, so settings is copy-constructed and the source keeps its
// settings. Only the two strings and the cable vector are moved out of it.
Preset::Preset (Preset&& other) noexcept
    : category (std::move (other.category)),
      name (std::move (other.name)),
      settings (other.settings),
      cables (std::move (other.cables))
{
    // A moved-from std::string is only "valid but unspecified"; make the
    // promised empty state explicit. The moved-from vector owns nothing already.
    other.category.clear();
    other.name.clear();
}

// Unlike the move constructor, this target already holds a preset. Its old strings and cables are
// replaced by the source's before the source is emptied.
Preset& Preset::operator= (Preset&& other) noexcept
{
    // The self-check matters because of the clear() calls below. Moving a preset onto itself would
    // otherwise wipe its own category and name.
    if (this != &other)
    {
        category = std::move (other.category);
        name = std::move (other.name);
        settings = other.settings;
        cables = std::move (other.cables);

        other.category.clear();
        other.name.clear();
        // The temporary vector takes over whatever other.cables still holds and frees it at the
        // end of this statement. The source is left with an empty vector of zero capacity.
        std::vector<Cable>().swap (other.cables); // guarantee no storage is left behind
    }

    // A self-move falls straight through to here and leaves the preset unchanged.
    return *this;
}

// Members go in reverse order: the cable storage, then the name, then the category.
Preset::~Preset() = default;

//==============================================================================
namespace
{
// Cable is brace-initialised in its member order, so the enumerators become the first two int32_t
// fields, followed by depth and colour. Each preset's cable therefore lists its jacks as source
// first, destination second.
Cable patch (ModSource source, ModDestination destination, float depth, uint32_t colour)
{
    return Cable { static_cast<int32_t> (source), static_cast<int32_t> (destination), depth, colour };
}

// The parameter is a reference to an array of exactly 16 values, so a brace list longer than 16
// does not compile. A shorter list would leave the remaining elements of the temporary array at
// zero.
void setSteps (SynthSettings& s, const int32_t (&values)[16])
{
    // All 16 entries are written whatever seqLength is. For example, "Neon Minor Eighths" sets
    // seqLength to 8 and passes 0 for steps 8 to 15, so its unused steps hold zeros rather than
    // values left from the defaults.
    for (int i = 0; i < 16; ++i)
        s.steps[i] = values[i];
}

// Shorter names for the patch-field jacks, so each preset's cables read
// like the patch field: source, destination, depth, colour.
constexpr auto lfo = ModSource::lfo;
constexpr auto env = ModSource::env;
constexpr auto sampleHold = ModSource::sampleHold;
constexpr auto vco2 = ModSource::vco2;
constexpr auto velocity = ModSource::velocity;

// Each destination alias is only a copy of its enumerator. The "to" prefix changes nothing about
// the value that patch() casts to int32_t.
constexpr auto toVco1Pitch = ModDestination::vco1Pitch;
constexpr auto toVco2Pitch = ModDestination::vco2Pitch;
constexpr auto toPwm1 = ModDestination::pwm1;
constexpr auto toPwm2 = ModDestination::pwm2;
constexpr auto toCutoff = ModDestination::cutoff;
constexpr auto toVca = ModDestination::vca;
} // namespace

//==============================================================================
// Every preset starts from a default SynthSettings and sets only the fields in
// which it differs from the defaults. Cable colours are taken from the patch
// field's cable palette but chosen per preset, not by its new-cable rule.
std::vector<Preset> createFactoryPresets()
{
    // Each preset is pushed as a temporary, so push_back takes it through the noexcept move
    // constructor. Because that constructor is noexcept, a reallocation of the vector also moves
    // its existing elements instead of copying them.
    std::vector<Preset> bank;

    //==========================================================================
    // Utility Init
    {
        // This preset is left wholly at the defaults with an empty cable list, and as the first
        // push_back it becomes index 0 of the bank.
        SynthSettings s;
        bank.push_back (Preset ("Utility Init", "Init \xE2\x80\x94 Front Panel", s, {}));
    }
    {
        // From the defaults this preset removes the second oscillator, the sub level, the filter
        // envelope and the reverb, and opens cutoff to 20000. What remains is oscillator 1 and the
        // noise level at their defaults.
        SynthSettings s;
        s.osc2Level = 0.0f;
        s.subLevel = 0.0f;
        s.cutoff = 20000.0f;
        s.filterEnv = 0.0f;
        s.reverbMix = 0.0f;
        bank.push_back (Preset ("Utility Init", "Init \xE2\x80\x94 Single Saw", s, {}));
    }

    //==========================================================================
    // Acid Wobs
    {
        // Wob 01 is the only Acid Wob that sets osc1Wave. Wobs 02 to 04 keep its default while
        // sharing osc2Wave 3, pulseWidth2 0.28, decay 0.18 and sustain 0.15.
        SynthSettings s;
        s.osc1Wave = 2;
        s.osc2Wave = 3;
        s.pulseWidth2 = 0.28f;
        s.mixerDrive = 0.55f;
        s.cutoff = 900.0f;
        s.resonance = 0.72f;
        s.filterEnv = 0.58f;
        s.decay = 0.18f;
        s.sustain = 0.15f;
        bank.push_back (Preset ("Acid Wobs", "Acid Wob 01 \xE2\x80\x94 Rubber", s,
                                {
                                    patch (lfo, toCutoff, 0.34f, 0xffff8a2au),
                                }));
    }
    {
        // Compared with Wob 01, this preset lowers cutoff from 900 to 420 and raises resonance to
        // 0.9 and filterEnv to 0.82. It also adds a second cable from env to the second pulse
        // width.
        SynthSettings s;
        s.osc2Wave = 3;
        s.pulseWidth2 = 0.28f;
        s.mixerDrive = 0.55f;
        s.cutoff = 420.0f;
        s.resonance = 0.9f;
        s.filterEnv = 0.82f;
        s.decay = 0.18f;
        s.sustain = 0.15f;
        s.lfoRate = 5.8f;
        bank.push_back (Preset ("Acid Wobs", "Acid Wob 02 \xE2\x80\x94 Bite", s,
                                {
                                    patch (lfo, toCutoff, 0.52f, 0xffc7e94au),
                                    patch (env, toPwm2, 0.18f, 0xffff8a2au),
                                }));
    }
    {
        SynthSettings s;
        s.osc2Wave = 3;
        s.pulseWidth1 = 0.37f;
        s.pulseWidth2 = 0.28f;
        s.mixerDrive = 0.55f;
        s.cutoff = 680.0f;
        s.resonance = 0.78f;
        s.filterEnv = 0.82f;
        s.decay = 0.18f;
        s.sustain = 0.15f;
        s.lfoRate = 2.2f;
        s.glide = 0.08f;
        bank.push_back (Preset ("Acid Wobs", "Acid Wob 03 \xE2\x80\x94 Slime", s,
                                {
                                    patch (lfo, toPwm1, 0.7f, 0xff72dce8u),
                                    patch (sampleHold, toCutoff, 0.11f, 0xffa77cffu),
                                }));
    }
    {
        // Wob 04 sets no filterEnv and so keeps the default. Movement of its cutoff comes from the
        // lfo and velocity cables instead.
        SynthSettings s;
        s.osc2Wave = 3;
        s.pulseWidth1 = 0.37f;
        s.pulseWidth2 = 0.28f;
        s.mixerDrive = 0.78f;
        s.cutoff = 300.0f;
        s.resonance = 0.96f;
        s.decay = 0.18f;
        s.sustain = 0.15f;
        s.lfoRate = 9.5f;
        s.glide = 0.08f;
        bank.push_back (Preset ("Acid Wobs", "Acid Wob 04 \xE2\x80\x94 Furnace", s,
                                {
                                    patch (lfo, toCutoff, 0.28f, 0xffff4fa3u),
                                    patch (velocity, toCutoff, 0.16f, 0xffff8a2au),
                                }));
    }

    //==========================================================================
    // Rumble Bass
    {
        // The Rumble Bass pair shares osc1Semitones -12, osc2Tune -0.08, subLevel 0.72 and hpf 28.
        // The second preset raises cutoff from 135 to 210, release from 0.42 to 1.8 and reverbMix
        // from 0.22 to 0.42.
        SynthSettings s;
        s.osc1Semitones = -12.0f;
        s.osc2Tune = -0.08f;
        s.subLevel = 0.72f;
        s.mixerDrive = 0.6f;
        s.cutoff = 135.0f;
        s.resonance = 0.3f;
        s.filterEnv = 0.54f;
        s.decay = 0.48f;
        s.sustain = 0.2f;
        s.release = 0.42f;
        s.hpf = 28.0f;
        s.reverbMix = 0.22f;
        bank.push_back (Preset ("Rumble Bass", "Basement Rumble", s,
                                {
                                    patch (env, toCutoff, 0.18f, 0xffff8a2au),
                                }));
    }
    {
        SynthSettings s;
        s.osc1Semitones = -12.0f;
        s.osc2Tune = -0.08f;
        s.subLevel = 0.72f;
        s.mixerDrive = 0.6f;
        s.cutoff = 210.0f;
        s.resonance = 0.3f;
        s.filterEnv = 0.54f;
        s.attack = 0.02f;
        s.decay = 0.48f;
        s.sustain = 0.2f;
        s.release = 1.8f;
        s.hpf = 28.0f;
        s.reverbMix = 0.42f;
        s.reverbSize = 0.82f;
        bank.push_back (Preset ("Rumble Bass", "Warehouse Tail", s,
                                {
                                    patch (lfo, toCutoff, 0.08f, 0xff72dce8u),
                                }));
    }

    //==========================================================================
    // Tech House Bass
    {
        SynthSettings s;
        s.osc1Wave = 2;
        s.osc2Wave = 1;
        s.subLevel = 0.5f;
        s.mixerDrive = 0.48f;
        s.cutoff = 520.0f;
        s.filterEnv = 0.46f;
        s.decay = 0.24f;
        s.sustain = 0.05f;
        s.release = 0.12f;
        bank.push_back (Preset ("Tech House Bass", "Chunky Offbeat", s,
                                {
                                    patch (velocity, toCutoff, 0.2f, 0xffc7e94au),
                                }));
    }
    {
        // This preset starts from Chunky Offbeat's settings and adds pulseWidth1 0.34, lfoRate 1.8
        // and glide 0.045. Its single cable modulates pulse width 1 from the lfo instead of cutoff
        // from velocity.
        SynthSettings s;
        s.osc1Wave = 2;
        s.osc2Wave = 1;
        s.pulseWidth1 = 0.34f;
        s.subLevel = 0.5f;
        s.mixerDrive = 0.48f;
        s.cutoff = 520.0f;
        s.filterEnv = 0.46f;
        s.decay = 0.24f;
        s.sustain = 0.05f;
        s.release = 0.12f;
        s.lfoRate = 1.8f;
        s.glide = 0.045f;
        bank.push_back (Preset ("Tech House Bass", "Rolling Pocket", s,
                                {
                                    patch (lfo, toPwm1, 0.42f, 0xff72dce8u),
                                }));
    }

    //==========================================================================
    // Dub Stabs
    {
        SynthSettings s;
        s.osc1Wave = 3;
        s.osc2Semitones = 12.0f;
        s.pulseWidth1 = 0.3f;
        s.cutoff = 1600.0f;
        s.resonance = 0.38f;
        s.filterEnv = 0.7f;
        s.attack = 0.002f;
        s.decay = 0.28f;
        s.sustain = 0.08f;
        s.release = 0.7f;
        s.reverbMix = 0.32f;
        bank.push_back (Preset ("Dub Stabs", "Concrete Chord", s,
                                {
                                    patch (lfo, toPwm1, 0.18f, 0xffa77cffu),
                                }));
    }
    {
        // This preset matches Concrete Chord except for osc2Tune 7, cutoff 780 in place of 1600,
        // reverbMix 0.48 and reverbSize 0.86. Its cable comes from sample-and-hold instead of the
        // lfo.
        SynthSettings s;
        s.osc1Wave = 3;
        s.osc2Semitones = 12.0f;
        s.osc2Tune = 7.0f;
        s.pulseWidth1 = 0.3f;
        s.cutoff = 780.0f;
        s.resonance = 0.38f;
        s.filterEnv = 0.7f;
        s.attack = 0.002f;
        s.decay = 0.28f;
        s.sustain = 0.08f;
        s.release = 0.7f;
        s.reverbMix = 0.48f;
        s.reverbSize = 0.86f;
        bank.push_back (Preset ("Dub Stabs", "Minor Space", s,
                                {
                                    patch (sampleHold, toCutoff, 0.08f, 0xffc7e94au),
                                }));
    }

    //==========================================================================
    // Hypnotic Techno
    {
        SynthSettings s;
        s.cutoff = 840.0f;
        s.resonance = 0.62f;
        s.attack = 0.08f;
        s.decay = 0.9f;
        s.sustain = 0.58f;
        s.release = 1.4f;
        s.lfoRate = 0.33f;
        s.reverbMix = 0.26f;
        bank.push_back (Preset ("Hypnotic Techno", "Orbit Pulse", s,
                                {
                                    patch (lfo, toCutoff, 0.36f, 0xff72dce8u),
                                    patch (lfo, toPwm2, 0.42f, 0xffa77cffu),
                                }));
    }
    {
        // Compared with Orbit Pulse, this preset adds mixerDrive 0.52, lowers cutoff from 840 to
        // 520 and sets sampleHoldRate to 4.1. That rate drives its only cable, which runs from
        // sample-and-hold to cutoff.
        SynthSettings s;
        s.mixerDrive = 0.52f;
        s.cutoff = 520.0f;
        s.resonance = 0.62f;
        s.attack = 0.08f;
        s.decay = 0.9f;
        s.sustain = 0.58f;
        s.release = 1.4f;
        s.lfoRate = 0.33f;
        s.sampleHoldRate = 4.1f;
        s.reverbMix = 0.26f;
        bank.push_back (Preset ("Hypnotic Techno", "Random Tunnel", s,
                                {
                                    patch (sampleHold, toCutoff, 0.24f, 0xffc7e94au),
                                }));
    }

    //==========================================================================
    // Raw Techno
    {
        // The Raw Techno pair shares mixerDrive 0.82, resonance 0.74, filterEnv 0.62 and a short
        // envelope of 0.13, 0.04 and 0.08.
        SynthSettings s;
        s.osc2Tune = 0.12f;
        s.mixerDrive = 0.82f;
        s.cutoff = 490.0f;
        s.resonance = 0.74f;
        s.filterEnv = 0.62f;
        s.decay = 0.13f;
        s.sustain = 0.04f;
        s.release = 0.08f;
        bank.push_back (Preset ("Raw Techno", "Steel Sequence", s,
                                {
                                    patch (vco2, toCutoff, 0.08f, 0xffff4fa3u),
                                }));
    }
    {
        // Sync Grinder turns hardSync on, sets osc2Semitones to 12 and osc2Tune to 5, and raises
        // cutoff from 490 to 1200. Its env cable moves the pitch of the second oscillator.
        SynthSettings s;
        s.osc2Semitones = 12.0f;
        s.osc2Tune = 5.0f;
        s.hardSync = true;
        s.mixerDrive = 0.82f;
        s.cutoff = 1200.0f;
        s.resonance = 0.74f;
        s.filterEnv = 0.62f;
        s.decay = 0.13f;
        s.sustain = 0.04f;
        s.release = 0.08f;
        bank.push_back (Preset ("Raw Techno", "Sync Grinder", s,
                                {
                                    patch (env, toVco2Pitch, 0.22f, 0xffff8a2au),
                                }));
    }

    //==========================================================================
    // Minimal / Deep Tech
    {
        SynthSettings s;
        s.osc2Level = 0.2f;
        s.subLevel = 0.12f;
        s.cutoff = 1050.0f;
        s.resonance = 0.46f;
        s.attack = 0.006f;
        s.decay = 0.16f;
        s.sustain = 0.18f;
        s.release = 0.13f;
        s.lfoRate = 0.2f;
        bank.push_back (Preset ("Minimal / Deep Tech", "Dusty Pluck", s,
                                {
                                    patch (lfo, toPwm2, 0.3f, 0xff72dce8u),
                                }));
    }
    {
        SynthSettings s;
        s.osc2Level = 0.2f;
        s.subLevel = 0.12f;
        s.cutoff = 650.0f;
        s.resonance = 0.46f;
        s.attack = 0.006f;
        s.decay = 0.16f;
        s.sustain = 0.18f;
        s.release = 0.13f;
        s.lfoRate = 0.2f;
        s.reverbMix = 0.14f;
        s.glide = 0.11f;
        bank.push_back (Preset ("Minimal / Deep Tech", "Deep Glide", s,
                                {
                                    patch (velocity, toVca, 0.15f, 0xffc7e94au),
                                }));
    }

    //==========================================================================
    // Percussive Synth
    {
        // Filtered Tick sets sustain to 0 with decay 0.07 and release 0.04. Its level comes mostly
        // from noiseLevel 0.62, with osc1Level 0.16 and the other oscillator sources at 0.
        SynthSettings s;
        s.osc1Level = 0.16f;
        s.osc2Level = 0.0f;
        s.subLevel = 0.0f;
        s.noiseLevel = 0.62f;
        s.cutoff = 2600.0f;
        s.resonance = 0.65f;
        s.attack = 0.001f;
        s.decay = 0.07f;
        s.sustain = 0.0f;
        s.release = 0.04f;
        bank.push_back (Preset ("Percussive Synth", "Filtered Tick", s,
                                {
                                    patch (env, toCutoff, 0.35f, 0xffff8a2au),
                                }));
    }
    {
        // Analog Tom drops oscillator 1 by 24 semitones and drives the mixer at 0.9. Its env cable
        // at depth 0.5 bends oscillator 1's pitch over the 0.38 decay.
        SynthSettings s;
        s.osc1Semitones = -24.0f;
        s.osc1Level = 0.54f;
        s.osc2Level = 0.0f;
        s.subLevel = 0.0f;
        s.noiseLevel = 0.18f;
        s.mixerDrive = 0.9f;
        s.cutoff = 170.0f;
        s.resonance = 0.65f;
        s.attack = 0.001f;
        s.decay = 0.38f;
        s.sustain = 0.0f;
        s.release = 0.04f;
        bank.push_back (Preset ("Percussive Synth", "Analog Tom", s,
                                {
                                    patch (env, toVco1Pitch, 0.5f, 0xffff4fa3u),
                                }));
    }

    //==========================================================================
    // FX / Noise
    {
        // Voltage Storm sets no decay or sustain, so both stay at their defaults. sampleHoldRate
        // 12 feeds the depth 0.65 cable into cutoff.
        SynthSettings s;
        s.osc1Level = 0.2f;
        s.osc2Level = 0.1f;
        s.subLevel = 0.0f;
        s.noiseLevel = 0.8f;
        s.cutoff = 3200.0f;
        s.resonance = 0.88f;
        s.attack = 0.12f;
        s.release = 2.4f;
        s.sampleHoldRate = 12.0f;
        s.reverbMix = 0.45f;
        bank.push_back (Preset ("FX / Noise", "Voltage Storm", s,
                                {
                                    patch (sampleHold, toCutoff, 0.65f, 0xffc7e94au),
                                    patch (lfo, toVca, 0.38f, 0xff72dce8u),
                                }));
    }
    {
        SynthSettings s;
        s.osc2Semitones = 24.0f;
        s.hardSync = true;
        s.osc1Level = 0.2f;
        s.osc2Level = 0.65f;
        s.subLevel = 0.0f;
        s.noiseLevel = 0.15f;
        s.cutoff = 3200.0f;
        s.resonance = 0.88f;
        s.attack = 0.12f;
        s.release = 2.4f;
        s.lfoRate = 0.12f;
        s.sampleHoldRate = 12.0f;
        s.reverbMix = 0.45f;
        bank.push_back (Preset ("FX / Noise", "Reactor Sweep", s,
                                {
                                    patch (lfo, toVco2Pitch, 0.7f, 0xffff4fa3u),
                                    patch (env, toCutoff, 0.4f, 0xffff8a2au),
                                }));
    }

    //==========================================================================
    // Trance Sequences
    {
        // Only the first eight step values matter here, because seqLength is set to 8. seqGate and
        // seqStepBeats are not set and stay at their defaults.
        SynthSettings s;
        s.cutoff = 2800.0f;
        s.resonance = 0.28f;
        s.attack = 0.004f;
        s.decay = 0.18f;
        s.sustain = 0.3f;
        s.release = 0.22f;
        s.reverbMix = 0.2f;
        s.seqEnable = true;
        s.seqLength = 8;
        setSteps (s, { 0, 7, 12, 7, 3, 10, 15, 10, 0, 0, 0, 0, 0, 0, 0, 0 });
        bank.push_back (Preset ("Trance Sequences", "Neon Minor Eighths", s,
                                {
                                    patch (lfo, toCutoff, 0.12f, 0xff72dce8u),
                                }));
    }
    {
        // This preset fills all 16 step values, including a final -2, but leaves seqLength at its
        // default value. seqGate is set to 0.48.
        SynthSettings s;
        s.cutoff = 2800.0f;
        s.resonance = 0.28f;
        s.filterEnv = 0.58f;
        s.attack = 0.004f;
        s.decay = 0.18f;
        s.sustain = 0.3f;
        s.release = 0.22f;
        s.reverbMix = 0.2f;
        s.seqEnable = true;
        s.seqGate = 0.48f;
        setSteps (s, { 0, 12, 7, 15, 3, 12, 10, 19, 0, 7, 12, 15, 10, 7, 3, -2 });
        bank.push_back (Preset ("Trance Sequences", "Sixteen-Step Uplift", s,
                                {
                                    patch (env, toCutoff, 0.18f, 0xffff8a2au),
                                    patch (lfo, toPwm2, 0.24f, 0xffa77cffu),
                                }));
    }
    {
        SynthSettings s;
        s.cutoff = 1500.0f;
        s.resonance = 0.54f;
        s.filterEnv = 0.58f;
        s.attack = 0.004f;
        s.decay = 0.18f;
        s.sustain = 0.3f;
        s.release = 0.22f;
        s.reverbMix = 0.34f;
        s.seqEnable = true;
        s.seqGate = 0.72f;
        setSteps (s, { 0, 3, 7, 12, 7, 3, 10, 15, 12, 7, 3, 0, -2, 3, 7, 10 });
        bank.push_back (Preset ("Trance Sequences", "Hypnotic Minor Run", s,
                                {
                                    patch (lfo, toCutoff, 0.2f, 0xff72dce8u),
                                }));
    }

    //==========================================================================
    // Arps ("Laser Octaves" shares the trance presets' filter, envelope and reverb)
    {
        // Compared with the two 8-step trance-style presets above, this one halves nothing by
        // default. Instead it sets seqStepBeats to 0.125 itself and pairs hardSync with an env
        // cable to the second oscillator's pitch.
        SynthSettings s;
        s.hardSync = true;
        s.cutoff = 4200.0f;
        s.resonance = 0.54f;
        s.filterEnv = 0.58f;
        s.attack = 0.004f;
        s.decay = 0.18f;
        s.sustain = 0.3f;
        s.release = 0.22f;
        s.reverbMix = 0.34f;
        s.seqEnable = true;
        s.seqLength = 8;
        s.seqStepBeats = 0.125f;
        s.seqGate = 0.38f;
        setSteps (s, { 0, 7, 14, 12, 19, 14, 7, 12, 0, 0, 0, 0, 0, 0, 0, 0 });
        bank.push_back (Preset ("Arps", "Laser Octaves", s,
                                {
                                    patch (env, toVco2Pitch, 0.16f, 0xffff4fa3u),
                                }));
    }
    {
        // Glass Major 7 sets no release and no resonance, so both keep their defaults. Its eight
        // steps run 0, 4, 7, 11, 12 and back down.
        SynthSettings s;
        s.cutoff = 3200.0f;
        s.attack = 0.001f;
        s.decay = 0.11f;
        s.sustain = 0.12f;
        s.reverbMix = 0.25f;
        s.seqEnable = true;
        s.seqLength = 8;
        s.seqStepBeats = 0.125f;
        s.seqGate = 0.55f;
        setSteps (s, { 0, 4, 7, 11, 12, 11, 7, 4, 0, 0, 0, 0, 0, 0, 0, 0 });
        bank.push_back (Preset ("Arps", "Glass Major 7", s,
                                {
                                    patch (lfo, toPwm1, 0.16f, 0xff72dce8u),
                                }));
    }

    //==========================================================================
    // Leads
    {
        // Both Leads share osc2Semitones 12, osc2Tune 7, cutoff 3100, resonance 0.48, filterEnv
        // 0.45, release 0.35 and glide 0.07. Only Sync Siren turns hardSync on.
        SynthSettings s;
        s.osc2Semitones = 12.0f;
        s.osc2Tune = 7.0f;
        s.hardSync = true;
        s.cutoff = 3100.0f;
        s.resonance = 0.48f;
        s.filterEnv = 0.45f;
        s.release = 0.35f;
        s.glide = 0.07f;
        bank.push_back (Preset ("Leads", "Sync Siren", s,
                                {
                                    patch (env, toVco2Pitch, 0.38f, 0xffff8a2au),
                                }));
    }
    {
        SynthSettings s;
        s.osc1Wave = 2;
        s.osc2Semitones = 12.0f;
        s.osc2Tune = 7.0f;
        s.pulseWidth1 = 0.22f;
        s.cutoff = 3100.0f;
        s.resonance = 0.48f;
        s.filterEnv = 0.45f;
        s.release = 0.35f;
        s.lfoRate = 5.2f;
        s.reverbMix = 0.28f;
        s.glide = 0.07f;
        // The pitch cable uses a much smaller depth than any other cable in the bank (0.018),
        // while the pulse-width cable from the same lfo runs at 0.32.
        bank.push_back (Preset ("Leads", "Pulse Driver", s,
                                {
                                    patch (lfo, toVco1Pitch, 0.018f, 0xffa77cffu),
                                    patch (lfo, toPwm1, 0.32f, 0xff72dce8u),
                                }));
    }

    //==========================================================================
    // Pads
    {
        // Both Pads share osc2Tune 0.08, attack 0.75, decay 1.8, sustain 0.72, release 3.4,
        // lfoRate 0.16, reverbMix 0.5 and reverbSize 0.82.
        SynthSettings s;
        s.osc2Tune = 0.08f;
        s.cutoff = 1600.0f;
        s.attack = 0.75f;
        s.decay = 1.8f;
        s.sustain = 0.72f;
        s.release = 3.4f;
        s.lfoRate = 0.16f;
        s.reverbMix = 0.5f;
        s.reverbSize = 0.82f;
        bank.push_back (Preset ("Pads", "Warm Machine Pad", s,
                                {
                                    patch (lfo, toCutoff, 0.16f, 0xff72dce8u),
                                    patch (lfo, toPwm2, 0.35f, 0xffa77cffu),
                                }));
    }
    {
        // Night Platform is the only preset that sets osc1Wave to 0. It also lowers cutoff to 900
        // and uses a single, very shallow sample-and-hold cable at depth 0.035.
        SynthSettings s;
        s.osc1Wave = 0;
        s.osc2Wave = 3;
        s.osc2Tune = 0.08f;
        s.noiseLevel = 0.08f;
        s.cutoff = 900.0f;
        s.resonance = 0.42f;
        s.attack = 0.75f;
        s.decay = 1.8f;
        s.sustain = 0.72f;
        s.release = 3.4f;
        s.lfoRate = 0.16f;
        s.reverbMix = 0.5f;
        s.reverbSize = 0.82f;
        bank.push_back (Preset ("Pads", "Night Platform", s,
                                {
                                    patch (sampleHold, toCutoff, 0.035f, 0xffc7e94au),
                                }));
    }

    // The local vector is returned by value, so the caller receives it without the presets being
    // copied.
    return bank;
}

const std::vector<Preset>& getFactoryPresets()
{
    // A function-local static: the first caller builds the bank (the first
    // processor does so when it loads program 0), concurrent first callers wait
    // for that one build, and afterwards every processor and editor in the
    // process reads the same constant bank without a lock. If the build throws,
    // the next call simply tries again.
    static const std::vector<Preset> bank = createFactoryPresets();
    // The returned reference stays valid until static objects are destroyed at program exit. The
    // bank is const, so no caller can reorder or edit presets through it.
    return bank;
}

} // namespace tesk
