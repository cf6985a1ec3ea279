#include "math/ScalarMath.h"

#include "math/MathTables.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tesk::math
{

namespace
{
// The same bits seen as another type of the same size.
template <typename To, typename From>
To bitCast (From from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To to;
    std::memcpy (&to, &from, sizeof (to));
    return to;
}

uint32_t bitsOf (float x) noexcept
{
    return bitCast<uint32_t> (x);
}

uint64_t bitsOf (double x) noexcept
{
    return bitCast<uint64_t> (x);
}

float floatFromBits (uint32_t bits) noexcept
{
    return bitCast<float> (bits);
}

double doubleFromBits (uint64_t bits) noexcept
{
    return bitCast<double> (bits);
}

// The top twelve bits of |x|: sign cleared, exponent and the mantissa's
// first three bits.
uint32_t magnitudeTop (float x) noexcept
{
    return (bitsOf (x) >> 20) & 0x7ff;
}

// A constant the compiler cannot see through, so that what is computed from
// it is rounded at run time, in the caller's floating-point mode: an
// underflow there gives a subnormal, or zero where subnormals are flushed.
float atRunTime (float x) noexcept
{
    __asm__("" : "+x"(x));
    return x;
}

// The results past overflow or underflow: the factor squared, with the sign.
float beyondRange (uint32_t negative, float factor) noexcept
{
    const float y = atRunTime (factor);
    return (negative != 0 ? -y : y) * y;
}

float invalid (float x) noexcept
{
    return (x - x) / (x - x);
}

// x + y where one of them is NaN, as the x86 addition gives it: x's NaN
// when x is one, else y's, made quiet. Written out rather than left to an
// addition, whose operands a compiler may swap, which changes the result
// when both are NaN.
float sumWithNaN (float x, float y) noexcept
{
    const uint32_t xBits = bitsOf (x);
    const bool xIsNaN = (xBits & 0x7fffffffu) > 0x7f800000u;
    return floatFromBits ((xIsNaN ? xBits : bitsOf (y)) | 0x00400000u);
}

float divisionByZero (uint32_t negative) noexcept
{
    return (negative != 0 ? -1.0f : 1.0f) / atRunTime (0.0f);
}

// s = 2^(k/32) (negated when signBias carries the sign into its top bit)
// times 2^r ~= c0 r^3 + c1 r^2 + c2 r + 1. k is in the low bits of kBits.
double scaledPolynomial (double r, uint64_t kBits, const double (&c)[3], uint64_t signBias) noexcept
{
    uint64_t t = exp2Table[kBits % 32];
    t += (kBits + signBias) << (52 - exp2TableBits);
    const double s = doubleFromBits (t);
    const double z = c[0] * r + c[1];
    const double r2 = r * r;
    double y = c[2] * r + 1.0;
    y = z * r2 + y;
    return y * s;
}

// 2^(x/32) for exp's scaled argument (shift expShift, coefficients expPoly),
// or 2^x (exp2Shift, exp2Poly), x already in range, rounded to double: x = k
// + r in the shift's units, k rounded to nearest by adding the shift, which
// leaves it in the low bits of the sum.
double roundedScaled (double x, double shift, const double (&c)[3], uint64_t signBias) noexcept
{
    double kd = x + shift;
    const uint64_t kBits = bitsOf (kd);
    kd -= shift;
    return scaledPolynomial (x - kd, kBits, c, signBias);
}

// fdlibm's expm1f. tanh calls it with 2|x| in [2, 44) and -2|x| in
// (-2, -2^-54]; the function is whole here all the same.
float expm1 (float x) noexcept
{
    uint32_t hx = bitsOf (x);
    const uint32_t negative = hx & 0x80000000u;
    hx &= 0x7fffffffu;

    // Huge and non-finite arguments.
    if (hx >= 0x4195b844u) // |x| >= 27 ln2
    {
        if (hx >= 0x42b17218u) // |x| >= 88.72...
        {
            if (hx > 0x7f800000u)
                return x + x; // NaN
            if (hx == 0x7f800000u)
                return negative == 0 ? x : -1.0f;
            if (x > 8.8721679688e+01f) // 0x42b17180
                return beyondRange (0, 1.0e30f);
        }
        if (negative != 0)
            return 1.0e-30f - 1.0f;
    }

    // x = k ln2 + r, |r| <= ln2 / 2, with r = x - c carried as x and c.
    int32_t k = 0;
    float c = 0.0f;
    if (hx > 0x3eb17218u) // |x| > ln2 / 2
    {
        float hi, lo;
        if (hx < 0x3f851592u) // |x| < 1.5 ln2
        {
            if (negative == 0)
            {
                hi = x - ln2Hi;
                lo = ln2Lo;
                k = 1;
            }
            else
            {
                hi = x + ln2Hi;
                lo = -ln2Lo;
                k = -1;
            }
        }
        else
        {
            k = static_cast<int32_t> (invLn2 * x + (negative == 0 ? 0.5f : -0.5f));
            const auto t = static_cast<float> (k);
            hi = x - t * ln2Hi; // exact
            lo = t * ln2Lo;
        }
        x = hi - lo;
        c = (hi - x) - lo;
    }
    else if (hx < 0x33000000u) // |x| < 2^-25: x itself
    {
        const float huge = atRunTime (1.0e30f);
        const float t = huge + x;
        return x - (t - (huge + x));
    }

    const float hfx = 0.5f * x;
    const float hxs = x * hfx;
    const float r1 = 1.0f + hxs * (expm1Q1 + hxs * (expm1Q2 + hxs * (expm1Q3 + hxs * (expm1Q4 + hxs * expm1Q5))));
    const float t = 3.0f - r1 * hfx;
    float e = hxs * ((r1 - t) / (6.0f - x * t));
    if (k == 0)
        return x - (x * e - hxs);

    e = x * (e - c) - c;
    e -= hxs;
    if (k == -1)
        return 0.5f * (x - e) - 0.5f;
    if (k == 1)
        return x < -0.25f ? -2.0f * (e - (x + 0.5f)) : 1.0f + 2.0f * (x - e);

    // 2^k (1 + expm1(r)) - 1, the scaling done on the exponent's bits.
    const uint32_t exponentStep = static_cast<uint32_t> (k) << 23;
    if (k <= -2 || k > 56)
    {
        const float y = 1.0f - (e - x);
        return floatFromBits (bitsOf (y) + exponentStep) - 1.0f;
    }
    if (k < 23)
    {
        const float oneMinusTwoToMinusK = floatFromBits (0x3f800000u - (0x1000000u >> k));
        const float y = oneMinusTwoToMinusK - (e - x);
        return floatFromBits (bitsOf (y) + exponentStep);
    }
    const float twoToMinusK = floatFromBits (static_cast<uint32_t> (0x7f - k) << 23);
    float y = x - (e + twoToMinusK);
    y += 1.0f;
    return floatFromBits (bitsOf (y) + exponentStep);
}

// The sine and cosine polynomials on the reduced argument x, x2 = x * x;
// the cosine where n is odd, negated when negateCosine.
float sinPolynomial (double x, double x2, int n, bool negateCosine) noexcept
{
    if ((n & 1) == 0)
    {
        const double x3 = x * x2;
        const double s1 = sinPoly[1] + x2 * sinPoly[2];
        const double x7 = x3 * x2;
        const double s = x + x3 * sinPoly[0];
        return static_cast<float> (s + x7 * s1);
    }

    const double x4 = x2 * x2;
    const double c2 = cosPoly[3] + x2 * cosPoly[4];
    const double c1 = cosPoly[0] + x2 * cosPoly[1];
    const double x6 = x4 * x2;
    const double c = c1 + x4 * cosPoly[2];
    // The coefficients negated give exactly the negated sum.
    const double y = c + x6 * c2;
    return static_cast<float> (negateCosine ? -y : y);
}

// |x| mod pi/2 for |x| >= 2 from x's bits, with 4/pi to 192 bits: a
// 32 x 96 -> 128-bit product gives the exact fixed-point remainder.
// Returns the remainder in [-pi/4, pi/4] and the quadrant in n.
double reduceLarge (uint32_t xBits, int& n) noexcept
{
    const uint32_t* bits = &fourOverPiBits[(xBits >> 26) & 15];
    const uint32_t shift = (xBits >> 23) & 7;
    const uint32_t mantissa = ((xBits & 0xffffffu) | 0x800000u) << shift;

    uint64_t low = static_cast<uint32_t> (mantissa * bits[0]); // only its low 32 bits count
    const uint64_t middle = static_cast<uint64_t> (mantissa) * bits[4];
    const uint64_t high = static_cast<uint64_t> (mantissa) * bits[8];
    low = (high >> 32) | (low << 32);
    low += middle;

    const uint64_t quadrant = (low + (uint64_t (1) << 61)) >> 62;
    low -= quadrant << 62;
    n = static_cast<int> (quadrant);
    return static_cast<double> (static_cast<int64_t> (low)) * twoPiOver2To64;
}

// For pow: 0 when y is no integer, 1 when it is odd, 2 when even; iy is a
// non-zero finite float's bits.
int integerKind (uint32_t iy) noexcept
{
    const int e = static_cast<int> ((iy >> 23) & 0xff);
    if (e < 0x7f)
        return 0;
    if (e > 0x7f + 23)
        return 2;
    if (iy & ((1u << (0x7f + 23 - e)) - 1))
        return 0;
    if (iy & (1u << (0x7f + 23 - e)))
        return 1;
    return 2;
}

bool isZeroInfiniteOrNaN (uint32_t bits) noexcept
{
    return 2 * bits - 1 >= 2u * 0x7f800000u - 1;
}

bool isSignalingNaN (float x) noexcept
{
    return 2 * (bitsOf (x) ^ 0x00400000u) > 2u * 0x7fc00000u;
}

// x = 2^k z, z in the log intervals' range, for the float with bits ix (a
// subnormal already scaled, so that its exponent bits read negative); and the
// interval z lies in, the index of its c in logTable.
struct LogArgument
{
    double z;
    int32_t k;
    uint32_t interval;
};

LogArgument logArgument (uint32_t ix) noexcept
{
    const uint32_t offset = ix - logIntervalsStart;
    const uint32_t top = offset & 0xff800000u;
    return { floatFromBits (ix - top), static_cast<int32_t> (top) >> 23, (offset >> (23 - 4)) % 16 };
}

// log2 of the float with bits ix (as logArgument takes it), in double.
double log2Of (uint32_t ix) noexcept
{
    const auto [z, k, i] = logArgument (ix);
    const double invC = logTable[i].invC;
    const double log2C = logTable[i].log2C;

    // log2(x) = log1p(z / c - 1) / ln2 + log2(c) + k
    const double r = z * invC - 1.0;
    const double y0 = log2C + static_cast<double> (k);
    const double r2 = r * r;
    double y = log2Poly[0] * r + log2Poly[1];
    const double p = log2Poly[2] * r + log2Poly[3];
    const double r4 = r2 * r2;
    double q = log2Poly[4] * r + y0;
    q = p * r2 + q;
    y = y * r4 + q;
    return y;
}
} // namespace

float tanh (float x) noexcept
{
    const auto bits = static_cast<int32_t> (bitsOf (x));
    const int32_t magnitude = bits & 0x7fffffff;

    if (magnitude >= 0x7f800000) // infinite or NaN
        return bits >= 0 ? 1.0f / x + 1.0f : 1.0f / x - 1.0f;

    float z;
    if (magnitude < tanhSaturatedFromBits)
    {
        if (magnitude == 0)
            return x;
        if (magnitude < tanhTinyBelowBits)
            return x * (1.0f + x);
        if (magnitude >= tanhOneBits)
        {
            const float t = expm1 (2.0f * std::fabs (x));
            z = 1.0f - 2.0f / (t + 2.0f);
        }
        else
        {
            const float t = expm1 (-2.0f * std::fabs (x));
            z = -t / (t + 2.0f);
        }
    }
    else
    {
        z = 1.0f - 1.0e-30f;
    }
    return bits >= 0 ? z : -z;
}

float exp (float x) noexcept
{
    const uint32_t top = magnitudeTop (x);
    if (top >= magnitudeTop (expCheckedFrom))
    {
        if (bitsOf (x) == 0xff800000u) // -inf
            return 0.0f;
        if (top >= 0x7f8)
            return x + x;
        if (x > expOverflowAbove)
            return beyondRange (0, overflowFactor);
        if (x < expUnderflowBelow)
            return beyondRange (0, underflowFactor);
        if (x < expMayUnderflowBelow)
            return beyondRange (0, mayUnderflowFactor);
    }

    // x 32 / ln2 = k + r, k rounded to nearest by the shift.
    return static_cast<float> (roundedScaled (invLn2Times32 * static_cast<double> (x), expShift, expPoly, 0));
}

float exp2 (float x) noexcept
{
    const uint32_t top = magnitudeTop (x);
    if (top >= magnitudeTop (exp2CheckedFrom))
    {
        if (bitsOf (x) == 0xff800000u) // -inf
            return 0.0f;
        if (top >= 0x7f8)
            return x + x;
        if (x > 0.0f)
            return beyondRange (0, overflowFactor);
        if (x <= exp2UnderflowAtOrBelow)
            return beyondRange (0, underflowFactor);
        if (x < exp2MayUnderflowBelow)
            return beyondRange (0, mayUnderflowFactor);
    }

    // x = k / 32 + r, k rounded to nearest by the shift.
    return static_cast<float> (roundedScaled (static_cast<double> (x), exp2Shift, exp2Poly, 0));
}

float sin (float x) noexcept
{
    const auto xd = static_cast<double> (x);
    const uint32_t top = magnitudeTop (x);

    if (top < magnitudeTop (sinUnreducedBelow))
    {
        if (top < magnitudeTop (sinItselfBelow))
            return x;
        return sinPolynomial (xd, xd * xd, 0, false);
    }

    if (top < magnitudeTop (sinShortReductionBelow))
    {
        // n = x / (pi/2) rounded, from x 2^24 / (pi/2) truncated.
        const double scaled = xd * twoOverPiTimes2To24;
        const int n = (static_cast<int32_t> (scaled) + 0x800000) >> 24;
        const double r = xd - n * halfPi;
        const double sign = (n & 3) == 1 || (n & 3) == 2 ? -1.0 : 1.0;
        return sinPolynomial (r * sign, r * r, n, (n & 2) != 0);
    }

    if (top < 0x7f8)
    {
        const uint32_t bits = bitsOf (x);
        const int negative = static_cast<int> (bits >> 31);
        int n = 0;
        const double r = reduceLarge (bits, n);
        const int quadrant = (n + negative) & 3;
        const double sign = quadrant == 1 || quadrant == 2 ? -1.0 : 1.0;
        return sinPolynomial (r * sign, r * r, n, (quadrant & 2) != 0);
    }

    return invalid (x);
}

float log (float x) noexcept
{
    uint32_t ix = bitsOf (x);
    if (ix == 0x3f800000u)
        return 0.0f;

    if (ix - 0x00800000u >= 0x7f800000u - 0x00800000u)
    {
        // Below 2^-126, infinite or NaN.
        if (ix * 2 == 0)
            return divisionByZero (1);
        if (ix == 0x7f800000u)
            return x;
        if ((ix & 0x80000000u) != 0 || ix * 2 >= 0xff000000u)
            return invalid (x);
        // A subnormal, scaled to a normal with its exponent corrected.
        ix = bitsOf (x * 0x1p23f);
        ix -= 23u << 23;
    }

    // x = 2^k z, z in the intervals' range; log(x) = log1p(z / c - 1) +
    // log(c) + k ln2.
    const auto [z, k, i] = logArgument (ix);
    const double invC = logTable[i].invC;
    const double logC = logTable[i].logC;

    const double r = z * invC - 1.0;
    const double y0 = logC + static_cast<double> (k) * ln2;
    const double r2 = r * r;
    double y = logPoly[1] * r + logPoly[2];
    y = logPoly[0] * r2 + y;
    y = y * r2 + (y0 + r);
    return static_cast<float> (y);
}

float pow (float x, float y) noexcept
{
    constexpr uint64_t negativeResult = uint64_t (1) << (exp2TableBits + 11); // reaches the sign bit

    uint64_t signBias = 0;
    uint32_t ix = bitsOf (x);
    const uint32_t iy = bitsOf (y);

    if (ix - 0x00800000u >= 0x7f800000u - 0x00800000u || isZeroInfiniteOrNaN (iy))
    {
        // x below 2^-126, infinite or NaN, or y zero, infinite or NaN.
        if (isZeroInfiniteOrNaN (iy))
        {
            if (2 * iy == 0)
                return isSignalingNaN (x) ? sumWithNaN (x, y) : 1.0f;
            if (ix == 0x3f800000u)
                return isSignalingNaN (y) ? sumWithNaN (x, y) : 1.0f;
            if (2 * ix > 2u * 0x7f800000u || 2 * iy > 2u * 0x7f800000u)
                return sumWithNaN (x, y);
            if (2 * ix == 2u * 0x3f800000u)
                return 1.0f;
            if ((2 * ix < 2u * 0x3f800000u) == ((iy & 0x80000000u) == 0))
                return 0.0f; // |x| < 1 and y = inf, or |x| > 1 and y = -inf
            return y * y;
        }
        if (isZeroInfiniteOrNaN (ix))
        {
            float x2 = x * x;
            uint32_t negative = 0;
            if ((ix & 0x80000000u) != 0 && integerKind (iy) == 1)
            {
                x2 = -x2;
                negative = 1;
            }
            if (2 * ix == 0 && (iy & 0x80000000u) != 0)
                return divisionByZero (negative);
            return (iy & 0x80000000u) != 0 ? 1.0f / x2 : x2;
        }
        // x and y non-zero and finite.
        if ((ix & 0x80000000u) != 0)
        {
            const int kind = integerKind (iy);
            if (kind == 0)
                return invalid (x);
            if (kind == 1)
                signBias = negativeResult;
            ix &= 0x7fffffffu;
        }
        if (ix < 0x00800000u)
        {
            // A subnormal, scaled so that its exponent bits read negative.
            ix = bitsOf (x * 0x1p23f);
            ix &= 0x7fffffffu;
            ix -= 23u << 23;
        }
    }

    const double yLog2x = static_cast<double> (y) * log2Of (ix);
    if (((bitsOf (yLog2x) >> 47) & 0xffff) >= (bitsOf (126.0) >> 47))
    {
        // |y log2(x)| >= 126. (Between 0x1.fffffffa3aae2p+6 and the bound
        // below, the library rounds away from zero only in the directed
        // rounding modes.)
        const uint32_t negative = signBias != 0 ? 1u : 0u;
        if (yLog2x > 0x1.fffffffd1d571p+6)
            return beyondRange (negative, overflowFactor);
        if (yLog2x <= -150.0)
            return beyondRange (negative, underflowFactor);
        if (yLog2x < -149.0)
            return beyondRange (negative, mayUnderflowFactor);
    }
    return static_cast<float> (roundedScaled (yLog2x, exp2Shift, exp2Poly, signBias));
}

} // namespace tesk::math
