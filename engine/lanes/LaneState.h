#pragma once

// The state of eight voices while a run renders them side by side, one
// voice per lane: loaded from the voices at the run's start and stored back
// at its end, so each Voice stays the state of record. Its members, the load
// and the store come from one list (lanes/CarriedFields.h).
//
// Also the parts of the step that work on this state as a whole: the
// sequencers, lane by lane, and the contours.
//
// Like Lanes.h, the including file defines TESK_LANES_ISA first.

#include "lanes/CarriedFields.h"
#include "lanes/LaneOps.h"
#include "simd/Lanes.h"
#include "voice/Formulas.h"
#include "voice/Voice.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tesk::TESK_LANES_ISA
{

// One oscillator of the eight voices.
struct OscillatorLanes
{
    FloatLanes phase, integrator, dcState;

    // Oscillator::process for eight voices; `wrapped` receives the lanes that
    // wrapped.
    FloatLanes process (FloatLanes frequency, float rate, Wave wave, FloatLanes pulseWidth, IntLanes& wrapped) noexcept
    {
        return oscillatorSample<LaneOps> (phase, integrator, dcState, frequency, rate, wave, pulseWidth, wrapped);
    }
};

// The ladder's four stages of the eight voices.
using LadderLanes = FloatLanes[LadderFilter::numStages];

// A plain value per lane, for what the lanes handle one voice at a time.
template <typename T>
using PerLane = T[numLanes];

// How each kind of carried field goes from a voice into its lane and back.
namespace carry
{
inline void toLane (FloatLanes& lanes, int i, float value) noexcept
{
    lanes[i] = value;
}
inline void fromLane (const FloatLanes& lanes, int i, float& value) noexcept
{
    value = lanes[i];
}

inline void toLane (UintLanes& lanes, int i, uint32_t value) noexcept
{
    lanes[i] = value;
}
inline void fromLane (const UintLanes& lanes, int i, uint32_t& value) noexcept
{
    value = lanes[i];
}

// A flag as a lane mask: all bits set or none.
inline void toLane (IntLanes& lanes, int i, bool value) noexcept
{
    lanes[i] = value ? -1 : 0;
}
inline void fromLane (const IntLanes& lanes, int i, bool& value) noexcept
{
    value = lanes[i] != 0;
}

inline void toLane (IntLanes& lanes, int i, int32_t value) noexcept
{
    lanes[i] = value;
}
inline void fromLane (const IntLanes& lanes, int i, int32_t& value) noexcept
{
    value = lanes[i];
}

inline void toLane (IntLanes& lanes, int i, EnvelopeStage value) noexcept
{
    lanes[i] = static_cast<int32_t> (value);
}
inline void fromLane (const IntLanes& lanes, int i, EnvelopeStage& value) noexcept
{
    value = static_cast<EnvelopeStage> (lanes[i]);
}

inline void toLane (OscillatorLanes& lanes, int i, const Oscillator& osc) noexcept
{
    toLane (lanes.phase, i, osc.phase);
    toLane (lanes.integrator, i, osc.integrator);
    toLane (lanes.dcState, i, osc.dcState);
}
inline void fromLane (const OscillatorLanes& lanes, int i, Oscillator& osc) noexcept
{
    fromLane (lanes.phase, i, osc.phase);
    fromLane (lanes.integrator, i, osc.integrator);
    fromLane (lanes.dcState, i, osc.dcState);
}

inline void toLane (LadderLanes& lanes, int i, const float (&stages)[LadderFilter::numStages]) noexcept
{
    for (int n = 0; n < LadderFilter::numStages; ++n)
        toLane (lanes[n], i, stages[n]);
}
inline void fromLane (const LadderLanes& lanes, int i, float (&stages)[LadderFilter::numStages]) noexcept
{
    for (int n = 0; n < LadderFilter::numStages; ++n)
        fromLane (lanes[n], i, stages[n]);
}

template <typename T>
inline void toLane (PerLane<T>& lanes, int i, T value) noexcept
{
    lanes[i] = value;
}
template <typename T>
inline void fromLane (const PerLane<T>& lanes, int i, T& value) noexcept
{
    value = lanes[i];
}
} // namespace carry

// Calls `function` with each stage of the contour, in the order of their
// numbers, as a compile-time constant (StageConstant<stage>): the stage's
// rule then compiles to its own formulas, with no switch left at run time.
template <EnvelopeStage s>
struct StageConstant
{
    static constexpr EnvelopeStage stage = s;
};

template <typename Function, std::size_t... i>
inline void forEachContourStage (Function& function, std::index_sequence<i...>) noexcept
{
    (function (StageConstant<contourStages[i]> {}), ...);
}

template <typename Function>
inline void forEachContourStage (Function&& function) noexcept
{
    forEachContourStage (function, std::make_index_sequence<sizeof (contourStages) / sizeof (contourStages[0])> {});
}

// The eight voices' state while a run renders.
struct LaneState
{
#define TESK_LANE_MEMBER(Kind, name, field) Kind name;
    TESK_CARRIED_VOICE_FIELDS (TESK_LANE_MEMBER)
#undef TESK_LANE_MEMBER

    void load (Voice* const (&voices)[numLanes]) noexcept
    {
        for (int i = 0; i < numLanes; ++i)
        {
            const Voice& v = *voices[i];
#define TESK_LOAD_FIELD(Kind, name, field) carry::toLane (name, i, v.field);
            TESK_CARRIED_VOICE_FIELDS (TESK_LOAD_FIELD)
#undef TESK_LOAD_FIELD
        }
    }

    void store (Voice* const (&voices)[numLanes]) const noexcept
    {
        for (int i = 0; i < numLanes; ++i)
        {
            Voice& v = *voices[i];
#define TESK_STORE_FIELD(Kind, name, field) carry::fromLane (name, i, v.field);
            TESK_CARRIED_VOICE_FIELDS (TESK_STORE_FIELD)
#undef TESK_STORE_FIELD
        }
    }

    //==========================================================================
    // Sequencers. They run lane by lane, through the scalar voice's own
    // sequencerSample: few samples' worth of work, all branches.

    // Samples from now on where no gated lane's sequencer can start a step,
    // close its gate or wrap: on those, a sample changes nothing but the
    // position. Zero at the start of every run; at most mostQuietSamples.
    int32_t quietSequencerSamples = 0;
    static constexpr int32_t mostQuietSamples = 65536;

    // How many of the positions after `position` (each one more) would pass
    // without an event, given that `position` lies in step `whole` (its
    // steps truncated). The bounds keep 4 samples and a billionth of the
    // distance clear of where the quotients could round across, far more than
    // the rounding of the quotients and of the positions' sums (exact below
    // exactBelow but where a sum gains a bit).
    static int32_t quietSamplesAfter (double position, double whole, bool gateOpen, double gate,
                                      const SequencerTiming& timing) noexcept
    {
        constexpr double exactBelow = 0x1p40;
        const double stepLength = timing.stepLength;
        if (! (position >= 0.0 && position < exactBelow && stepLength > 0.0 && stepLength < exactBelow))
            return 0;
        const double stepStart = whole * stepLength;
        const double margin = 4.0 + 1.0e-9 * (stepStart + timing.passLength);
        double limit = stepStart + stepLength - margin; // the next step's start
        if (gateOpen)
            limit = lesser (limit, stepStart + gate * stepLength - margin); // the gate closing
        limit = lesser (limit, timing.passLength - 1.0 - margin);           // the wrap
        const double samples = limit - position;
        return samples >= 1.0 ? static_cast<int32_t> (lesser (samples, static_cast<double> (mostQuietSamples))) : 0;
    }

    // One sample of the sequencers of the lanes whose key is down.
    void advanceSequencers (const SynthSettings& settings, const SequencerTiming& timing) noexcept
    {
        if (quietSequencerSamples > 0)
        {
            --quietSequencerSamples;
            for (int i = 0; i < numLanes; ++i)
                if (gate[i] != 0)
                    seqPosition[i] += 1.0;
            return;
        }

        int32_t quiet = mostQuietSamples;
        for (int i = 0; i < numLanes; ++i)
        {
            if (gate[i] == 0)
                continue;

            const double position = seqPosition[i];
            EnvelopeStage stage;
            bool gateOpen;
            float target;
            carry::fromLane (envelopeStage, i, stage);
            carry::fromLane (stepGate, i, gateOpen);
            carry::fromLane (targetPitch, i, target);
            const double stepsIn =
                sequencerSample (seqPosition[i], seqStep[i], stage, gateOpen, target, baseNote[i], settings, timing);
            carry::toLane (envelopeStage, i, stage);
            carry::toLane (stepGate, i, gateOpen);
            carry::toLane (targetPitch, i, target);

            quiet =
                lesser (quiet, stepsIn < stepsCountedBelow
                                   ? quietSamplesAfter (position, static_cast<double> (static_cast<int64_t> (stepsIn)),
                                                        gateOpen, settings.seqGate, timing)
                                   : 0);
        }
        quietSequencerSamples = quiet;
    }

    //==========================================================================
    // The contour's state machine (voice/Formulas.h) for eight voices: every
    // stage's rule is run, and each lane keeps its own stage's.
    template <typename Block>
    FloatLanes advanceEnvelope (const Block& block, float sustain) noexcept
    {
        const FloatLanes before = envelopeLevel;
        const IntLanes stage = envelopeStage;
        FloatLanes level = before;
        IntLanes next = stage;
        forEachContourStage (
            [&] (auto constant)
            {
                constexpr EnvelopeStage rule = decltype (constant)::stage;
                const auto segment = contourSegment<LaneOps> (rule, before, block, sustain);
                const IntLanes inStage = isEqual (stage, static_cast<int32_t> (rule));
                level = choose (inStage, segment.level, level);
                if constexpr (stageAfter (rule) != rule)
                    next =
                        choose (inStage & segment.ends, IntLanes {} + static_cast<int32_t> (stageAfter (rule)), next);
            });

        envelopeLevel = level;
        envelopeStage = next;
        return level;
    }
};

// True when the eight voices share everything a run takes from the first
// voice alone (lanes/CarriedFields.h), compared by its bits.
inline bool voicesShareSettings (Voice* const (&voices)[numLanes]) noexcept
{
    const Voice& first = *voices[0];
    for (int i = 1; i < numLanes; ++i)
    {
        const Voice& v = *voices[i];
#define TESK_SAME_FIELD(field)                                                                                         \
 if (std::memcmp (&v.field, &first.field, sizeof (first.field)) != 0)                                                  \
  return false;
        TESK_SHARED_VOICE_FIELDS (TESK_SAME_FIELD)
#undef TESK_SAME_FIELD
        if (std::memcmp (v.cables, first.cables, sizeof (Cable) * static_cast<std::size_t> (first.numCables)) != 0)
            return false;
    }
    return true;
}

} // namespace tesk::TESK_LANES_ISA
