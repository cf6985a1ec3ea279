#pragma once

// The engine's lane types: eight values side by side, on which the math
// kernels (math/LaneMath.h) and the fast path (engine/lanes) compute; on the
// fast path a lane holds one voice. The types are GCC vector extensions, so arithmetic
// on them reads like scalar code, is done lane by lane with exactly the
// rounding of the scalar operation, and compiles to whatever the target has:
// one AVX register per eight floats, or two SSE registers.
//
// The code on lanes is compiled once per instruction set (SSE2, AVX2,
// AVX-512; simd/LanePaths.h) from the same source. Every translation unit that includes this header
// first defines TESK_LANES_ISA to the namespace of its instruction set
// (sse2, avx2 or avx512), so the compilations never share an inline
// function: the linker could otherwise keep the AVX copy for the SSE path.
// Nor do they call the standard library's inline functions and templates,
// whose out-of-line copies (in a build without optimisation) are shared:
// lesser() below stands for std::min, builtins for <cmath>. A test checks
// the AVX objects for such copies.

#ifndef TESK_LANES_ISA
# error "Define TESK_LANES_ISA (the instruction set's namespace) before including Lanes.h"
#endif

#include "simd/LanePaths.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tesk::TESK_LANES_ISA
{

// One voice per lane (simd/LanePaths.h).
inline constexpr int numLanes = numVoices;

using FloatLanes = float __attribute__ ((vector_size (numLanes * sizeof (float))));
using IntLanes = int32_t __attribute__ ((vector_size (numLanes * sizeof (int32_t))));
using UintLanes = uint32_t __attribute__ ((vector_size (numLanes * sizeof (uint32_t))));

// The conversions, masks and halves below take eight 32-bit lanes to fill one
// AVX register (two SSE registers).
static_assert (sizeof (FloatLanes) == 32);

// The same bits seen as another type of the same size.
template <typename To, typename From>
inline To bitCast (const From& from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To to;
    std::memcpy (&to, &from, sizeof (To));
    return to;
}

// A lane type as two halves of half the width, each a register of the
// instruction set, with the arithmetic done half by half: lane by lane it is
// the same. The 64-bit lanes where AVX2 is on, the SSE2 compilation's
// comparisons and selects, and the intrinsics of a 256-bit register pair
// all see their lanes this way.
template <typename Half>
struct Halves
{
    Half low, high;

    friend Halves operator+ (Halves a, Halves b) noexcept { return { a.low + b.low, a.high + b.high }; }
    friend Halves operator- (Halves a, Halves b) noexcept { return { a.low - b.low, a.high - b.high }; }
    friend Halves operator* (Halves a, Halves b) noexcept { return { a.low * b.low, a.high * b.high }; }
    friend Halves operator& (Halves a, Halves b) noexcept { return { a.low & b.low, a.high & b.high }; }
    friend Halves operator| (Halves a, Halves b) noexcept { return { a.low | b.low, a.high | b.high }; }
    friend Halves operator^ (Halves a, Halves b) noexcept { return { a.low ^ b.low, a.high ^ b.high }; }
    template <typename Scalar>
    friend Halves operator+ (Halves a, Scalar b) noexcept
    {
        return { a.low + b, a.high + b };
    }
    template <typename Scalar>
    friend Halves operator* (Halves a, Scalar b) noexcept
    {
        return { a.low * b, a.high * b };
    }
    template <typename Scalar>
    friend Halves operator& (Halves a, Scalar b) noexcept
    {
        return { a.low & b, a.high & b };
    }
    template <typename Scalar>
    friend Halves operator<< (Halves a, Scalar b) noexcept
    {
        return { a.low << b, a.high << b };
    }
    friend Halves operator- (Halves a) noexcept { return { -a.low, -a.high }; }
    friend Halves operator~(Halves a) noexcept { return { ~a.low, ~a.high }; }
    Halves& operator+= (Halves b) noexcept { return *this = *this + b; }
    Halves& operator-= (Halves b) noexcept { return *this = *this - b; }
};

// The halves of any lane type of the same size.
template <typename Half, typename Lanes>
inline Halves<Half> halvesOf (Lanes x) noexcept
{
    return bitCast<Halves<Half>> (x);
}

#ifndef __AVX2__
using DoubleLanes = double __attribute__ ((vector_size (numLanes * sizeof (double))));
using Int64Lanes = int64_t __attribute__ ((vector_size (numLanes * sizeof (int64_t))));
using Uint64Lanes = uint64_t __attribute__ ((vector_size (numLanes * sizeof (uint64_t))));

inline DoubleLanes widen (FloatLanes x) noexcept
{
    return __builtin_convertvector(x, DoubleLanes);
}

inline DoubleLanes toDoubles (IntLanes x) noexcept
{
    return __builtin_convertvector(x, DoubleLanes);
}

inline Int64Lanes widen (IntLanes x) noexcept
{
    return __builtin_convertvector(x, Int64Lanes);
}

inline FloatLanes narrow (DoubleLanes x) noexcept
{
    return __builtin_convertvector(x, FloatLanes);
}

inline IntLanes truncateToInts (DoubleLanes x) noexcept
{
    return __builtin_convertvector(x, IntLanes);
}
#else
// Eight 64-bit lanes as two 256-bit halves. Where AVX-512 is on, GCC would
// compile a 64-byte vector into one 512-bit register, and 512-bit arithmetic
// makes these processors lower their clock and close a port to vector work;
// the halves keep every instruction 256 bits wide. With AVX2 alone they let
// each conversion be one instruction per half (GCC assembles its own through
// memory).
using DoubleLanes = Halves<double __attribute__ ((vector_size (32)))>;
using Int64Lanes = Halves<int64_t __attribute__ ((vector_size (32)))>;
using Uint64Lanes = Halves<uint64_t __attribute__ ((vector_size (32)))>;

// Conversions between eight 32-bit lanes and the two halves, one
// instruction per half.
inline DoubleLanes widen (FloatLanes x) noexcept
{
    const __m256 v = bitCast<__m256> (x);
    return { bitCast<decltype (DoubleLanes::low)> (_mm256_cvtps_pd (_mm256_castps256_ps128 (v))),
             bitCast<decltype (DoubleLanes::high)> (_mm256_cvtps_pd (_mm256_extractf128_ps (v, 1))) };
}

inline DoubleLanes toDoubles (IntLanes x) noexcept
{
    const __m256i v = bitCast<__m256i> (x);
    return { bitCast<decltype (DoubleLanes::low)> (_mm256_cvtepi32_pd (_mm256_castsi256_si128 (v))),
             bitCast<decltype (DoubleLanes::high)> (_mm256_cvtepi32_pd (_mm256_extracti128_si256 (v, 1))) };
}

inline Int64Lanes widen (IntLanes x) noexcept
{
    const __m256i v = bitCast<__m256i> (x);
    return { bitCast<decltype (Int64Lanes::low)> (_mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (v))),
             bitCast<decltype (Int64Lanes::high)> (_mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (v, 1))) };
}

inline FloatLanes narrow (DoubleLanes x) noexcept
{
    const __m128 low = _mm256_cvtpd_ps (bitCast<__m256d> (x.low));
    const __m128 high = _mm256_cvtpd_ps (bitCast<__m256d> (x.high));
    return bitCast<FloatLanes> (_mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1));
}

// Truncated toward zero, as a conversion to int.
inline IntLanes truncateToInts (DoubleLanes x) noexcept
{
    const __m128i low = _mm256_cvttpd_epi32 (bitCast<__m256d> (x.low));
    const __m128i high = _mm256_cvttpd_epi32 (bitCast<__m256d> (x.high));
    return bitCast<IntLanes> (_mm256_inserti128_si256 (_mm256_castsi128_si256 (low), high, 1));
}
#endif

// The value in every lane, as it is: by an initializer, not by a sum with
// zeros, which would turn -0 into +0.
inline FloatLanes broadcast (float value) noexcept
{
    return FloatLanes { value, value, value, value, value, value, value, value };
}

// The lesser of two values as std::min gives it (a where neither is less),
// defined here so that no instruction set's compilation of the lanes makes an
// out-of-line copy of a standard template that another might share.
template <typename T>
inline T lesser (T a, T b) noexcept
{
    return b < a ? b : a;
}

inline FloatLanes floatsFromBits (IntLanes bits) noexcept
{
    return bitCast<FloatLanes> (bits);
}

inline IntLanes bitsOf (FloatLanes x) noexcept
{
    return bitCast<IntLanes> (x);
}

// Comparisons and selects. With AVX each is one instruction on eight lanes.
// Without it GCC splits arithmetic on the eight-lane types into SSE halves
// but compiles comparisons and ?: lane by lane into scalar code (four times
// slower overall), so here they go through the halves by hand.
#ifdef __AVX__
template <typename Lanes, typename Compare>
inline IntLanes compare (Lanes a, Lanes b, Compare lanesCompare) noexcept
{
    return lanesCompare (a, b);
}

inline FloatLanes choose (IntLanes mask, FloatLanes ifTrue, FloatLanes ifFalse) noexcept
{
    return mask ? ifTrue : ifFalse;
}

inline IntLanes choose (IntLanes mask, IntLanes ifTrue, IntLanes ifFalse) noexcept
{
    return mask ? ifTrue : ifFalse;
}

#else
using FloatHalf = float __attribute__ ((vector_size (16)));
using IntHalf = int32_t __attribute__ ((vector_size (16)));

// The halves of the same element type: SSE registers.
template <typename Lanes>
using HalfOf = std::conditional_t<std::is_same_v<Lanes, FloatLanes>, FloatHalf, IntHalf>;

template <typename Lanes, typename Compare>
inline IntLanes compare (Lanes a, Lanes b, Compare halvesCompare) noexcept
{
    // Signed integer halves: unsigned lanes would compare otherwise than with AVX.
    static_assert (std::is_same_v<Lanes, FloatLanes> || std::is_same_v<Lanes, IntLanes>);
    const auto x = halvesOf<HalfOf<Lanes>> (a);
    const auto y = halvesOf<HalfOf<Lanes>> (b);
    return bitCast<IntLanes> (Halves<IntHalf> { halvesCompare (x.low, y.low), halvesCompare (x.high, y.high) });
}

inline IntLanes choose (IntLanes mask, IntLanes ifTrue, IntLanes ifFalse) noexcept
{
    return (mask & ifTrue) | (~mask & ifFalse);
}

inline FloatLanes choose (IntLanes mask, FloatLanes ifTrue, FloatLanes ifFalse) noexcept
{
    return floatsFromBits (choose (mask, bitsOf (ifTrue), bitsOf (ifFalse)));
}

#endif

template <typename Lanes, typename Scalar>
inline IntLanes isBelow (Lanes a, Scalar b) noexcept
{
    return compare (a, Lanes {} + b, [] (auto x, auto y) { return x < y; });
}

template <typename Lanes, typename Scalar>
inline IntLanes isAtMost (Lanes a, Scalar b) noexcept
{
    return compare (a, Lanes {} + b, [] (auto x, auto y) { return x <= y; });
}

template <typename Lanes, typename Scalar>
inline IntLanes isAbove (Lanes a, Scalar b) noexcept
{
    return compare (a, Lanes {} + b, [] (auto x, auto y) { return x > y; });
}

template <typename Lanes, typename Scalar>
inline IntLanes isAtLeast (Lanes a, Scalar b) noexcept
{
    return compare (a, Lanes {} + b, [] (auto x, auto y) { return x >= y; });
}

template <typename Lanes, typename Scalar>
inline IntLanes isEqual (Lanes a, Scalar b) noexcept
{
    return compare (a, Lanes {} + b, [] (auto x, auto y) { return x == y; });
}

inline IntLanes isNaN (FloatLanes x) noexcept
{
    return compare (x, x, [] (auto a, auto b) { return a != b; });
}

// What `if (x > high) x = high; else if (x < low) x = low;` leaves, for
// low <= high: two instructions where selects would take four. The
// processor's max and min return their second operand when either is NaN
// and when both are zeros, so x's NaN and signed zero pass through as in
// the scalar code.
inline FloatLanes limit (FloatLanes x, float low, float high) noexcept
{
#ifdef __AVX__
    const __m256 raised = _mm256_max_ps (bitCast<__m256> (broadcast (low)), bitCast<__m256> (x));
    return bitCast<FloatLanes> (_mm256_min_ps (bitCast<__m256> (broadcast (high)), raised));
#else
    const auto halves = halvesOf<FloatHalf> (x);
    const __m128 lowest = _mm_set1_ps (low);
    const __m128 highest = _mm_set1_ps (high);
    return bitCast<FloatLanes> (Halves<FloatHalf> { _mm_min_ps (highest, _mm_max_ps (lowest, halves.low)),
                                                    _mm_min_ps (highest, _mm_max_ps (lowest, halves.high)) });
#endif
}

// One bit per lane, from the lanes' sign bits.
inline int laneBits (IntLanes mask) noexcept
{
#ifdef __AVX__
    return _mm256_movemask_ps (bitCast<__m256> (mask));
#else
    const auto halves = halvesOf<FloatHalf> (mask);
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

// Calls a scalar function lane by lane: for the rare lanes a vector kernel
// leaves to its scalar twin (sin's long reduction).
template <float (*function) (float) noexcept>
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
