#pragma once

// One voice of the synthesizer: the whole signal path of a monophonic
// semi-modular patch as plain data with member functions.
//
// Ownership and threads. The processor holds eight voices by value inside
// itself, so a voice owns no heap memory: its two reverb lines (2 x 65,536
// floats) are part of the record, which makes a Voice about half a megabyte.
// Never put one on the stack. The processor prepares every voice from
// prepareToPlay, and otherwise touches voices only on the audio thread, one
// call at a time: it overwrites `settings` and hands over the cable list at the
// start of every block, starts and stops notes, writes pitch bend and tempo,
// and asks each voice for one sample per output sample with renderSample().
//
// What a voice never does: allocate, lock, call the system, throw or report an
// error. Every value is clamped where the signal path needs it; denormals are
// left to the caller, which flushes them to zero for the whole block.
//
// All eight voices render every sample whether they sound or not, so reverb
// tails, LFOs and drift keep running in idle voices and an idle voice costs
// exactly as much as a sounding one.
//
// Two renderers, one sound. This voice is the reference; the lanes
// (engine/lanes) render eight voices side by side with the very same bits.
// Both say what the sound is through the same code, so a change made once
// reaches both:
// - a formula (how a section computes), the contour's state machine, the
//   patch field's routing (what each input hears) and the reverb's
//   addressing: voice/Formulas.h, called by renderSample and the oscillators
//   here and by the lanes (lanes/Step.h, lanes/LaneState.h);
// - a value derived from the settings alone (a coefficient, the reverb's
//   shape, the output gain): its function in voice/BlockValues.h, whose one
//   list the voice reads at each sample and the lanes once per run;
// - a field of the voice that rendering changes: also in
//   lanes/CarriedFields.h, or the lanes cannot name it (the compiler says
//   so) and the tests find the byte they leave unchanged;
// - the math itself: engine/math, proven against glibc.
// The control flow is each renderer's own: the voice branches where the
// lanes compute both sides and select, lane by lane, in the section of the
// same number. A new branch here is a new select there. The tests that catch
// a missed place: tests/engine/VoiceLanesTests.cpp and
// tests/processor/FastPathTests.cpp (every path against this voice, sample
// by sample and byte by byte), and the recorded digests of
// tests/processor/SoundChecksumTests.cpp (every path against the record;
// they change only when the sound is meant to).

#include "voice/Oscillator.h"
#include "voice/SynthSettings.h"

#include <cstdint>
#include <vector>

namespace tesk
{

enum class EnvelopeStage : int32_t
{
    idle = 0,
    attack = 1,
    decay = 2,
    sustain = 3,
    release = 4
};

// Glide times at or below this many seconds are no glide.
inline constexpr float glideThreshold = 0.0001f;

// The contour; how its stages move the level is voice/Formulas.h.
struct Envelope
{
    EnvelopeStage stage = EnvelopeStage::idle;
    double sampleRate = 48000.0;
    float level = 0.0f; // 0..1, also the ENV modulation output
};

struct LadderFilter
{
    static constexpr int numStages = 4;
    static constexpr int lastStage = numStages - 1; // the output and the resonance tap

    double sampleRate = 48000.0; // the host rate, not floored like the voice's own
    float stages[numStages] = {};
};

struct Voice
{
    static constexpr int reverbLineLength = 65536;

    Voice() noexcept;

    // Sets every rate and silences the voice (envelope idle, reverb cleared)
    // without touching the key, the sequencer position or the pitch.
    void prepare (double sampleRate) noexcept;

    void noteOn (int note, float noteVelocity) noexcept;

    // Releases the voice only when it holds this note.
    void noteOff (int note) noexcept;

    // Takes the first maxCables cables of the list.
    void setCables (const std::vector<Cable>& list) noexcept;

    // The modulation arriving at one input: the sum of its cables, clamped.
    float modulationSum (int destination, float lfoIn, float envIn, float sampleHoldIn, float vco2In) const noexcept;

    // One output sample; advances every piece of the voice's state.
    float renderSample() noexcept;

    SynthSettings settings;
    Cable cables[maxCables];
    uint64_t numCables = 0;
    Oscillator osc1;
    Oscillator osc2;
    Oscillator lfo;
    Envelope envelope;
    LadderFilter filter;
    double sampleRate = 48000.0;
    float pitch = 60.0f;       // MIDI note number after glide
    float targetPitch = 60.0f; // what pitch glides to
    float velocity = 1.0f;
    float pitchBend = 0.0f; // -1..1, written by the processor
    float baseNote = 60.0f;
    double bpm = 120.0;       // written by the processor
    double seqPosition = 0.0; // samples into the current pass of the sequence
    int32_t seqStep = -1;
    bool gate = false;     // a key holds the voice
    bool stepGate = false; // the current note's or step's gate is open
    float subValue = 1.0f;
    float sampleHoldValue = 0.0f;
    float sampleHoldPhase = 0.0f;
    float hpfPrevInput = 0.0f;
    float hpfOutput = 0.0f;
    float driftPhaseFast = 0.0f;
    float driftPhaseSlow = 0.0f;
    uint32_t rngState = 2463534242u; // the same seed in every voice
    float reverbBuffer[2][reverbLineLength] = {};
    int32_t reverbWritePos = 0;

private:
    uint32_t nextRandom() noexcept;
};

} // namespace tesk
