#pragma once

// What the voice's formulas (voice/Formulas.h) compute with in the lanes:
// eight voices side by side, a comparison giving a mask per lane, a select
// taking each lane's own side, and the engine's vector kernels. The scalar
// voice's counterpart is ScalarOps in voice/Formulas.h; lane by lane, each
// function here gives what that one gives.
//
// Like Lanes.h, the including file defines TESK_LANES_ISA first.

#include "math/LaneMath.h"
#include "simd/Lanes.h"

#include <cstdint>

namespace tesk::TESK_LANES_ISA
{

struct LaneOps
{
    using Value = FloatLanes;
    using Mask = IntLanes;

    static FloatLanes splat (float value) noexcept { return broadcast (value); }

    static FloatLanes choose (IntLanes mask, FloatLanes ifTrue, FloatLanes ifFalse) noexcept
    {
        return TESK_LANES_ISA::choose (mask, ifTrue, ifFalse);
    }
    static FloatLanes choose (IntLanes mask, float ifTrue, FloatLanes ifFalse) noexcept
    {
        return TESK_LANES_ISA::choose (mask, broadcast (ifTrue), ifFalse);
    }
    static FloatLanes choose (IntLanes mask, FloatLanes ifTrue, float ifFalse) noexcept
    {
        return TESK_LANES_ISA::choose (mask, ifTrue, broadcast (ifFalse));
    }

    template <typename Other>
    static IntLanes isBelow (FloatLanes a, Other b) noexcept
    {
        return TESK_LANES_ISA::isBelow (a, b);
    }
    template <typename Other>
    static IntLanes isAbove (FloatLanes a, Other b) noexcept
    {
        return TESK_LANES_ISA::isAbove (a, b);
    }
    template <typename Other>
    static IntLanes isAtLeast (FloatLanes a, Other b) noexcept
    {
        return TESK_LANES_ISA::isAtLeast (a, b);
    }
    template <typename Other>
    static IntLanes isEqual (FloatLanes a, Other b) noexcept
    {
        return TESK_LANES_ISA::isEqual (a, b);
    }

    static IntLanes either (IntLanes a, IntLanes b) noexcept { return a | b; }
    static bool any (IntLanes mask) noexcept { return anyLane (mask); }
    static IntLanes never() noexcept { return IntLanes {}; }
    static FloatLanes abs (FloatLanes x) noexcept { return bitCast<FloatLanes> (bitCast<UintLanes> (x) & 0x7fffffffu); }

    // What ScalarOps::clamp leaves: the processor's max and min where the
    // bounds do not cross (see limit), the selects where they do.
    static FloatLanes clamp (FloatLanes x, float low, float high) noexcept
    {
        if (low <= high)
            return limit (x, low, high);
        return TESK_LANES_ISA::choose (TESK_LANES_ISA::isAbove (x, high), broadcast (high),
                                       TESK_LANES_ISA::choose (TESK_LANES_ISA::isBelow (x, low), broadcast (low), x));
    }

    // x mod 1 as std::fmod computes it: exact, with the sign of x, and NaN for
    // an infinite x. Below 2^23 in magnitude the integer part is found by
    // truncation to int; above it every float is a whole number.
    static FloatLanes fractionOf (FloatLanes x) noexcept
    {
        const FloatLanes magnitude = abs (x);
        const FloatLanes truncated = __builtin_convertvector(__builtin_convertvector(x, IntLanes), FloatLanes);
        const FloatLanes whole = TESK_LANES_ISA::choose (TESK_LANES_ISA::isBelow (magnitude, 8388608.0f), truncated, x);
        const FloatLanes r = x - whole;
        const UintLanes sign = bitCast<UintLanes> (x) & 0x80000000u;
        return TESK_LANES_ISA::choose (TESK_LANES_ISA::isEqual (r, 0.0f), bitCast<FloatLanes> (sign), r);
    }

    static FloatLanes bipolar (UintLanes bits) noexcept
    {
        const IntLanes centred = bitCast<IntLanes> (bits & 0xFFFFu) - 32768;
        return __builtin_convertvector(centred, FloatLanes) / 32768.0f;
    }

    static FloatLanes tanh (FloatLanes x) noexcept { return tanhLanes (x); }
    // The filter's stages stay below 1 in magnitude, where this kernel's
    // chain is the shorter; it gives tanh's results for any value.
    static FloatLanes stageTanh (FloatLanes x) noexcept { return tanhBelowOneLanes (x); }
    static FloatLanes exp (FloatLanes x) noexcept { return expLanes (x); }
    static FloatLanes exp2 (FloatLanes x) noexcept { return exp2Lanes (x); }
    static FloatLanes sin (FloatLanes x) noexcept { return sinLanes (x); }
};

} // namespace tesk::TESK_LANES_ISA
