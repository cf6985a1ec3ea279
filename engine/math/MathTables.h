#pragma once

// The constants of the engine's own math, shared by the scalar functions
// (ScalarMath.cpp) and the lane kernels (LaneMath.h). Each is a constant of
// the published algorithm its function follows; together they make the
// functions give the bits of glibc 2.36's plain (non-FMA) build, which
// tools/prove_kernels checks on every input.
//
// Data only: code compiled for AVX2 and code that runs without it may share
// these, as they may not share an inline function.

#include <cstdint>

namespace tesk::math
{

// --- tanh (fdlibm, in float) ---------------------------------------------
// ln2 split in two: k * ln2Hi is exact for the k expm1 uses.
inline constexpr float ln2Hi = 6.9313812256e-01f;  // 0x3f317180
inline constexpr float ln2Lo = 9.0580006145e-06f;  // 0x3717f7d1
inline constexpr float invLn2 = 1.4426950216e+00f; // 0x3fb8aa3b
// expm1's scaled rational approximation.
inline constexpr float expm1Q1 = -3.3333335072e-02f; // 0xbd088889
inline constexpr float expm1Q2 = 1.5873016091e-03f;  // 0x3ad00d01
inline constexpr float expm1Q3 = -7.9365076090e-05f; // 0xb8a670cd
inline constexpr float expm1Q4 = 4.0082177293e-06f;  // 0x36867e54
inline constexpr float expm1Q5 = -2.0109921195e-07f; // 0xb457edbb

// --- exp2, exp and pow's last step (Szabolcs Nagy, 2017, in double) --------
inline constexpr int exp2TableBits = 5;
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
// 2^r ~= 1 + c2 r + c1 r^2 + c0 r^3 for |r| <= 1/64.
inline constexpr double exp2Poly[3] = { 0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1 };
// Adding it rounds to a multiple of 1/32 and leaves 32 x in the low bits.
inline constexpr double exp2Shift = 0x1.8p52 / 32;
// exp: z = x 32 / ln2, rounded by adding 1.5 * 2^52; the polynomial scaled
// for r in units of 1/32.
inline constexpr double invLn2Times32 = 0x1.71547652b82fep+0 * 32;
inline constexpr double expShift = 0x1.8p52;
inline constexpr double expPoly[3] = { exp2Poly[0] / (32.0 * 32.0 * 32.0), exp2Poly[1] / (32.0 * 32.0),
                                       exp2Poly[2] / 32.0 };

// --- log, and pow's log2 (Szabolcs Nagy, 2017, in double) ------------------
// x = 2^k z with z in [0x3f330000, twice that) as bits, split into 16
// intervals; invC is near 1 / the interval's centre c, logC = log(c) and
// log2C = log2(c).
struct LogEntry
{
    double invC, logC, log2C;
};
inline constexpr uint32_t logIntervalsStart = 0x3f330000;
inline constexpr LogEntry logTable[16] = {
    { 0x1.661ec79f8f3bep+0, -0x1.57bf7808caadep-2, -0x1.efec65b963019p-2 },
    { 0x1.571ed4aaf883dp+0, -0x1.2bef0a7c06ddbp-2, -0x1.b0b6832d4fca4p-2 },
    { 0x1.49539f0f010bp+0, -0x1.01eae7f513a67p-2, -0x1.7418b0a1fb77bp-2 },
    { 0x1.3c995b0b80385p+0, -0x1.b31d8a68224e9p-3, -0x1.39de91a6dcf7bp-2 },
    { 0x1.30d190c8864a5p+0, -0x1.6574f0ac07758p-3, -0x1.01d9bf3f2b631p-2 },
    { 0x1.25e227b0b8eap+0, -0x1.1aa2bc79c81p-3, -0x1.97c1d1b3b7afp-3 },
    { 0x1.1bb4a4a1a343fp+0, -0x1.a4e76ce8c0e5ep-4, -0x1.2f9e393af3c9fp-3 },
    { 0x1.12358f08ae5bap+0, -0x1.1973c5a611cccp-4, -0x1.960cbbf788d5cp-4 },
    { 0x1.0953f419900a7p+0, -0x1.252f438e10c1ep-5, -0x1.a6f9db6475fcep-5 },
    { 0x1p+0, 0x0p+0, 0x0p+0 },
    { 0x1.e608cfd9a47acp-1, 0x1.aa5aa5df25984p-5, 0x1.338ca9f24f53dp-4 },
    { 0x1.ca4b31f026aap-1, 0x1.c5e53aa362eb4p-4, 0x1.476a9543891bap-3 },
    { 0x1.b2036576afce6p-1, 0x1.526e57720db08p-3, 0x1.e840b4ac4e4d2p-3 },
    { 0x1.9c2d163a1aa2dp-1, 0x1.bc2860d22477p-3, 0x1.40645f0c6651cp-2 },
    { 0x1.886e6037841edp-1, 0x1.1058bc8a07ee1p-2, 0x1.88e9c2c1b9ff8p-2 },
    { 0x1.767dcf5534862p-1, 0x1.4043057b6ee09p-2, 0x1.ce0a44eb17bccp-2 },
};
inline constexpr double ln2 = 0x1.62e42fefa39efp-1;
// log1p(r) ~= r + a2 r^2 + a1 r^3 + a0 r^4.
inline constexpr double logPoly[3] = { -0x1.00ea348b88334p-2, 0x1.5575b0be00b6ap-2, -0x1.ffffef20a4123p-2 };
// log1p(r) / ln2 ~= a4 r + a3 r^2 + a2 r^3 + a1 r^4 + a0 r^5.
inline constexpr double log2Poly[5] = { 0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2,
                                        -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp0 };

// --- sin (ARM's optimized routines, in double) ------------------------------
inline constexpr double twoOverPiTimes2To24 = 0x1.45f306dc9c883p+23;
inline constexpr double halfPi = 0x1.921fb54442d18p+0;
// cos(r) ~= c0 + c1 r^2 + ... + c4 r^8 and sin(r) ~= r + s1 r^3 + s2 r^5 + s3 r^7.
inline constexpr double cosPoly[5] = { 0x1p0, -0x1.ffffffd0c621cp-2, 0x1.55553e1068f19p-5, -0x1.6c087e89a359dp-10,
                                       0x1.99343027bf8c3p-16 };
inline constexpr double sinPoly[3] = { -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13 };
// 2 pi / 2^64: the scale of the large reduction's fixed-point result.
inline constexpr double twoPiOver2To64 = 0x1.921fb54442d18p-62;
// 4 / pi in 192 bits, eight new bits per entry, so that any three entries
// four apart hold the 96 bits a reduction needs, without unaligned reads.
inline constexpr uint32_t fourOverPiBits[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041,
};

// --- Where each function leaves its main path -------------------------------
// The scalar functions and the lane kernels test the same bounds, the one on
// a value or the top twelve bits of its magnitude, the other on lanes of
// values or whole bits. The two agree because every bound tested on its top
// bits has no other bit set (the check below).

// tanh: below 2^-55 in magnitude x (1 + x); from 22 on +-1; in between from
// expm1, with 1 - 2 / (t + 2) from 1 on. As |x|'s bits.
inline constexpr int32_t tanhTinyBelowBits = 0x24000000;     // 2^-55
inline constexpr int32_t tanhOneBits = 0x3f800000;           // 1
inline constexpr int32_t tanhSaturatedFromBits = 0x41b00000; // 22

// exp: from |x| = 88 (and for NaN) the results beyond the range are checked:
// overflow above log(2^128), zero below log(2^-150), a result that may
// round to the smallest subnormal below log(2^-149).
inline constexpr float expCheckedFrom = 88.0f;
inline constexpr int32_t expCheckedFromBits = __builtin_bit_cast(int32_t, expCheckedFrom);
inline constexpr float expOverflowAbove = 0x1.62e42ep6f;
inline constexpr float expUnderflowBelow = -0x1.9fe368p6f;
inline constexpr float expMayUnderflowBelow = -0x1.9d1d9ep6f;

// exp2: likewise from |x| = 128: overflow from 128, zero at -150 and below,
// the smallest subnormal below -149.
inline constexpr float exp2CheckedFrom = 128.0f;
inline constexpr int32_t exp2CheckedFromBits = __builtin_bit_cast(int32_t, exp2CheckedFrom);
inline constexpr float exp2UnderflowAtOrBelow = -150.0f;
inline constexpr float exp2MayUnderflowBelow = -149.0f;

// sin: x itself below 2^-12 in magnitude; no reduction below 0.75 (as the
// magnitude's top twelve bits compare, pi/4 reads as 0.75); the reduction by
// n pi/2 in double below 120; the long reduction beyond.
inline constexpr float sinItselfBelow = 0x1p-12f;
inline constexpr int32_t sinItselfBelowBits = __builtin_bit_cast(int32_t, sinItselfBelow);
inline constexpr float sinUnreducedBelow = 0x1.921fb6p-1f;
inline constexpr float sinShortReductionBelow = 120.0f;
inline constexpr int32_t sinShortReductionBelowBits = __builtin_bit_cast(int32_t, sinShortReductionBelow);

constexpr bool onlyTopBitsSet (int32_t bits) noexcept
{
    return (bits & 0xfffff) == 0;
}
static_assert (onlyTopBitsSet (expCheckedFromBits) && onlyTopBitsSet (exp2CheckedFromBits)
               && onlyTopBitsSet (sinItselfBelowBits) && onlyTopBitsSet (sinShortReductionBelowBits));

// --- Results beyond the ranges ----------------------------------------------
// Squared at run time, never folded: they overflow, underflow to zero, or
// round to the smallest subnormal (zero when subnormals are flushed).
inline constexpr float overflowFactor = 0x1p97f;
inline constexpr float underflowFactor = 0x1p-95f;
inline constexpr float mayUnderflowFactor = 0x1.4p-75f;

} // namespace tesk::math
