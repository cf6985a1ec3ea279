#pragma once

// The lists that tie the lanes to the Voice record (voice/Voice.h), each
// written once. A field added to the voice that a run changes joins the
// first list; one a run reads from the first voice alone joins the second.

// Every field of a Voice that the lanes carry through a run: the kind of
// lane state that holds it, its name there, and the field. The lane state's
// members, its load and its store are made from this list (lanes/LaneState.h);
// the tests compare voices by it, and hold every other byte of a voice to
// the scalar voice's.
#define TESK_CARRIED_VOICE_FIELDS(FIELD)                                                                               \
 FIELD (OscillatorLanes, osc1, osc1)                                                                                   \
 FIELD (OscillatorLanes, osc2, osc2)                                                                                   \
 FIELD (OscillatorLanes, lfo, lfo)                                                                                     \
 FIELD (IntLanes, envelopeStage, envelope.stage)                                                                       \
 FIELD (FloatLanes, envelopeLevel, envelope.level)                                                                     \
 FIELD (LadderLanes, stages, filter.stages)                                                                            \
 FIELD (FloatLanes, pitch, pitch)                                                                                      \
 FIELD (FloatLanes, targetPitch, targetPitch)                                                                          \
 FIELD (FloatLanes, velocity, velocity)                                                                                \
 FIELD (FloatLanes, pitchBend, pitchBend)                                                                              \
 FIELD (FloatLanes, baseNote, baseNote)                                                                                \
 FIELD (IntLanes, gate, gate)                                                                                          \
 FIELD (IntLanes, stepGate, stepGate)                                                                                  \
 FIELD (FloatLanes, subValue, subValue)                                                                                \
 FIELD (FloatLanes, sampleHoldValue, sampleHoldValue)                                                                  \
 FIELD (FloatLanes, sampleHoldPhase, sampleHoldPhase)                                                                  \
 FIELD (FloatLanes, hpfPrevInput, hpfPrevInput)                                                                        \
 FIELD (FloatLanes, hpfOutput, hpfOutput)                                                                              \
 FIELD (FloatLanes, driftPhaseFast, driftPhaseFast)                                                                    \
 FIELD (FloatLanes, driftPhaseSlow, driftPhaseSlow)                                                                    \
 FIELD (UintLanes, rngState, rngState)                                                                                 \
 FIELD (PerLane<double>, seqPosition, seqPosition)                                                                     \
 FIELD (PerLane<int32_t>, seqStep, seqStep)                                                                            \
 FIELD (IntLanes, reverbWritePos, reverbWritePos)

// What a run takes from the first of its eight voices alone: the voices must
// agree on all of it, and on the cables in use (cables[0 .. numCables)), or
// the run renders voice after voice. The processor gives all eight the same.
#define TESK_SHARED_VOICE_FIELDS(FIELD)                                                                                \
 FIELD (settings)                                                                                                      \
 FIELD (numCables)                                                                                                     \
 FIELD (sampleRate)                                                                                                    \
 FIELD (bpm)                                                                                                           \
 FIELD (osc1.sampleRate)                                                                                               \
 FIELD (osc2.sampleRate)                                                                                               \
 FIELD (lfo.sampleRate)                                                                                                \
 FIELD (envelope.sampleRate)                                                                                           \
 FIELD (filter.sampleRate)
