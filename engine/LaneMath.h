#pragma once

// tanh, exp2, exp and sin over eight lanes, giving bit for bit what the
// scalar engine gets from Debian 12's C library (glibc 2.36) for every float
// input (sin: for |x| < 120; beyond, it calls the library lane by lane).
//
// The voice's sound is defined by the library calls it makes, so a faster
// path may only replace them by code that rounds at the same places: each
// kernel here is the library's published algorithm, with its constants and
// its order of operations, where every branch becomes a lane select. Where
// tanh departs from the library's steps (a branch folded into another, a
// bound moved) the change is one the proof shows to leave every result
// unchanged; the comments say which.
// tools/prove_kernels checks them against the library on all 2^32 inputs, in
// the default floating-point mode and with flush-to-zero and
// denormals-are-zero on (as the processor runs). Kernels and library agree in
// both only because the kernels perform the library's operations on the very
// lanes that need them: a shortcut that returns a known constant or x itself
// where the library computes it would differ under flush-to-zero.
//
// - tanh: the classic fdlibm single-precision algorithm (tanh from expm1,
//   expm1 by argument reduction with ln2 split in two floats and a rational
//   approximation), all in float.
// - exp2 and exp: the table-driven algorithm of Szabolcs Nagy (2017), in
//   double: x = k/32 + r, 2^(k/32) from a 32-entry table, a degree-3
//   polynomial for 2^r. On CPUs with FMA the library runs a build of these
//   compiled with fused multiply-adds, which rounds differently on a few
//   inputs: `fused` selects that variant. It exists only where this
//   compilation has FMA; everything else is plain arithmetic (the engine
//   compiles with -ffp-contract=off, so no other operation is fused).
// - sin: ARM's optimized-routines sinf, in double: reduction by n pi/2, a sine
//   or cosine polynomial chosen by n; it too has an FMA build (`fused`).
//
// Which variant the running library uses is for the caller to find out, by
// comparing the kernels with the library on kernelProbeInputs
// (LaneKernelTable.h), which holds inputs where the two builds differ. Where
// the library runs a fused build and the code the SSE2 compilation (which
// has no fused kernels), no expf or sinf kernel matches: call the library
// there.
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

#include "Lanes.h"

#include <math.h>

#include <immintrin.h>

namespace tesk::TESK_LANES_ISA
{

namespace laneMathDetail
{
inline IntLanes broadcastInt (int32_t value) noexcept
{
    return IntLanes {} + value;
}

inline DoubleLanes broadcastDouble (double value) noexcept
{
    return DoubleLanes {} + value;
}

constexpr int32_t signBit = INT32_MIN;

constexpr float ln2Hi = 6.9313812256e-01f; // 0x3f317180: k * ln2Hi is exact
constexpr float ln2Lo = 9.0580006145e-06f; // 0x3717f7d1

// expm1's rational approximation on the reduced argument r, hfx = r / 2:
// hxs = r hfx, and the correction e of r - (r e - hxs).
struct Expm1Rational
{
    FloatLanes hxs, e;
};

inline Expm1Rational expm1Rational (FloatLanes r, FloatLanes hfx) noexcept
{
    // The scaled coefficients.
    const float q1 = -3.3333335072e-02f; // 0xbd088889
    const float q2 = 1.5873016091e-03f;  // 0x3ad00d01
    const float q3 = -7.9365076090e-05f; // 0xb8a670cd
    const float q4 = 4.0082177293e-06f;  // 0x36867e54
    const float q5 = -2.0109921195e-07f; // 0xb457edbb

    const FloatLanes hxs = r * hfx;
    const FloatLanes r1 = 1.0f + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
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
    const float invLn2 = 1.4426950216e+00f; // 0x3fb8aa3b

    // The masks come from |x| rather than from a, so that they are ready as
    // soon as x is: |a| = 2|x| exactly.
    const IntLanes negative = isBelow (magnitudeBits, 0x3f800000) & signBit;
    const FloatLanes a = floatsFromBits (bitsOf (m + m) ^ negative);
    const FloatLanes halfA = floatsFromBits (bitsOf (m) ^ negative);
    const IntLanes noReduction = isBelow (magnitudeBits, 0x3e317219); // |a| <= ln2 / 2 (0x3eb17218)
    const IntLanes unscaled = isBelow (magnitudeBits, 0x3f051592);    // |a| < 1.5 ln2 (0x3f851592): k is 0 or -1

    // k = a / ln2 rounded to nearest: adding 1.5 * 2^23 leaves k in the low
    // bits of the sum.
    const FloatLanes shifted = a * invLn2 + 0x1.8p23f;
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

#ifdef __FMA__
inline DoubleLanes fusedMultiplyAdd (DoubleLanes a, DoubleLanes b, DoubleLanes c) noexcept
{
    struct Halves
    {
        __m256d low, high;
    };
    const auto x = bitCast<Halves> (a);
    const auto y = bitCast<Halves> (b);
    const auto z = bitCast<Halves> (c);
    return bitCast<DoubleLanes> (
        Halves { _mm256_fmadd_pd (x.low, y.low, z.low), _mm256_fmadd_pd (x.high, y.high, z.high) });
}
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
    static_assert (! fused, "the fused variant needs a compilation with FMA");
    return a * b + c;
#endif
}

// 2^(i/32) for i = 0..31, rounded to double, with i << 47 subtracted from the
// bits: adding k << 47 for k = i + 32 m then puts back i in the low bits of
// the exponent's neighbourhood and adds m to the exponent in one integer add.
alignas (64) inline constexpr uint64_t exp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

// 2^(k/32) from the bits of k + 1.5 * 2^52 (k in the low bits).
inline DoubleLanes twoToKOver32 (Uint64Lanes kBits) noexcept
{
    const Uint64Lanes index = kBits & 31u;
    Uint64Lanes entry {};
#ifdef __AVX2__
    struct Halves
    {
        __m256i low, high;
    };
    const auto indices = bitCast<Halves> (index);
    const auto table = reinterpret_cast<const long long*> (exp2Table);
    entry = bitCast<Uint64Lanes> (
        Halves { _mm256_i64gather_epi64 (table, indices.low, 8), _mm256_i64gather_epi64 (table, indices.high, 8) });
#else
    for (int lane = 0; lane < numLanes; ++lane)
        entry[lane] = exp2Table[index[lane]];
#endif
    return bitCast<DoubleLanes> (entry + (kBits << 47));
}

// The polynomial for 2^r (the same coefficients serve exp, scaled) and the
// final scale by s = 2^(k/32), rounded once to float.
template <bool fused>
inline FloatLanes scaledPolynomial (DoubleLanes r, DoubleLanes s, double c0, double c1, double c2) noexcept
{
    const DoubleLanes z = multiplyAdd<fused> (broadcastDouble (c0), r, broadcastDouble (c1));
    const DoubleLanes r2 = r * r;
    DoubleLanes y = multiplyAdd<fused> (broadcastDouble (c2), r, broadcastDouble (1.0));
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
    float tiny = 0x1.4p-75f;
    float zero = 0x1p-95f;
    float huge = 0x1p97f;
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
    const IntLanes viaExpm1 = isAtLeast (magnitudeBits, 0x24000000) & isBelow (magnitudeBits, 0x41b00000);
    const FloatLanes t = expm1ForTanh (magnitude, magnitudeBits);
    const IntLanes atLeastOne = isAtLeast (magnitudeBits, 0x3f800000);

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
    const FloatLanes outside = choose (isNaN (x), x + x, choose (isBelow (magnitudeBits, 0x24000000), tiny, one));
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
    const IntLanes inRange = (magnitudeBits - 0x3f800000) & ~(magnitudeBits - 0x24000000);
    if (__builtin_expect (! allLanes (inRange), 0))
        return tanhLanes (x);

    const IntLanes minusOne = isAtLeast (magnitudeBits, 0x3e317219); // k <= -1 from here
    const IntLanes minusTwo = isAtLeast (magnitudeBits, 0x3f051592); // k <= -2
    const IntLanes minusThree = isAtLeast (magnitudeBits, 0x3f5dce9f); // k = -3
    const IntLanes k = (minusOne + minusTwo) + minusThree; // each mask is -1

    const FloatLanes a = floatsFromBits (bitsOf (floatsFromBits (magnitudeBits) + floatsFromBits (magnitudeBits)) | signBit);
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
    const FloatLanes scaled = bitCast<FloatLanes> (bitCast<UintLanes> (0.5f - (halfE - hfx))
                                                   + (bitCast<UintLanes> (k + 1) << 23));
    const FloatLanes t = choose (minusTwo, scaled - 1.0f, choose (minusOne, timesHalfMinusOne, noScale));
    return floatsFromBits (bitsOf (t) ^ (bits & signBit) ^ signBit) / (t + 2.0f);
}

template <bool fused>
inline FloatLanes exp2Lanes (FloatLanes x) noexcept
{
    using namespace laneMathDetail;

    // Adding 1.5 * 2^47 rounds x to a multiple of 1/32 and leaves 32 x in the
    // low bits of the sum.
    const DoubleLanes shift = broadcastDouble (0x1.8p52 / 32);
    const DoubleLanes xd = widen (x);
    DoubleLanes kd = xd + shift;
    const Uint64Lanes kBits = bitCast<Uint64Lanes> (kd);
    kd -= shift;
    const DoubleLanes r = xd - kd;
    FloatLanes result = scaledPolynomial<fused> (r, twoToKOver32 (kBits), 0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3,
                                                 0x1.62e42ff0c52d6p-1);

    if (anyLane (isAtLeast (bitsOf (x) & INT32_MAX, 0x43000000))) // |x| >= 128 or NaN
        result = outsideRange (x, result, isAtLeast (x, 128.0f), isAtMost (x, -150.0f), isBelow (x, -149.0f));
    return result;
}

template <bool fused>
inline FloatLanes expLanes (FloatLanes x) noexcept
{
    using namespace laneMathDetail;

    // z = 32 x / ln2 = k + r, with k rounded by adding 1.5 * 2^52. The FMA
    // build fuses the product into both the sum and the difference: the
    // difference then keeps the product's low bits, which changes expf's
    // result on two inputs (kernelProbeInputs has them).
    const double n = 32.0;
    const DoubleLanes invLn2N = broadcastDouble (0x1.71547652b82fep+0 * n);
    const DoubleLanes shift = broadcastDouble (0x1.8p52);
    const DoubleLanes xd = widen (x);
    const DoubleLanes z = invLn2N * xd;
    DoubleLanes kd = fused ? multiplyAdd<fused> (invLn2N, xd, shift) : z + shift;
    const Uint64Lanes kBits = bitCast<Uint64Lanes> (kd);
    kd -= shift;
    const DoubleLanes r = fused ? multiplyAdd<fused> (invLn2N, xd, -kd) : z - kd;
    FloatLanes result = scaledPolynomial<fused> (r, twoToKOver32 (kBits), 0x1.c6af84b912394p-5 / (n * n * n),
                                                 0x1.ebfce50fac4f3p-3 / (n * n), 0x1.62e42ff0c52d6p-1 / n);

    if (anyLane (isAtLeast (bitsOf (x) & INT32_MAX, 0x42b00000))) // |x| >= 88 or NaN
        result = outsideRange (x, result, isAbove (x, 0x1.62e42ep6f), isBelow (x, -0x1.9fe368p6f),
                               isBelow (x, -0x1.9d1d9ep6f));
    return result;
}

namespace laneMathDetail
{
// sin's two polynomials in double on the reduced argument x (x2 = x * x):
// x + s1 x^3 + s2 x^5 + s3 x^7 and c0 + c1 x^2 + ... + c4 x^8, in the
// library's order of operations.
template <bool fused>
inline DoubleLanes sinPolynomial (DoubleLanes x, DoubleLanes x2) noexcept
{
    const DoubleLanes x3 = x * x2;
    const DoubleLanes s1 =
        multiplyAdd<fused> (x2, broadcastDouble (-0x1.994eb3774cf24p-13), broadcastDouble (0x1.1107605230bc4p-7));
    const DoubleLanes x7 = x3 * x2;
    const DoubleLanes s = multiplyAdd<fused> (x3, broadcastDouble (-0x1.555545995a603p-3), x);
    return multiplyAdd<fused> (x7, s1, s);
}

template <bool fused>
inline DoubleLanes cosPolynomial (DoubleLanes x2) noexcept
{
    const DoubleLanes x4 = x2 * x2;
    const DoubleLanes c2 =
        multiplyAdd<fused> (x2, broadcastDouble (0x1.99343027bf8c3p-16), broadcastDouble (-0x1.6c087e89a359dp-10));
    const DoubleLanes c1 = multiplyAdd<fused> (x2, broadcastDouble (-0x1.ffffffd0c621cp-2), broadcastDouble (1.0));
    const DoubleLanes x6 = x4 * x2;
    const DoubleLanes c = multiplyAdd<fused> (x4, broadcastDouble (0x1.55553e1068f19p-5), c1);
    return multiplyAdd<fused> (x6, c2, c);
}

inline float librarySin (float x) noexcept
{
    return ::sinf (x);
}
} // namespace laneMathDetail

// glibc's sinf (the ARM optimized-routines algorithm: in double, reduction
// by n pi/2, then the sine or the cosine polynomial) for |x| < 120, which
// covers the drift's 2 pi phase. Lanes beyond, infinite or NaN call the C
// library, lane by lane.
template <bool fused>
inline FloatLanes sinLanes (FloatLanes x) noexcept
{
    using namespace laneMathDetail;

    const IntLanes magnitudeBits = bitsOf (x) & INT32_MAX;
    const DoubleLanes xd = widen (x);

    // n = x / (pi/2) rounded, from x 2^24 / (pi/2) truncated and shifted
    // down; below |x| = 0.75 n is 0, as the library's direct branch has it.
    const DoubleLanes scaled = xd * 0x1.45f306dc9c883p+23;
    // The sum wraps (unsigned) in the lanes beyond the range, whose result
    // comes from the library: signed overflow would be undefined.
    const UintLanes roundedUp = bitCast<UintLanes> (truncateToInts (scaled)) + 0x800000u;
    const IntLanes n = bitCast<IntLanes> (roundedUp) >> 24;
    const Int64Lanes wideN = widen (n);
    const DoubleLanes nd = toDoubles (n);
    const DoubleLanes halfPi = broadcastDouble (0x1.921fb54442d18p+0);
    const DoubleLanes reduced = fused ? multiplyAdd<fused> (-nd, halfPi, xd) : xd - nd * halfPi;

    // sin(r + n pi/2): sin(r), cos(r), -sin(r), -cos(r) by n mod 4.
    const DoubleLanes x2 = reduced * reduced;
    const Uint64Lanes flipSine = bitCast<Uint64Lanes> ((wideN + 1) & 2) << 62;
    const DoubleLanes sine =
        sinPolynomial<fused> (bitCast<DoubleLanes> (bitCast<Uint64Lanes> (reduced) ^ flipSine), x2);
    const Uint64Lanes flipCosine = bitCast<Uint64Lanes> (wideN & 2) << 62;
    const DoubleLanes cosine = bitCast<DoubleLanes> (bitCast<Uint64Lanes> (cosPolynomial<fused> (x2)) ^ flipCosine);
    const Int64Lanes odd = -(wideN & 1);
    const DoubleLanes y =
        bitCast<DoubleLanes> ((odd & bitCast<Int64Lanes> (cosine)) | (~odd & bitCast<Int64Lanes> (sine)));

    FloatLanes result = narrow (y);
    result = choose (isBelow (magnitudeBits, 0x39800000), x, result); // |x| < 2^-12: x itself
    const IntLanes beyond = isAtLeast (magnitudeBits, 0x42f00000);    // |x| >= 120, infinite or NaN
    if (anyLane (beyond))
        result = choose (beyond, perLane<librarySin> (x), result);
    return result;
}

} // namespace tesk::TESK_LANES_ISA
