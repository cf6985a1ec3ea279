#pragma once

// tanh, exp2, exp and sin over eight lanes: the engine's own math
// (ScalarMath.h) for the lane paths, giving bit for bit what the scalar
// functions give, which is what glibc 2.36's plain (non-FMA) build gives, for
// every float input.
//
// Each kernel is the published algorithm of its scalar function, with its
// constants (MathTables.h) and its order of operations, where every branch
// becomes a lane select. Where tanh departs from the algorithm's steps (a
// branch folded into another, a bound moved) the change is one the proof
// shows to leave every result unchanged; the comments say which.
// tools/prove_kernels checks them, with the scalar functions, against glibc
// on all 2^32 inputs, in the default floating-point mode and with
// flush-to-zero and denormals-are-zero on (as the processor runs). Kernels
// and library agree in both only because the kernels perform the library's
// operations on the very lanes that need them: a shortcut that returns a
// known constant or x itself where the library computes it would differ
// under flush-to-zero.
//
// - tanh: the classic fdlibm single-precision algorithm (tanh from expm1,
//   expm1 by argument reduction with ln2 split in two floats and a rational
//   approximation), all in float.
// - exp2 and exp: the table-driven algorithm of Szabolcs Nagy (2017), in
//   double: x = k/32 + r, 2^(k/32) from a 32-entry table, a degree-3
//   polynomial for 2^r. Where the compilation has FMA, exp2's polynomial is
//   evaluated with fused multiply-adds: the proof shows that this changes no
//   result of exp2. It would change exp's on two inputs, so exp stays plain.
//   Everything else is plain arithmetic (the engine compiles with
//   -ffp-contract=off, so no other operation is fused).
// - sin: ARM's optimized-routines sinf, in double: reduction by n pi/2, a sine
//   or cosine polynomial chosen by n. Lanes of 120 and beyond (the drift never
//   goes there) take the scalar function, lane by lane.
//
// Speed: tanh is a chain of about forty dependent steps with two divisions,
// which sets the latency of the filter's five tanh calls per sample; every
// step that could be moved off that chain (proven harmless) has been, and
// tanhBelowOneLanes, for the filter stages' arguments, drops the steps that
// only arguments of 1 and above need. With
// flush-to-zero and denormals-are-zero off, arguments below about 2^-20 and
// lanes that are infinite or NaN make subnormal intermediates, which some
// CPUs handle slowly; the processor runs with both on.
//
// Like Lanes.h, the including file defines TESK_LANES_ISA first.

#include "math/MathTables.h"
#include "math/ScalarMath.h"
#include "simd/Lanes.h"

#include <immintrin.h>

namespace tesk::TESK_LANES_ISA
{

namespace laneMathDetail
{
// The kernels' constants in every lane, as a sum with zeros: that turns -0
// into +0, which no constant is, and an initializer (as broadcast() has)
// would compile the SSE2 kernels differently.
inline DoubleLanes broadcastDouble (double value) noexcept
{
    return DoubleLanes {} + value;
}

constexpr int32_t signBit = INT32_MIN;

using math::ln2Hi;
using math::ln2Lo;

// Where tanh's expm1 takes k = 0, -1, -2 and -3 for a = -2|x|, |x| < 1: from
// these magnitudes of x on (as bits), found by testing every input.
constexpr int32_t kMinusOneFromBits = 0x3e317219; // |a| > ln2 / 2 (0x3eb17218)
constexpr int32_t kMinusTwoFromBits = 0x3f051592; // |a| >= 1.5 ln2 (0x3f851592)
constexpr int32_t kMinusThreeFromBits = 0x3f5dce9f;

// expm1's rational approximation on the reduced argument r, hfx = r / 2:
// hxs = r hfx, and the correction e of r - (r e - hxs).
struct Expm1Rational
{
    FloatLanes hxs, e;
};

inline Expm1Rational expm1Rational (FloatLanes r, FloatLanes hfx) noexcept
{
    using namespace math;
    const FloatLanes hxs = r * hfx;
    const FloatLanes r1 = 1.0f + hxs * (expm1Q1 + hxs * (expm1Q2 + hxs * (expm1Q3 + hxs * (expm1Q4 + hxs * expm1Q5))));
    const FloatLanes t = 3.0f - r1 * hfx;
    return { hxs, hxs * ((r1 - t) / (6.0f - r * t)) };
}

// expm1(a) as fdlibm computes it in float, for the arguments tanh passes:
// a = -2|x| for 2^-55 <= |x| < 1 and a = 2|x| for 1 <= |x| < 22, that is a
// in [-2, -2^-54] or [2, 44]. m is |x|. Where it departs from the library's
// steps, the proof of tanh shows that no tanh result changes:
// - The library returns a itself for |a| < 2^-25; the polynomial gives a
//   there too.
// - The library takes k = 0 for |a| <= ln2/2 and k = -1 for negative a
//   down to -1.5 ln2, and otherwise truncates a / ln2 +- 0.5 (in float).
//   Here k is a / ln2 rounded to nearest, which is quicker: the two differ
//   at most where a / ln2 is within a rounding of a half-integer, and no
//   tanh result changes. With k = 0 and k = -1 the general reduction gives
//   the library's r = a, c = 0 and hi = a + ln2Hi, lo = -ln2Lo.
// - For 23 <= k <= 56 the library adds 2^-k and 1 in another order than for
//   smaller k; tanh(x) rounds to the same float either way, so one formula
//   serves every k >= 1. For k > 56 the library's final - 1 changes nothing.
inline FloatLanes expm1ForTanh (FloatLanes m, IntLanes magnitudeBits) noexcept
{
    // The masks come from |x| rather than from a, so that they are ready as
    // soon as x is: |a| = 2|x| exactly.
    const IntLanes negative = isBelow (magnitudeBits, math::tanhOneBits) & signBit;
    const FloatLanes a = floatsFromBits (bitsOf (m + m) ^ negative);
    const FloatLanes halfA = floatsFromBits (bitsOf (m) ^ negative);
    const IntLanes noReduction = isBelow (magnitudeBits, kMinusOneFromBits); // |a| <= ln2 / 2
    const IntLanes unscaled = isBelow (magnitudeBits, kMinusTwoFromBits);    // |a| < 1.5 ln2: k is 0 or -1

    // k = a / ln2 rounded to nearest: adding 1.5 * 2^23 leaves k in the low
    // bits of the sum.
    const FloatLanes shifted = a * math::invLn2 + 0x1.8p23f;
    const FloatLanes kf = shifted - 0x1.8p23f;
    const IntLanes k = bitsOf (shifted) - bitsOf (broadcast (0x1.8p23f));
    const FloatLanes hi = a - kf * ln2Hi;
    const FloatLanes lo = kf * ln2Lo;
    const FloatLanes r = hi - lo;
    const FloatLanes c = (hi - r) - lo;

    // r / 2, computed beside r rather than after it: halving every term
    // halves every rounding, and nothing here comes near the subnormals.
    const FloatLanes hfx = (halfA - kf * (0.5f * ln2Hi)) - kf * (0.5f * ln2Lo);

    // Scale 1 - 2^-k + expm1(r) by 2^k for k >= 1; for k <= -2 scale
    // 1 + expm1(r) and subtract 1.
    const IntLanes positiveK = isAbove (k, 0);
    const FloatLanes twoToMinusK = bitCast<FloatLanes> ((0x7fu - bitCast<UintLanes> (k)) << 23);
    const FloatLanes one = broadcast (1.0f);
    const FloatLanes lead = choose (positiveK, one - twoToMinusK, one);

    const auto [hxs, correction] = expm1Rational (r, hfx);
    const FloatLanes resultNoScale = r - (r * correction - hxs);
    FloatLanes e = r * (correction - c) - c;
    e -= hxs;
    const FloatLanes resultMinusOne = 0.5f * (r - e) - 0.5f;
    const FloatLanes scaled = floatsFromBits (
        bitCast<IntLanes> (bitCast<UintLanes> (bitsOf (lead - (e - r))) + (bitCast<UintLanes> (k) << 23)));
    const FloatLanes result = scaled - choose (positiveK, FloatLanes {}, one);

    return choose (unscaled, choose (noReduction, resultNoScale, resultMinusOne), result);
}

// k * c for k = 0, -1, -2, -3: the products the reduction computes, rounded
// once as there. The table is indexed by k's low three bits.
inline FloatLanes productWithK (IntLanes k, float c) noexcept
{
#ifdef __AVX2__
    const __m256 products = _mm256_setr_ps (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -3.0f * c, -2.0f * c, -1.0f * c);
    return bitCast<FloatLanes> (_mm256_permutevar8x32_ps (products, bitCast<__m256i> (k)));
#else
    return __builtin_convertvector(k, FloatLanes) * c;
#endif
}

// Whether exp2's polynomial is evaluated with fused multiply-adds: where
// the compilation has FMA, as the proof shows that no result changes.
#ifdef __FMA__
constexpr bool exp2Fuses = true;

inline DoubleLanes fusedMultiplyAdd (DoubleLanes a, DoubleLanes b, DoubleLanes c) noexcept
{
    using Half = decltype (a.low);
    const auto fma = [] (Half x, Half y, Half z)
    { return bitCast<Half> (_mm256_fmadd_pd (bitCast<__m256d> (x), bitCast<__m256d> (y), bitCast<__m256d> (z))); };
    return { fma (a.low, b.low, c.low), fma (a.high, b.high, c.high) };
}
#else
constexpr bool exp2Fuses = false;
#endif

template <bool fused>
inline DoubleLanes multiplyAdd (DoubleLanes a, DoubleLanes b, DoubleLanes c) noexcept
{
#ifdef __FMA__
    if constexpr (fused)
        return fusedMultiplyAdd (a, b, c);
    else
        return a * b + c;
#else
    static_assert (! fused, "fusing needs a compilation with FMA");
    return a * b + c;
#endif
}

// 2^(k/32) from the bits of k + 1.5 * 2^52 (k in the low bits).
inline DoubleLanes twoToKOver32 (Uint64Lanes kBits) noexcept
{
    const Uint64Lanes index = kBits & 31u;
    Uint64Lanes entry {};
#ifdef __AVX2__
    using Half = decltype (index.low);
    const auto table = reinterpret_cast<const long long*> (math::exp2Table);
    const auto gather = [table] (Half indices)
    { return bitCast<Half> (_mm256_i64gather_epi64 (table, bitCast<__m256i> (indices), 8)); };
    entry = { gather (index.low), gather (index.high) };
#else
    for (int lane = 0; lane < numLanes; ++lane)
        entry[lane] = math::exp2Table[index[lane]];
#endif
    return bitCast<DoubleLanes> (entry + (kBits << 47));
}

// The polynomial for 2^r (the same coefficients serve exp, scaled) and the
// final scale by s = 2^(k/32), rounded once to float.
template <bool fused>
inline FloatLanes scaledPolynomial (DoubleLanes r, DoubleLanes s, const double (&c)[3]) noexcept
{
    const DoubleLanes z = multiplyAdd<fused> (broadcastDouble (c[0]), r, broadcastDouble (c[1]));
    const DoubleLanes r2 = r * r;
    DoubleLanes y = multiplyAdd<fused> (broadcastDouble (c[2]), r, broadcastDouble (1.0));
    y = multiplyAdd<fused> (z, r2, y);
    y = y * s;
    return narrow (y);
}

// The results for |x| beyond the polynomial's domain, in the lanes the masks
// pick. Underflow and overflow are computed as the library computes them,
// not written as constants, so that they flush to zero exactly when the
// library's do.
inline FloatLanes outsideRange (FloatLanes x, FloatLanes result, IntLanes overflows, IntLanes underflows,
                                IntLanes mayUnderflow) noexcept
{
    float tiny = math::mayUnderflowFactor;
    float zero = math::underflowFactor;
    float huge = math::overflowFactor;
    __asm__("" : "+x"(tiny), "+x"(zero), "+x"(huge)); // keeps the compiler from folding the products
    result = choose (mayUnderflow, broadcast (tiny) * tiny, result);
    result = choose (underflows, broadcast (zero) * zero, result);
    result = choose (overflows, broadcast (huge) * huge, result);
    return choose (isNaN (x), x + x, result);
}

} // namespace laneMathDetail

inline FloatLanes tanhLanes (FloatLanes x) noexcept
{
    using namespace laneMathDetail;

    const IntLanes bits = bitsOf (x);
    const IntLanes sign = bits & signBit;
    const IntLanes magnitudeBits = bits & INT32_MAX;
    const FloatLanes magnitude = floatsFromBits (magnitudeBits);

    // 2^-55 <= |x| < 22 goes through expm1. The other lanes go through it
    // too, on their own value: their intermediates may be infinite, NaN or
    // subnormal, but their result comes from `outside`, and keeping them
    // apart would lengthen the chain of dependent steps.
    const IntLanes viaExpm1 =
        isAtLeast (magnitudeBits, math::tanhTinyBelowBits) & isBelow (magnitudeBits, math::tanhSaturatedFromBits);
    const FloatLanes t = expm1ForTanh (magnitude, magnitudeBits);
    const IntLanes atLeastOne = isAtLeast (magnitudeBits, math::tanhOneBits);

    // 1 - 2 / (t + 2) for |x| >= 1, -t / (t + 2) (as 0 - t / (t + 2): t is
    // never 0) below; one division. x's sign goes into the constant and the
    // dividend, off the dependency chain.
    const FloatLanes signedOne = floatsFromBits (bitsOf (broadcast (1.0f)) | sign);
    const FloatLanes z = floatsFromBits ((atLeastOne & bitsOf (signedOne)) | sign)
                         - choose (atLeastOne, signedOne + signedOne, floatsFromBits (bitsOf (t) ^ sign)) / (t + 2.0f);

    if (__builtin_expect (allLanes (viaExpm1), 1))
        return z;

    // |x| < 2^-55: x (1 + x); |x| >= 22: +-(1 - 1e-30), that is +-1; NaN:
    // x + x, the NaN made quiet.
    const FloatLanes tiny = x * (1.0f + x);
    const FloatLanes one = floatsFromBits (bitsOf (broadcast (1.0f - 1.0e-30f)) | sign);
    const FloatLanes outside =
        choose (isNaN (x), x + x, choose (isBelow (magnitudeBits, math::tanhTinyBelowBits), tiny, one));
    return choose (viaExpm1, z, outside);
}

// tanh for the arguments the filter's stages keep below 1 in magnitude:
// tanhLanes' results (the library's, on every input) by a shorter chain.
// For 2^-55 <= |x| < 1, expm1's argument a = -2|x| lies in (-2, 0], where
// tanhLanes' k takes four values that |x| alone decides: here k comes from
// comparing |x| with the bounds where it changes (found by testing every
// input), and its products with ln2's parts from a table, so the reduction
// no longer waits for a / ln2. tanh is then -t / (t + 2) with x's sign, which
// leaves no select after the division. When some lane lies outside that
// range the call goes to tanhLanes.
inline FloatLanes tanhBelowOneLanes (FloatLanes x) noexcept
{
    using namespace laneMathDetail;

    const IntLanes bits = bitsOf (x);
    const IntLanes magnitudeBits = bits & INT32_MAX;
    // Negative exactly where |x| < 1 and not |x| < 2^-55 (NaN is neither).
    const IntLanes inRange = (magnitudeBits - math::tanhOneBits) & ~(magnitudeBits - math::tanhTinyBelowBits);
    if (__builtin_expect (! allLanes (inRange), 0))
        return tanhLanes (x);

    const IntLanes minusOne = isAtLeast (magnitudeBits, kMinusOneFromBits);     // k <= -1
    const IntLanes minusTwo = isAtLeast (magnitudeBits, kMinusTwoFromBits);     // k <= -2
    const IntLanes minusThree = isAtLeast (magnitudeBits, kMinusThreeFromBits); // k = -3
    const IntLanes k = (minusOne + minusTwo) + minusThree;                      // each mask is -1

    const FloatLanes a =
        floatsFromBits (bitsOf (floatsFromBits (magnitudeBits) + floatsFromBits (magnitudeBits)) | signBit);
    const FloatLanes halfA = floatsFromBits (magnitudeBits | signBit);
    const FloatLanes hi = a - productWithK (k, ln2Hi);
    const FloatLanes lo = productWithK (k, ln2Lo);
    const FloatLanes r = hi - lo;
    const FloatLanes c = (hi - r) - lo;
    const FloatLanes hfx = (halfA - productWithK (k, 0.5f * ln2Hi)) - productWithK (k, 0.5f * ln2Lo);

    // expm1ForTanh's last steps with every term after the rational
    // approximation halved (exactly: hfx = r / 2 and nothing comes near the subnormals),
    // which saves the multiplication by 0.5 at their end; 2^k scales half
    // of 1 + expm1(r) by one power more.
    const auto [hxs, correction] = expm1Rational (r, hfx);
    const FloatLanes noScale = r - (r * correction - hxs);
    const FloatLanes halfE = (hfx * (correction - c) - 0.5f * c) - 0.5f * hxs;
    const FloatLanes timesHalfMinusOne = (hfx - halfE) - 0.5f;
    const FloatLanes scaled =
        bitCast<FloatLanes> (bitCast<UintLanes> (0.5f - (halfE - hfx)) + (bitCast<UintLanes> (k + 1) << 23));
    const FloatLanes t = choose (minusTwo, scaled - 1.0f, choose (minusOne, timesHalfMinusOne, noScale));
    return floatsFromBits (bitsOf (t) ^ (bits & signBit) ^ signBit) / (t + 2.0f);
}

inline FloatLanes exp2Lanes (FloatLanes x) noexcept
{
    using namespace laneMathDetail;

    // Adding 1.5 * 2^47 rounds x to a multiple of 1/32 and leaves 32 x in the
    // low bits of the sum.
    const DoubleLanes shift = broadcastDouble (math::exp2Shift);
    const DoubleLanes xd = widen (x);
    DoubleLanes kd = xd + shift;
    const Uint64Lanes kBits = bitCast<Uint64Lanes> (kd);
    kd -= shift;
    const DoubleLanes r = xd - kd;
    FloatLanes result = scaledPolynomial<exp2Fuses> (r, twoToKOver32 (kBits), math::exp2Poly);

    if (anyLane (isAtLeast (bitsOf (x) & INT32_MAX, math::exp2CheckedFromBits))) // or NaN
        result = outsideRange (x, result, isAtLeast (x, math::exp2CheckedFrom),
                               isAtMost (x, math::exp2UnderflowAtOrBelow), isBelow (x, math::exp2MayUnderflowBelow));
    return result;
}

inline FloatLanes expLanes (FloatLanes x) noexcept
{
    using namespace laneMathDetail;

    // z = 32 x / ln2 = k + r, with k rounded by adding 1.5 * 2^52.
    const DoubleLanes shift = broadcastDouble (math::expShift);
    const DoubleLanes z = broadcastDouble (math::invLn2Times32) * widen (x);
    DoubleLanes kd = z + shift;
    const Uint64Lanes kBits = bitCast<Uint64Lanes> (kd);
    kd -= shift;
    FloatLanes result = scaledPolynomial<false> (z - kd, twoToKOver32 (kBits), math::expPoly);

    if (anyLane (isAtLeast (bitsOf (x) & INT32_MAX, math::expCheckedFromBits))) // or NaN
        result = outsideRange (x, result, isAbove (x, math::expOverflowAbove), isBelow (x, math::expUnderflowBelow),
                               isBelow (x, math::expMayUnderflowBelow));
    return result;
}

namespace laneMathDetail
{
// sin's two polynomials in double on the reduced argument x (x2 = x * x):
// x + s1 x^3 + s2 x^5 + s3 x^7 and c0 + c1 x^2 + ... + c4 x^8, in the
// algorithm's order of operations.
inline DoubleLanes sinPolynomial (DoubleLanes x, DoubleLanes x2) noexcept
{
    using math::sinPoly;
    const DoubleLanes x3 = x * x2;
    const DoubleLanes s1 = x2 * broadcastDouble (sinPoly[2]) + broadcastDouble (sinPoly[1]);
    const DoubleLanes x7 = x3 * x2;
    const DoubleLanes s = x3 * broadcastDouble (sinPoly[0]) + x;
    return x7 * s1 + s;
}

inline DoubleLanes cosPolynomial (DoubleLanes x2) noexcept
{
    using math::cosPoly;
    const DoubleLanes x4 = x2 * x2;
    const DoubleLanes c2 = x2 * broadcastDouble (cosPoly[4]) + broadcastDouble (cosPoly[3]);
    const DoubleLanes c1 = x2 * broadcastDouble (cosPoly[1]) + broadcastDouble (cosPoly[0]);
    const DoubleLanes x6 = x4 * x2;
    const DoubleLanes c = x4 * broadcastDouble (cosPoly[2]) + c1;
    return x6 * c2 + c;
}
} // namespace laneMathDetail

// sin (the ARM optimized-routines algorithm: in double, reduction by n pi/2,
// then the sine or the cosine polynomial) for |x| < 120, which covers the
// drift's 2 pi phase. Lanes beyond, infinite or NaN take the scalar function,
// with its long reduction, lane by lane.
inline FloatLanes sinLanes (FloatLanes x) noexcept
{
    using namespace laneMathDetail;

    const IntLanes magnitudeBits = bitsOf (x) & INT32_MAX;
    const DoubleLanes xd = widen (x);

    // n = x / (pi/2) rounded, from x 2^24 / (pi/2) truncated and shifted
    // down; below |x| = 0.75 n is 0, as the library's direct branch has it.
    const DoubleLanes scaled = xd * math::twoOverPiTimes2To24;
    // The sum wraps (unsigned) in the lanes beyond the range, whose result
    // comes from the scalar function: signed overflow would be undefined.
    const UintLanes roundedUp = bitCast<UintLanes> (truncateToInts (scaled)) + 0x800000u;
    const IntLanes n = bitCast<IntLanes> (roundedUp) >> 24;
    const Int64Lanes wideN = widen (n);
    const DoubleLanes nd = toDoubles (n);
    const DoubleLanes reduced = xd - nd * broadcastDouble (math::halfPi);

    // sin(r + n pi/2): sin(r), cos(r), -sin(r), -cos(r) by n mod 4.
    const DoubleLanes x2 = reduced * reduced;
    const Uint64Lanes flipSine = bitCast<Uint64Lanes> ((wideN + 1) & 2) << 62;
    const DoubleLanes sine = sinPolynomial (bitCast<DoubleLanes> (bitCast<Uint64Lanes> (reduced) ^ flipSine), x2);
    const Uint64Lanes flipCosine = bitCast<Uint64Lanes> (wideN & 2) << 62;
    const DoubleLanes cosine = bitCast<DoubleLanes> (bitCast<Uint64Lanes> (cosPolynomial (x2)) ^ flipCosine);
    const Int64Lanes odd = -(wideN & 1);
    const DoubleLanes y =
        bitCast<DoubleLanes> ((odd & bitCast<Int64Lanes> (cosine)) | (~odd & bitCast<Int64Lanes> (sine)));

    FloatLanes result = narrow (y);
    result = choose (isBelow (magnitudeBits, math::sinItselfBelowBits), x, result);
    const IntLanes beyond = isAtLeast (magnitudeBits, math::sinShortReductionBelowBits); // or infinite or NaN
    if (anyLane (beyond))
        result = choose (beyond, perLane<math::sin> (x), result);
    return result;
}

} // namespace tesk::TESK_LANES_ISA
