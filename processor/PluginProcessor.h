#pragma once

// The plug-in processor: the one juce::AudioProcessor of the instrument, the
// same in the standalone program and in the VST3 plug-in.
//
// What it owns. The 51 parameters and the state tree (`apvts`), eight voice
// slots held by value (about 4 MiB, so a processor only ever lives on the
// heap), the note counter, the cable patch with its lock, and the index of
// the factory program loaded last.
//
// Threads.
// - Audio thread: processBlock(). Per block it reads every parameter once
//   through handles taken at construction (atomic loads, no lookups by text),
//   copies the cable list into the voices under `cableLock` - the only lock it
//   ever takes - then plays the MIDI events at their sample positions. It
//   allocates nothing and never waits for a save or a restore.
// - prepareToPlay() is called by the wrapper outside the audio callback and
//   never together with processBlock(); only these two touch the voices and
//   the note counter, without a lock.
// - Message thread, or a host's thread for VST3: program changes, state saving
//   and restoring, and the editor's cable edits. These are serialised among
//   themselves by `stateLock`; the audio thread never takes it.
//
// A state block is outside input: setStateInformation() ignores anything that
// is not a well-formed block of this instrument and never lets a non-finite
// value reach a parameter or a cable.

#include "FactoryPresets.h"
#include "Parameters.h"
#include "lanes/VoiceLanes.h"
#include "voice/Voice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tesk
{

struct VoiceSlot
{
    Voice voice;
    int32_t note = -1;   // the slot's last note-on
    bool active = false; // its key is down
    uint64_t age = 0;    // note counter at its last note-on; smaller is older
};

class PluginProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = tesk::numVoices; // the engine's eight

    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // The current parameter values in engine units.
    SynthSettings readSettings() const noexcept;

    // Renders `count` samples of the eight voices from `start` on into every
    // channel of the buffer, through `renderPath`.
    void renderRange (juce::AudioBuffer<float>& buffer, int start, int count) noexcept;

    // A copy of the cable patch.
    std::vector<Cable> getCables() const;

    // Makes the list the cable patch and mirrors it into the state tree.
    void setCables (std::vector<Cable> newCables);

    // Puts a factory preset into the parameters and the cable patch; the index
    // is clamped to the bank.
    void loadProgram (int index);

    juce::AudioProcessorValueTreeState apvts;
    std::array<VoiceSlot, numVoices> voices;
    uint64_t noteCounter = 0;
    juce::CriticalSection cableLock;
    std::vector<Cable> cables;
    std::atomic<int32_t> currentProgram { 0 };

    // How processBlock renders the voices: the fastest path this machine
    // runs, or the scalar reference (voice after voice), which gives the same
    // samples. Set only while no block is being processed.
    LanePath renderPath = fastestLanePath();

private:
    void handleMidiEvent (const juce::uint8* data, int numBytes) noexcept;
    void startNote (int note, float velocity) noexcept;
    void stopNote (int note) noexcept;
    void releaseAllVoices() noexcept;
    void takeHostTempo() noexcept;

    // Orders cable edits, program loads, saves and restores against each other
    // when hosts call them from different threads. Taken before `cableLock`,
    // never by the audio thread.
    juce::CriticalSection stateLock;

    // The eight voices' summed samples of one stretch of a block.
    std::array<float, 2048> voiceSums {};

    // The 51 plain parameter values, in table order.
    std::array<std::atomic<float>*, numParameters> parameterValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

} // namespace tesk
