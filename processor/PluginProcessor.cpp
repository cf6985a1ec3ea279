/*
 * Implements the synth's audio processor: every parameter is built from the shared table, read
 * once per block into one settings snapshot that all voices share, and rendered in ranges split at
 * each MIDI event's sample position. The patch cables live in a list guarded by cableLock, which
 * the audio thread copies into each voice every block, and are mirrored into a "PATCHES" child of
 * the parameter state so a save carries them. Restoring state checks the binary header and its
 * text before JUCE parses it, then rewrites every parameter value with this code's own number
 * reader. Loading a factory program pushes each preset value through its parameter's range,
 * notifying the host, and replaces the cables. Where both locks are taken, stateLock comes before
 * cableLock.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "StateText.h"
#include "math/ScalarMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tesk
{

namespace
{
// Semitone offset for each osc1Octave choice index; index 2 ("8'") gives 0.
constexpr float osc1SemitoneTable[] = { -24.0f, -12.0f, 0.0f, 12.0f };
// VCO 2 has a fifth choice, 2', so its table reaches 24 semitones.
constexpr float osc2SemitoneTable[] = { -24.0f, -12.0f, 0.0f, 12.0f, 24.0f };
// Beats per sequencer step for each seqRate choice; index 1 ("1/16") gives 0.25 beats.
constexpr float seqStepBeatTable[] = { 0.125f, 0.25f, 0.5f, 1.0f };

// Gain applied to the summed voices before saturation, in both render paths.
constexpr float outputDrive = 0.42f;
// Used only when the host reports a tempo that is non-finite or not above 1 bpm.
constexpr double fallbackTempo = 120.0;

// Node and property names of the stored cable list. PARAM nodes with id and value properties are
// how the parameter tree stores each value.
const juce::Identifier patchesType ("PATCHES");
const juce::Identifier cableType ("CABLE");
const juce::Identifier paramType ("PARAM");
const juce::Identifier sourceId ("source");
const juce::Identifier destinationId ("destination");
const juce::Identifier depthId ("depth");
const juce::Identifier colourId ("colour");
const juce::Identifier idId ("id");
const juce::Identifier valueId ("value");

// A parameter's index, found while compiling: an unknown id fails the build
// and no search runs per block.
template <std::size_t index>
constexpr std::size_t fixed = index;

// Truncates a choice index and clamps it to the table.
template <std::size_t N>
float tableEntry (const float (&table)[N], float index) noexcept
{
    constexpr auto last = static_cast<float> (N - 1);
    // Clamped before the cast, so 4.9 reads entry 4 of the five-entry table, -1 reads entry 0 and
    // 9 reads the last entry.
    return table[static_cast<std::size_t> (index < 0.0f ? 0.0f : (index > last ? last : index))];
}

// Linear search by id; nullptr marks a node that is not one of the table's parameters.
const ParameterSpec* findParameter (const juce::String& id) noexcept
{
    for (const auto& spec : parameterTable)
        if (id == spec.id)
            return &spec;
    return nullptr;
}

// Integer conversion of a property as JUCE does it for text, but with
// wrap-around instead of the signed overflow JUCE's parser can run into on
// absurdly long numbers: a hostile state must not reach undefined behaviour.
juce::int64 readWrappingInteger (const juce::var& value) noexcept
{
    // Non-text values, such as the numbers makePatchesTree stores, go through var's own
    // conversion.
    if (! value.isString())
        return static_cast<juce::int64> (value);

    // Skips leading whitespace and takes one optional '-'. Digits are read up to the first
    // non-digit, so text with no digits gives 0.
    auto p = value.toString().getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    juce::uint64 magnitude = 0;
    // Unsigned arithmetic wraps modulo 2^64. "-5" gives magnitude 5, then 0u - 5, which casts back
    // to -5.
    for (auto c = p.getAndAdvance(); c >= '0' && c <= '9'; c = p.getAndAdvance())
        magnitude = magnitude * 10u + static_cast<juce::uint64> (c - '0');

    return static_cast<juce::int64> (negative ? 0u - magnitude : magnitude);
}

// A property as a floating-point number. Its text is read here, not by
// JUCE's conversion, which overflows an int on a long exponent.
double readNumber (const juce::var& value) noexcept
{
    // A string goes through readStateNumber, given its raw UTF-8.
    return value.isString() ? readStateNumber (value.toString().toRawUTF8()) : static_cast<double> (value);
}

// Missing properties read as 0. Source and destination keep the low 32 bits, so 4294967295 becomes
// -1, and a non-finite depth becomes 0.
Cable readCable (const juce::ValueTree& node) noexcept
{
    Cable cable;
    cable.source =
        static_cast<int32_t> (static_cast<juce::uint32> (readWrappingInteger (node.getProperty (sourceId, 0))));
    cable.destination =
        static_cast<int32_t> (static_cast<juce::uint32> (readWrappingInteger (node.getProperty (destinationId, 0))));
    const auto depth = static_cast<float> (readNumber (node.getProperty (depthId, 0.0)));
    cable.depth = std::isfinite (depth) ? depth : 0.0f;
    // The colour is written as int64, so values above INT32_MAX come back intact through the
    // uint32 cast.
    cable.colour = static_cast<uint32_t> (readWrappingInteger (node.getProperty (colourId, 0)));
    return cable;
}

// Every "value" the parameter tree will read becomes the number read here,
// so none of them reaches JUCE's conversion of text. It is stored as the
// float the parameter takes, which keeps the next save of a value this
// processor wrote byte for byte the same. A value that is not a finite float
// would put NaN or infinity into a parameter: it falls back to the
// parameter's default.
void readParameterValues (juce::ValueTree& tree)
{
    // ValueTree children are handles to the shared nodes, so setProperty on a child changes the
    // tree itself.
    for (auto child : tree)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (valueId))
            continue;

        const auto* spec = findParameter (child.getProperty (idId).toString());
        if (spec == nullptr)
            continue; // not a parameter: the tree never reads it

        const auto value = static_cast<float> (readNumber (child.getProperty (valueId)));
        // "1e999" reads as infinity, so for example cutoff falls back to 1800.
        child.setProperty (valueId, std::isfinite (value) ? value : spec->defaultValue, nullptr);
    }
}

// One CABLE node per cable, in list order. Depth is stored as double, and colour as int64 so the
// whole unsigned 32-bit range stays positive.
juce::ValueTree makePatchesTree (const std::vector<Cable>& list)
{
    juce::ValueTree patches (patchesType);
    for (const auto& cable : list)
    {
        juce::ValueTree node (cableType);
        node.setProperty (sourceId, static_cast<int> (cable.source), nullptr);
        node.setProperty (destinationId, static_cast<int> (cable.destination), nullptr);
        node.setProperty (depthId, static_cast<double> (cable.depth), nullptr);
        node.setProperty (colourId, static_cast<juce::int64> (cable.colour), nullptr);
        patches.appendChild (node, nullptr);
    }
    return patches;
}
} // namespace

//==============================================================================
PluginProcessor::PluginProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "TESK_STATE", createParameterLayout())
{
    // The atomics are cached in table order, so readSettings can index them with parameterIndex.
    for (std::size_t i = 0; i < numParameters; ++i)
    {
        parameterValues[i] = apvts.getRawParameterValue (parameterTable[i].id);
        jassert (parameterValues[i] != nullptr);
    }

    // A fresh instance starts with the first preset's values and cables, not with the table
    // defaults.
    loadProgram (0);
}

PluginProcessor::~PluginProcessor() = default;

const juce::String PluginProcessor::getName() const
{
    return "Orvik Veltrana";
}
double PluginProcessor::getTailLengthSeconds() const
{
    return 4.0;
}
bool PluginProcessor::acceptsMidi() const
{
    return true;
}
bool PluginProcessor::producesMidi() const
{
    return false;
}
bool PluginProcessor::hasEditor() const
{
    return true;
}
void PluginProcessor::releaseResources() {}
// Program names come from the factory bank, so renaming is ignored.
void PluginProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    // The host takes ownership of the returned editor.
    return new PluginEditor (*this);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Accepts only layouts with no main input and a mono or stereo output.
    if (! layouts.getMainInputChannelSet().isDisabled())
        return false;

    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void PluginProcessor::prepareToPlay (double sampleRate, int)
{
    // Each voice is prepared for the new rate. Resetting noteCounter restarts the ages that voice
    // stealing compares.
    for (auto& slot : voices)
        slot.voice.prepare (sampleRate);
    noteCounter = 0;
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    // Parameters are added in table order, all with version-1 IDs, so their order matches
    // parameterIndex.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // A value typed as text (in a host's parameter list, or in a knob's text
    // box) is read as JUCE reads it with a correctly rounding C library, on
    // every platform: the Windows build's JUCE would read some texts a
    // rounding apart.
    const auto addFloatParameter = [&layout] (const char* id, const char* name, juce::NormalisableRange<float> range,
                                              float defaultValue, const char* label)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, range, defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (label).withValueFromStringFunction (
                [] (const juce::String& text) { return static_cast<float> (readStateNumber (text.toRawUTF8())); })));
    };

    for (const auto& spec : parameterTable)
    {
        const juce::ParameterID id { spec.id, 1 };

        switch (spec.kind)
        {
            case ParameterKind::floating:
                addFloatParameter (spec.id, spec.name, parameterRange (spec), spec.defaultValue, spec.label);
                break;
            case ParameterKind::choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, spec.name, parameterChoices (spec),
                                                                          static_cast<int> (spec.defaultValue)));
                break;
            case ParameterKind::toggle:
                // The table gives every toggle a default of 0, so toggles start off.
                layout.add (std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f));
                break;
            case ParameterKind::integer:
                // The int range comes from the table's float bounds, truncated; every integer
                // entry uses whole numbers.
                layout.add (std::make_unique<juce::AudioParameterInt> (id, spec.name, static_cast<int> (spec.minimum),
                                                                       static_cast<int> (spec.maximum),
                                                                       static_cast<int> (spec.defaultValue)));
                break;
        }
    }

    return layout;
}

SynthSettings PluginProcessor::readSettings() const noexcept
{
    // One atomic load per parameter. JUCE keeps values in range, but a host
    // can still hand over NaN; nothing non-finite may reach a voice or be
    // truncated to an integer.
    const auto value = [this] (std::size_t index)
    {
        const float v = parameterValues[index]->load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : parameterTable[index].defaultValue;
    };
    const auto whole = [&value] (std::size_t index)
    {
        const auto& spec = parameterTable[index];
        // Clamped before truncation: a seqLength of 16.0 gives 16, and 3.9 gives 3.
        return static_cast<int32_t> (std::clamp (value (index), spec.minimum, spec.maximum));
    };
    const auto flag = [&value] (std::size_t index) { return value (index) > 0.5f; };

    SynthSettings s;
    s.osc1Wave = whole (fixed<parameterIndex ("osc1Wave")>);
    s.osc2Wave = whole (fixed<parameterIndex ("osc2Wave")>);
    // Octave choices become semitone offsets here; loadProgram maps them back with octaveChoice.
    s.osc1Semitones = tableEntry (osc1SemitoneTable, value (fixed<parameterIndex ("osc1Octave")>));
    s.osc2Semitones = tableEntry (osc2SemitoneTable, value (fixed<parameterIndex ("osc2Octave")>));
    s.osc2Tune = value (fixed<parameterIndex ("osc2Tune")>);
    s.pulseWidth1 = value (fixed<parameterIndex ("pulseWidth1")>);
    s.pulseWidth2 = value (fixed<parameterIndex ("pulseWidth2")>);
    s.drift = value (fixed<parameterIndex ("drift")>);
    s.hardSync = flag (fixed<parameterIndex ("hardSync")>);
    s.osc1Level = value (fixed<parameterIndex ("osc1Level")>);
    s.osc2Level = value (fixed<parameterIndex ("osc2Level")>);
    s.subLevel = value (fixed<parameterIndex ("subLevel")>);
    s.noiseLevel = value (fixed<parameterIndex ("noiseLevel")>);
    s.mixerDrive = value (fixed<parameterIndex ("mixerDrive")>);
    s.cutoff = value (fixed<parameterIndex ("cutoff")>);
    s.resonance = value (fixed<parameterIndex ("resonance")>);
    s.filterEnv = value (fixed<parameterIndex ("filterEnv")>);
    s.keyTrack = value (fixed<parameterIndex ("keyTrack")>);
    s.attack = value (fixed<parameterIndex ("attack")>);
    s.decay = value (fixed<parameterIndex ("decay")>);
    s.sustain = value (fixed<parameterIndex ("sustain")>);
    s.release = value (fixed<parameterIndex ("release")>);
    s.lfoRate = value (fixed<parameterIndex ("lfoRate")>);
    // The shape index goes to the voice as a float and is not truncated.
    s.lfoShape = value (fixed<parameterIndex ("lfoShape")>);
    s.sampleHoldRate = value (fixed<parameterIndex ("sampleHoldRate")>);
    s.attenuverter = value (fixed<parameterIndex ("attenuverter")>);
    s.hpf = value (fixed<parameterIndex ("hpf")>);
    s.reverbMix = value (fixed<parameterIndex ("reverbMix")>);
    s.reverbSize = value (fixed<parameterIndex ("reverbSize")>);
    s.output = value (fixed<parameterIndex ("output")>);
    s.glide = value (fixed<parameterIndex ("glide")>);
    s.seqEnable = flag (fixed<parameterIndex ("seqEnable")>);
    s.seqLength = whole (fixed<parameterIndex ("seqLength")>);
    s.seqStepBeats = tableEntry (seqStepBeatTable, value (fixed<parameterIndex ("seqRate")>));
    s.seqGate = value (fixed<parameterIndex ("seqGate")>);
    // The sixteen step parameters sit consecutively in the table, starting at step1.
    for (std::size_t n = 0; n < 16; ++n)
        s.steps[n] = whole (firstStepParameter + n);
    return s;
}

//==============================================================================
void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;

    buffer.clear();

    // Read once per block: a parameter change inside a block takes effect from the next block.
    const SynthSettings settings = readSettings();
    for (auto& slot : voices)
        slot.voice.settings = settings;

    {
        // The message thread holds this lock only for a swap, so the copies here are never blocked
        // for long.
        const juce::ScopedLock lock (cableLock);
        for (auto& slot : voices)
            slot.voice.setCables (cables);
    }

    // Read before rendering, so the sequencer uses this block's tempo.
    takeHostTempo();

    // Events play at their sample positions; one that lies before the current
    // position plays there, one at or past the end after the last sample.
    const int numSamples = buffer.getNumSamples();
    int position = 0;
    for (const auto event : midiMessages)
    {
        // With 512 samples and events at 100, 50 and 600: render 0 to 100, then the second event's
        // end stays 100 and renders nothing; the third renders 100 to 512, and the final call
        // renders nothing.
        const int end = event.samplePosition < position ? position : std::min (event.samplePosition, numSamples);
        renderRange (buffer, position, end - position);
        handleMidiEvent (event.data, event.numBytes);
        position = end;
    }

    renderRange (buffer, position, numSamples - position);
}

void PluginProcessor::renderRange (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    if (count <= 0)
        return;

    const int numChannels = buffer.getNumChannels();
    float* const* channels = buffer.getArrayOfWritePointers();

    // Scalar path: sums the voices one sample at a time and writes the same saturated value to
    // every channel.
    if (renderPath == LanePath::scalar)
    {
        for (int i = start; i < start + count; ++i)
        {
            float sum = 0.0f;
            for (auto& slot : voices)
                sum += slot.voice.renderSample();

            const float y = math::tanh (outputDrive * sum);
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] = y;
        }
        return;
    }

    // The other paths render into voiceSums in chunks no longer than its size, then copy each
    // chunk to every channel.
    Voice* voicePointers[numVoices];
    for (int i = 0; i < numVoices; ++i)
        voicePointers[i] = &voices[static_cast<std::size_t> (i)].voice;

    for (int done = 0; done < count;)
    {
        // If voiceSums held 64 floats, a count of 150 would render chunks of 64, 64 and 22.
        const int n = std::min (count - done, static_cast<int> (voiceSums.size()));
        renderVoiceSums (renderPath, voicePointers, voiceSums.data(), n);
        saturate (renderPath, voiceSums.data(), n, outputDrive);
        for (int ch = 0; ch < numChannels; ++ch)
            std::memcpy (channels[ch] + start + done, voiceSums.data(), sizeof (float) * static_cast<size_t> (n));
        done += n;
    }
}

void PluginProcessor::takeHostTempo() noexcept
{
    auto* playHead = getPlayHead();
    // When no position or tempo is available, the voices keep the tempo they last had.
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;

    const auto bpm = position->getBpm();
    if (! bpm.hasValue())
        return;

    // A reported 0.5 bpm becomes 120.
    const double tempo = std::isfinite (*bpm) && *bpm > 1.0 ? *bpm : fallbackTempo;
    for (auto& slot : voices)
        slot.voice.bpm = tempo;
}

void PluginProcessor::handleMidiEvent (const juce::uint8* data, int numBytes) noexcept
{
    // Read straight from the event's bytes, as juce::MidiMessage would read
    // them, without copying a long system-exclusive message to the heap. A
    // truncated message reads its missing bytes as 0.
    const auto byteAt = [data, numBytes] (int i) -> int { return i < numBytes ? data[i] : 0; };
    // The status byte's low nibble, the channel, is ignored, so events on every channel play.
    const int type = byteAt (0) & 0xf0;

    // A note-on with velocity 0 counts as a note-off; velocity 127 gives 1.0.
    if (type == 0x90 && byteAt (2) != 0)
        startNote (byteAt (1), static_cast<float> (byteAt (2)) * (1.0f / 127.0f));
    else if (type == 0x80 || type == 0x90)
        stopNote (byteAt (1));
    else if (type == 0xb0 && (byteAt (1) == 123 || byteAt (1) == 120))
        releaseAllVoices();
    else if (type == 0xe0)
    {
        // The 14-bit wheel value comes least significant byte first: 0 gives -1, 8192 gives 0, and
        // 16383 gives about 0.99988.
        const int wheel = byteAt (1) | (byteAt (2) << 7);
        const float bend = static_cast<float> (wheel - 8192) * (1.0f / 8192.0f);
        for (auto& slot : voices)
            slot.voice.pitchBend = bend;
    }
}

void PluginProcessor::startNote (int note, float velocity) noexcept
{
    // A voice is chosen in this order: the slot already holding this note, then the first idle
    // voice, then the slot with the smallest age.
    VoiceSlot* chosen = nullptr;

    for (auto& slot : voices)
        if (slot.active && slot.note == note)
        {
            chosen = &slot;
            break;
        }

    if (chosen == nullptr)
        for (auto& slot : voices)
            if (slot.voice.envelope.stage == EnvelopeStage::idle)
            {
                chosen = &slot;
                break;
            }

    if (chosen == nullptr)
    {
        chosen = &voices[0];
        // The smallest age is the note started longest ago. On ties the earlier slot stays chosen.
        for (auto& slot : voices)
            if (slot.age < chosen->age)
                chosen = &slot;
    }

    chosen->note = note;
    chosen->active = true;
    // Every note start gets a new, larger age.
    chosen->age = ++noteCounter;
    chosen->voice.noteOn (note, velocity);
}

void PluginProcessor::stopNote (int note) noexcept
{
    // Every active slot holding the note is released. Clearing active stops a new start of the
    // same note from retriggering a voice that is still releasing.
    for (auto& slot : voices)
        if (slot.active && slot.note == note)
        {
            slot.active = false;
            slot.voice.noteOff (note);
        }
}

void PluginProcessor::releaseAllVoices() noexcept
{
    // Sets gates and envelope stages directly rather than calling noteOff, so every envelope
    // enters release at once.
    for (auto& slot : voices)
    {
        slot.active = false;
        slot.voice.gate = false;
        slot.voice.stepGate = false;
        slot.voice.envelope.stage = EnvelopeStage::release;
    }
}

//==============================================================================
std::vector<Cable> PluginProcessor::getCables() const
{
    const juce::ScopedLock lock (cableLock);
    // Returns a copy taken under the lock.
    return cables;
}

void PluginProcessor::setCables (std::vector<Cable> newCables)
{
    // Held throughout, so getStateInformation and setStateInformation never see the tree half
    // edited.
    const juce::ScopedLock stateGuard (stateLock);

    // Built before cableLock is taken, so no allocation happens while the audio thread could be
    // waiting.
    auto patches = makePatchesTree (newCables);

    {
        // Only the exchange happens under the audio thread's lock; the old
        // list is freed after it.
        const juce::ScopedLock lock (cableLock);
        // After the swap, newCables holds the old list, which is freed on return, outside the
        // lock.
        cables.swap (newCables);
    }

    // Every "PATCHES" child goes, so a restored block that carried more than
    // one cannot bring a stale list back with the next save.
    auto& state = apvts.state;
    // Runs backwards, so a removal cannot shift a child that has not been checked yet.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (patchesType))
            state.removeChild (i, nullptr);

    state.appendChild (patches, nullptr);
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock stateGuard (stateLock);

    // copyXmlToBinary writes the "VC2!" header and text length that setStateInformation checks.
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The first 8 bytes are the header: four magic bytes and a 32-bit little-endian text length. A
    // block of 8 bytes or fewer has no text.
    if (data == nullptr || sizeInBytes <= 8)
        return;

    // Work on a copy with a zero tail: JUCE's text decoding may look a few
    // bytes past a truncated UTF-8 sequence at the end of the block.
    juce::MemoryBlock block (data, static_cast<std::size_t> (sizeInBytes));
    // Passing true zeroes the four added bytes.
    block.setSize (block.getSize() + 4, true);

    // Only text that JUCE's parser reads exactly as a saved state reaches it.
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto textLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    // Checks the smaller of the declared length and the bytes present. A 100-byte block that
    // declares 500 has 92 bytes checked.
    if (std::memcmp (bytes, "VC2!", 4) != 0 || textLength <= 0
        || ! isPlainStateXml (bytes + 8, static_cast<std::size_t> (std::min (sizeInBytes - 8, textLength))))
        return;

    // Given the original size, so the added zero tail is not part of the message.
    const auto xml = getXmlFromBinary (block.getData(), sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    // The root node must have the same type as the processor's own state.
    if (! tree.hasType (apvts.state.getType()))
        return;

    // Runs before replaceState, so the parameters never convert the raw text themselves.
    readParameterValues (tree);

    std::vector<Cable> restored;
    // Only the first PATCHES child is read. With none, the loop does nothing and the cable list
    // becomes empty.
    for (const auto& node : tree.getChildWithName (patchesType))
        restored.push_back (readCable (node));

    // Same lock order as setCables: stateLock, then cableLock.
    const juce::ScopedLock stateGuard (stateLock);
    apvts.replaceState (tree);

    const juce::ScopedLock lock (cableLock);
    // Locals are destroyed in reverse order, so the lock is released before restored, now holding
    // the old list, is freed.
    cables.swap (restored);
}

//==============================================================================
int PluginProcessor::getNumPrograms()
{
    return static_cast<int> (getFactoryPresets().size());
}

int PluginProcessor::getCurrentProgram()
{
    // Atomic, so the current program can be read from any thread.
    return currentProgram.load();
}

void PluginProcessor::setCurrentProgram (int index)
{
    loadProgram (index);
}

const juce::String PluginProcessor::getProgramName (int index)
{
    const auto& bank = getFactoryPresets();
    // An index outside the bank gets an empty name.
    if (index < 0 || index >= static_cast<int> (bank.size()))
        return {};

    const auto& preset = bank[static_cast<std::size_t> (index)];
    // Shown as "Category / Name", decoded as UTF-8 because names may hold an em dash.
    return juce::String::fromUTF8 ((preset.category + " / " + preset.name).c_str());
}

void PluginProcessor::loadProgram (int index)
{
    const auto& bank = getFactoryPresets();
    const int last = static_cast<int> (bank.size()) - 1;
    // Out-of-range indices clamp: -3 loads preset 0, and with a 31-preset bank, 99 loads preset
    // 30.
    const int clamped = index < 0 ? 0 : std::min (index, last);
    const auto& preset = bank[static_cast<std::size_t> (clamped)];
    const SynthSettings& s = preset.settings;

    const auto set = [this] (const char* id, float plain)
    {
        // Each plain value passes through the parameter's own range and the host is notified. An
        // id the state does not know is skipped.
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    // Maps a semitone offset back to a choice index: -12 gives 1 and 0 gives 2. 24 gives 4 for VCO
    // 2 but 3 for VCO 1, which has no 2' choice.
    const auto octaveChoice = [] (float semitones, bool hasTwoFoot)
    {
        if (semitones <= -24.0f)
            return 0.0f;
        if (semitones <= -12.0f)
            return 1.0f;
        if (semitones < 12.0f)
            return 2.0f;
        if (! hasTwoFoot || semitones < 24.0f)
            return 3.0f;
        return 4.0f;
    };
    // 0.25 beats gives index 1; anything above 0.5 gives index 3.
    const auto rateChoice = [] (float beats)
    {
        if (beats <= 0.125f)
            return 0.0f;
        if (beats <= 0.25f)
            return 1.0f;
        if (beats <= 0.5f)
            return 2.0f;
        return 3.0f;
    };
    const auto onOff = [] (bool b) { return b ? 1.0f : 0.0f; };

    set ("osc1Wave", static_cast<float> (s.osc1Wave));
    set ("osc2Wave", static_cast<float> (s.osc2Wave));
    set ("osc1Octave", octaveChoice (s.osc1Semitones, false));
    set ("osc2Octave", octaveChoice (s.osc2Semitones, true));
    set ("osc2Tune", s.osc2Tune);
    set ("pulseWidth1", s.pulseWidth1);
    set ("pulseWidth2", s.pulseWidth2);
    set ("drift", s.drift);
    set ("hardSync", onOff (s.hardSync));
    set ("osc1Level", s.osc1Level);
    set ("osc2Level", s.osc2Level);
    set ("subLevel", s.subLevel);
    set ("noiseLevel", s.noiseLevel);
    set ("mixerDrive", s.mixerDrive);
    set ("cutoff", s.cutoff);
    set ("resonance", s.resonance);
    set ("filterEnv", s.filterEnv);
    set ("keyTrack", s.keyTrack);
    set ("attack", s.attack);
    set ("decay", s.decay);
    set ("sustain", s.sustain);
    set ("release", s.release);
    set ("lfoRate", s.lfoRate);
    set ("lfoShape", s.lfoShape);
    set ("sampleHoldRate", s.sampleHoldRate);
    set ("attenuverter", s.attenuverter);
    set ("hpf", s.hpf);
    set ("reverbMix", s.reverbMix);
    set ("reverbSize", s.reverbSize);
    set ("output", s.output);
    set ("glide", s.glide);
    set ("seqEnable", onOff (s.seqEnable));
    set ("seqLength", static_cast<float> (s.seqLength));
    set ("seqGate", s.seqGate);
    set ("seqRate", rateChoice (s.seqStepBeats));
    for (std::size_t n = 0; n < 16; ++n)
        set (parameterTable[firstStepParameter + n].id, static_cast<float> (s.steps[n]));

    // The cables are replaced after the parameters. The clamped index is stored last.
    setCables (preset.cables);
    currentProgram.store (clamped);
}

} // namespace tesk

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host owns the returned processor.
    return new tesk::PluginProcessor();
}
