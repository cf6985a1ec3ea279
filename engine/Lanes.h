#pragma once

// Eight voices side by side: the lane types of the engine's fast path.
//
// A lane holds one voice. The types are GCC vector extensions, so arithmetic
// on them reads like scalar code, is done lane by lane with exactly the
// rounding of the scalar operation, and compiles to whatever the target has:
// one AVX register per eight floats, or two SSE registers.
//
// The fast path is compiled twice, once per instruction set, from the same
// source. Every translation unit that includes this header first defines
// TESK_LANES_ISA to the namespace of its instruction set (avx2 or sse2), so
// the two compilations never share an inline function: the linker could
// otherwise keep the AVX copy for the SSE path.

#ifndef TESK_LANES_ISA
# error "Define TESK_LANES_ISA (the instruction set's namespace) before including Lanes.h"
#endif

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace tesk::TESK_LANES_ISA
{

inline constexpr int numLanes = 8;

using FloatLanes = float __attribute__ ((vector_size (32)));
using IntLanes = int32_t __attribute__ ((vector_size (32)));
using UintLanes = uint32_t __attribute__ ((vector_size (32)));
using DoubleLanes = double __attribute__ ((vector_size (64)));
using Int64Lanes = int64_t __attribute__ ((vector_size (64)));
using Uint64Lanes = uint64_t __attribute__ ((vector_size (64)));

// The same bits seen as another type of the same size.
template <typename To, typename From>
inline To bitCast (const From& from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To to;
    std::memcpy (&to, &from, sizeof (To));
    return to;
}

inline FloatLanes broadcast (float value) noexcept
{
    return FloatLanes {} + value;
}

// Lane by lane: `mask` holds -1 where `ifTrue` is taken and 0 where `ifFalse` is.
inline FloatLanes select (IntLanes mask, FloatLanes ifTrue, FloatLanes ifFalse) noexcept
{
    return mask ? ifTrue : ifFalse;
}

inline IntLanes select (IntLanes mask, IntLanes ifTrue, IntLanes ifFalse) noexcept
{
    return mask ? ifTrue : ifFalse;
}

// One bit per lane, from the lanes' sign bits.
inline int laneBits (IntLanes mask) noexcept
{
#ifdef __AVX__
    return _mm256_movemask_ps (bitCast<__m256> (mask));
#else
    struct Halves
    {
        __m128 low, high;
    };
    const auto halves = bitCast<Halves> (mask);
    return _mm_movemask_ps (halves.low) | (_mm_movemask_ps (halves.high) << 4);
#endif
}

inline bool anyLane (IntLanes mask) noexcept
{
    return laneBits (mask) != 0;
}

inline bool allLanes (IntLanes mask) noexcept
{
    return laneBits (mask) == 0xff;
}

// Calls a scalar function lane by lane: what the fast path does where a
// vector kernel cannot be shown to give the C library's results.
template <float (*function) (float)>
inline FloatLanes perLane (FloatLanes x) noexcept
{
    float lanes[numLanes];
    std::memcpy (lanes, &x, sizeof (lanes));
    for (float& lane : lanes)
        lane = function (lane);
    FloatLanes result;
    std::memcpy (&result, lanes, sizeof (result));
    return result;
}

} // namespace tesk::TESK_LANES_ISA
