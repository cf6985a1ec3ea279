// The engine's math, scalar functions and lane kernels of every compilation,
// on a few million inputs: random bit patterns, random values in each
// function's working range, and the edge classes (signed zeros, subnormals,
// every branch boundary of each algorithm and its neighbours, huge values,
// infinities, NaNs with several payloads), in both floating-point modes the
// engine runs in. tools/prove_kernels does the same on all 2^32 inputs.
//
// Two checks of each: where the C library is glibc 2.36 (run in its plain
// builds, see EngineTestMain.cpp), against the library, input by input; and
// everywhere, the Windows build under Wine included, against digests of
// glibc's results recorded here, so that every platform computes the same.

#include "GlibcOracle.h"
#include "math/MathKernels.h"
#include "math/ScalarMath.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tesk::fromBits;
using tesk::toBits;

using tesk::LanePath;
using testsupport::CaseName;
using testsupport::inf;
using testsupport::nan;

// Inputs on which the algorithms change branch, each compared with its
// neighbours on both sides.
constexpr float boundaries[] = {
    0x1p-126f,      // smallest normal
    0x1p-55f,       // tanh: below, tanh(x) = x (1 + x)
    0x1p-26f,       // tanh: below, expm1(-2|x|) = -2|x|
    0x1.62e430p-3f, // tanh: 2|x| = ln2 / 2, where expm1 starts reducing
    0x1.0a2b24p-1f, // tanh: 2|x| = 1.5 ln2, where expm1's k = -1 ends
    0x1.bb9d3ep-1f, // tanh: where the reduction's k goes from -2 to -3
    1.0f,           // tanh: expm1 of +2|x| instead of -2|x|; log: 0
    0x1.f310e4p+2f, // tanh: k = 23, expm1's second way of scaling
    0x1.394d72p+4f, // tanh: k = 57, its third
    22.0f,          // tanh: +-1 from here
    0x1p-6f,        // exp2: half a table step
    88.0f,          // expf: the special-case range starts
    0x1.62e42ep6f,  // expf: last finite result
    -0x1.9d1d9ep6f, // expf: towards the smallest subnormal
    -0x1.9fe368p6f, // expf: zero beyond
    128.0f,         // exp2f: overflow
    -149.0f,        // exp2f: towards the smallest subnormal
    -150.0f,        // exp2f: zero from here
    0x1p127f,
    0x1p-12f,       // sin: below, sin(x) = x
    0.75f,          // sin: reduction by n pi/2 from here
    0x1.921fb6p-1f, // sin: n = 1 from pi/4 on
    0x1.2d97c8p+1f, // sin: n = 2
    0x1.f6a7a2p+1f, // sin: n = 3
    0x1.5fdbbep+2f, // sin: n = 4
    120.0f,         // sin: the long reduction from here
    0x1p24f,        // sin: the long reduction's table moves every 2^4 octaves
    0x1p88f,
    0x1.66p-1f, // log: where its intervals start (0x3f330000)
    0x1.33p+0f, // log: the table's middle entry
};

// Inputs where the kernels change branch or where a slip would show: each
// function's edge classes and branch boundaries, and the inputs on which
// glibc's FMA builds of expf and sinf give other results than its plain
// build (which the kernels follow).
constexpr float edgeInputs[] = {
    0x1.04845ep+5f,
    -0x1.f8cbb2p+5f,
    0x1.ab6152p+5f,
    -0x1.46b80ep+6f,
    // Signed zeros, subnormals, tiny, huge, infinities and NaNs (the
    // library returns x + x for them, keeping payload and sign).
    0.0f,
    -0.0f,
    0x1p-140f,
    -0x1.8p-149f,
    0x1p-60f,
    -0x1p-30f,
    1.0e30f,
    -1.0e30f,
    __builtin_inff(),
    -__builtin_inff(),
    __builtin_nanf (""),
    -__builtin_nanf ("0x123"),
    // tanh's branches: 2^-55, 2^-26, 1 and 22, and each of expm1's ways of
    // scaling by 2^k.
    0x1p-55f,
    -0x1p-26f,
    0.17f,
    -0.5f,
    0.99999994f,
    1.0f,
    -3.0f,
    10.0f,
    -21.999998f,
    22.0f,
    // exp2f and expf: the edges of the table-driven range, overflow,
    // underflow to zero and to the smallest subnormal.
    0.015625f,
    -88.0f,
    88.72283f,
    88.72284f,
    -103.278f,
    -103.97209f,
    127.99999f,
    128.0f,
    -149.5f,
    -150.0f,
    // sinf: the direct branch, each quadrant, the fast and the long
    // reduction.
    0x1p-13f,
    0.74999994f,
    0.75f,
    2.3561945f,
    3.9269907f,
    5.497787f,
    6.2831855f,
    -119.99999f,
    120.0f,
    1.0e6f,
    -0x1.99999ap+40f,
    // logf: 1, the smallest normal, subnormals, negatives.
    0x1p-126f,
    0x1.fffffep-127f,
    -1.0f,
    0x1.66p-1f,
};

std::vector<float> sampledInputs()
{
    std::vector<float> inputs;
    auto add = [&] (float x)
    {
        inputs.push_back (x);
        inputs.push_back (-x);
    };

    for (const float boundary : boundaries)
        for (int32_t step = -300; step <= 300; ++step)
            add (fromBits (uint32_t (int32_t (toBits (boundary)) + step)));
    for (const float edge : edgeInputs)
        inputs.push_back (edge);
    for (uint32_t special : { 0x00000000u, 0x00000001u, 0x00400000u, 0x007fffffu, 0x7f7fffffu, 0x7f800000u, 0x7f800001u,
                              0x7fa00000u, 0x7fbfffffu, 0x7fc00000u, 0x7fc00001u, 0x7fffffffu })
        add (fromBits (special));

    // The generator's raw output is the same with every standard library,
    // so the inputs are too (the recorded digests below depend on it).
    std::mt19937 random (20261214);
    for (int i = 0; i < 1000000; ++i)
        inputs.push_back (fromBits (uint32_t (random())));
    for (int i = 0; i < 20000; ++i)
        inputs.push_back (fromBits (uint32_t (random()) & 0x807fffffu)); // subnormals
    // Where the filter, the pitch and the envelopes keep the arguments.
    for (const float range : { 2.0f, 24.0f, 160.0f })
        for (int i = 0; i < 400000; ++i)
            inputs.push_back (range * (float (int32_t (uint32_t (random()))) * 0x1p-31f));

    while (inputs.size() % 8 != 0)
        inputs.push_back (0.5f);
    return inputs;
}

const std::vector<float>& inputs()
{
    static const std::vector<float> all = sampledInputs();
    return all;
}

struct FloatingPointMode
{
    explicit FloatingPointMode (bool flushDenormals) : saved (_mm_getcsr())
    {
        if (flushDenormals)
            _mm_setcsr (saved | 0x8040u); // FTZ | DAZ, as the processor runs
        else
            _mm_setcsr (saved & ~0x8040u);
    }
    ~FloatingPointMode() { _mm_setcsr (saved); }
    unsigned int saved;
};

std::vector<float> overArray (const tesk::MathKernel& kernel, const std::vector<float>& in)
{
    std::vector<float> out (in.size());
    kernel.overArray (in.data(), out.data(), in.size());
    return out;
}

struct KernelCase
{
    std::string name;
    LanePath compilation; // the compilation this path renders with
    std::string function;
    bool flushDenormals;
};

void PrintTo (const KernelCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<KernelCase> kernelCases()
{
    std::vector<KernelCase> cases;
    for (const auto compilation : tesk::lanePaths)
        for (const char* function : { "tanh", "exp2", "exp", "sin", "log" })
            for (const bool flushDenormals : { false, true })
                if (compilation == LanePath::scalar || std::string (function) != "log") // log has no lanes
                    cases.push_back ({ std::string (tesk::lanePathName (compilation)) + "_" + function
                                           + (flushDenormals ? "_FlushToZero" : "_DefaultMode"),
                                       compilation, std::string (function) + "f", flushDenormals });
    return cases;
}

// The oracle's mismatches of one kernel, the first few reported.
int mismatchesWithLibrary (const tesk::MathKernel& kernel, const std::vector<float>& in, const char* compilation)
{
    const auto out = overArray (kernel, in);
    int mismatches = 0;
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        const float expected = kernel.library (in[i]);
        if (toBits (out[i]) == toBits (expected))
            continue;
        if (++mismatches <= 5)
            ADD_FAILURE() << compilation << ' ' << kernel.name << " (" << std::hexfloat << in[i] << "): library "
                          << expected << " (0x" << std::hex << toBits (expected) << "), kernel " << std::hexfloat
                          << out[i] << " (0x" << std::hex << toBits (out[i]) << ")";
    }
    return mismatches;
}

class MathKernelAgainstLibrary : public ::testing::TestWithParam<KernelCase>
{
};

TEST_P (MathKernelAgainstLibrary, GivesTheOraclesBitsOnSampledInputs)
{
    const auto& c = GetParam();
    if (! oracle::libraryIsTheOracle())
        GTEST_SKIP() << "the kernels follow glibc 2.36; this C library is another";
    if (! tesk::isLanePathAvailable (c.compilation))
        GTEST_SKIP() << "this CPU cannot run the compilation";
    ASSERT_TRUE (oracle::runsPlainBuilds()) << "glibc must run its plain builds (EngineTestMain.cpp)";

    const FloatingPointMode mode (c.flushDenormals);
    const auto list = tesk::mathKernels (c.compilation);
    int kernels = 0;
    for (int k = 0; k < list.count; ++k)
    {
        if (! tesk::isKernelOf (list.kernels[k], c.function.c_str()))
            continue;
        ++kernels;
        EXPECT_EQ (mismatchesWithLibrary (list.kernels[k], inputs(), list.compilation), 0)
            << list.compilation << ' ' << list.kernels[k].name << " on " << inputs().size() << " inputs";
    }
    EXPECT_GT (kernels, 0);
}

INSTANTIATE_TEST_SUITE_P (Kernels, MathKernelAgainstLibrary, ::testing::ValuesIn (kernelCases()), CaseName());

//==============================================================================
// glibc's results on the inputs above, recorded on Linux with glibc 2.36's
// plain builds as FNV-1a digests of the result bits in input order, so that
// the kernels are held to glibc where it is not the C library: under Wine
// they must give the same digests. Where glibc 2.36 is the library, it is
// checked against them too, which keeps the record honest; a mismatch there
// prints the digest to record.
struct RecordedDigest
{
    const char* function;
    bool flushDenormals;
    uint64_t digest;
};

constexpr RecordedDigest glibcDigests[] = {
    { "tanhf", false, 0x64ae8cfe7ab3d0a5u }, { "tanhf", true, 0xab9978a4ec9158c2u },
    { "exp2f", false, 0xa96a6c0ae9f03853u }, { "exp2f", true, 0xc77d57f611b3cbdfu },
    { "expf", false, 0xd2726f82cab5dd8fu },  { "expf", true, 0x865efa9da7000bb8u },
    { "sinf", false, 0xddf2b68679287ee7u },  { "sinf", true, 0xddf2b68679287ee7u },
    { "logf", false, 0x1e3a5adf54054b05u },  { "logf", true, 0x8eb2d06756998cd0u },
    { "powf", false, 0xc01503176f5e9b54u },  { "powf", true, 0xda4eacf5c498c08fu },
};

uint64_t recordedDigest (const std::string& function, bool flushDenormals)
{
    for (const auto& r : glibcDigests)
        if (r.function == function && r.flushDenormals == flushDenormals)
            return r.digest;
    return 0;
}

uint64_t digestOf (const std::vector<float>& results)
{
    return testsupport::digestOf (results.data(), results.size());
}

std::vector<float> libraryResults (float (*function) (float), const std::vector<float>& in)
{
    std::vector<float> out (in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = function (in[i]);
    return out;
}

class MathKernelAgainstRecord : public ::testing::TestWithParam<KernelCase>
{
};

TEST_P (MathKernelAgainstRecord, GivesGlibcsResultsOnEveryPlatform)
{
    const auto& c = GetParam();
    if (! tesk::isLanePathAvailable (c.compilation))
        GTEST_SKIP() << "this CPU cannot run the compilation";

    const FloatingPointMode mode (c.flushDenormals);
    const uint64_t recorded = recordedDigest (c.function, c.flushDenormals);
    const auto list = tesk::mathKernels (c.compilation);

    int kernels = 0;
    for (int k = 0; k < list.count; ++k)
    {
        const auto& kernel = list.kernels[k];
        if (! tesk::isKernelOf (kernel, c.function.c_str()))
            continue;
        ++kernels;
        if (c.compilation == LanePath::scalar && kernel.name == c.function && oracle::libraryIsTheOracle()
            && oracle::runsPlainBuilds())
        {
            const uint64_t library = digestOf (libraryResults (kernel.library, inputs()));
            EXPECT_EQ (library, recorded) << "glibc's digest for " << c.function << " is 0x" << std::hex << library;
        }
        EXPECT_EQ (digestOf (overArray (kernel, inputs())), recorded) << list.compilation << ' ' << kernel.name;
    }
    EXPECT_GT (kernels, 0);
}

INSTANTIATE_TEST_SUITE_P (Kernels, MathKernelAgainstRecord, ::testing::ValuesIn (kernelCases()), CaseName());

//==============================================================================
// pow on pairs: every sampled exponent of 10 (the output gain), every
// sampled base to exponents like the parameters' skews (their ranges'
// conversions) and to small integers (odd and even ones decide a negative
// base's sign), and random pairs of bit patterns.
std::vector<std::pair<float, float>> powPairs()
{
    std::vector<std::pair<float, float>> pairs;
    const auto& in = inputs();
    for (std::size_t i = 0; i < in.size(); i += 3)
        pairs.push_back ({ 10.0f, in[i] });
    for (const float y : { 0.5f, 0x1.d8p-3f, 0x1.2cp-2f, 0x1.58bp-1f, 1.7f, 2.0f, 3.0f, -1.0f, -3.0f, 0.0f, inf, nan })
        for (std::size_t i = 0; i < in.size(); i += 17)
            pairs.push_back ({ in[i], y });
    std::mt19937 random (4711);
    for (int i = 0; i < 300000; ++i)
    {
        const float x = fromBits (uint32_t (random()));
        pairs.push_back ({ x, fromBits (uint32_t (random())) });
    }
    return pairs;
}

class PowAgainstOracle : public ::testing::TestWithParam<bool>
{
};

TEST_P (PowAgainstOracle, GivesGlibcsResults)
{
    const FloatingPointMode mode (GetParam());
    const auto pairs = powPairs();
    std::vector<float> results (pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
        results[i] = tesk::math::pow (pairs[i].first, pairs[i].second);

    if (oracle::libraryIsTheOracle() && oracle::runsPlainBuilds())
    {
        int mismatches = 0;
        for (std::size_t i = 0; i < pairs.size(); ++i)
        {
            const float expected = ::powf (pairs[i].first, pairs[i].second);
            if (toBits (expected) != toBits (results[i]) && ++mismatches <= 5)
                ADD_FAILURE() << "pow (" << std::hexfloat << pairs[i].first << ", " << pairs[i].second << "): library "
                              << expected << ", engine " << results[i];
        }
        EXPECT_EQ (mismatches, 0);
    }
    EXPECT_EQ (digestOf (results), recordedDigest ("powf", GetParam()))
        << "the digest is 0x" << std::hex << digestOf (results);
}

INSTANTIATE_TEST_SUITE_P (Modes, PowAgainstOracle, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "FlushToZero" : "DefaultMode"; });

//==============================================================================
// The lanes' clamp stands for the scalar step's `if (x > high) x = high; else
// if (x < low) x = low;` at every bound the step uses: NaN and signed zeros
// must come through as there, in every compilation.
TEST (LaneLimit, LeavesWhatTheScalarClampLeaves)
{
    const std::pair<float, float> bounds[] = { { -4.0f, 4.0f },    { 0.0f, 2.0f },  { 12.0f, 21120.0f },
                                               { 1.0e-7f, 0.45f }, { -1.1f, 1.1f }, { 0.02f, 500.0f } };
    std::vector<tesk::MathKernelList> lists;
    for (const auto path : testsupport::fastLanePaths())
        lists.push_back (tesk::mathKernels (path));

    for (const auto& [low, high] : bounds)
    {
        std::vector<float> in { nan,     -nan,     0.0f, -0.0f, inf,  -inf,  0x1p-149f,          -0x1p-149f,
                                1.0e30f, -1.0e30f, low,  high,  -low, -high, 0.5f * (low + high) };
        for (const float edge : { low, high })
            for (const float direction : { inf, -inf })
                in.push_back (std::nextafter (edge, direction));
        while (in.size() % 8 != 0)
            in.push_back (1.0f);

        for (const auto& list : lists)
        {
            std::vector<float> out (in.size());
            list.limit (in.data(), out.data(), in.size(), low, high);
            for (std::size_t i = 0; i < in.size(); ++i)
            {
                float expected = in[i];
                if (expected > high)
                    expected = high;
                else if (expected < low)
                    expected = low;
                EXPECT_EQ (toBits (out[i]), toBits (expected))
                    << list.compilation << ": limit (" << in[i] << ", " << low << ", " << high << ")";
            }
        }
    }
}

} // namespace
