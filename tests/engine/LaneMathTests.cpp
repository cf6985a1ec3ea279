// The lane kernels against the C library on a few million inputs: random bit
// patterns, random values in each function's working range, and the edge
// classes (signed zeros, subnormals, every branch boundary of each
// algorithm and its neighbours, huge values, infinities, NaNs with several
// payloads), in both compilations and in both floating-point modes the
// engine runs in. tools/prove_kernels does the same on all 2^32 inputs.
//
// The kernels reproduce glibc's algorithms, so the comparison only means
// something where the C library is glibc; elsewhere (the Windows build under
// Wine) the tests skip themselves.

#include "LaneKernelTable.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tesk::fromBits;
using tesk::toBits;

using testsupport::CaseName;

// Inputs on which the algorithms change branch, each compared with its
// neighbours on both sides.
constexpr float boundaries[] = {
    0x1p-126f,      // smallest normal
    0x1p-55f,       // tanh: below, tanh(x) = x (1 + x)
    0x1p-26f,       // tanh: below, expm1(-2|x|) = -2|x|
    0x1.62e430p-3f, // tanh: 2|x| = ln2 / 2, where expm1 starts reducing
    0x1.0a2b24p-1f, // tanh: 2|x| = 1.5 ln2, where expm1's k = -1 ends
    0x1.bb9d3ep-1f, // tanh: where the reduction's k goes from -2 to -3
    1.0f,           // tanh: expm1 of +2|x| instead of -2|x|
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
    120.0f,         // sin: the library's long reduction from here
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
    for (const float probe : tesk::kernelProbeInputs)
        inputs.push_back (probe);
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
    }
    ~FloatingPointMode() { _mm_setcsr (saved); }
    unsigned int saved;
};

std::vector<float> overArray (const tesk::LaneKernel& kernel, const std::vector<float>& in)
{
    std::vector<float> out (in.size());
    kernel.overArray (in.data(), out.data(), in.size());
    return out;
}

std::vector<float> probeInputs()
{
    std::vector<float> probes (std::begin (tesk::kernelProbeInputs), std::end (tesk::kernelProbeInputs));
    while (probes.size() % 8 != 0)
        probes.push_back (0.5f);
    return probes;
}

// True for each of the function's kernels: "tanhf", "tanhf fused", "tanhf
// below 1".
bool isKernelOf (const std::string& name, const std::string& function)
{
    return name == function || name.rfind (function + ' ', 0) == 0;
}

// The variants of one function that agree with the running library on the
// probe inputs: the ones a run-time dispatch would choose.
std::vector<tesk::LaneKernel> variantsTheLibraryMatches (const tesk::LaneKernelList& list, const std::string& function)
{
    const auto probes = probeInputs();
    std::vector<tesk::LaneKernel> matching;
    for (int k = 0; k < list.count; ++k)
    {
        const auto& kernel = list.kernels[k];
        const std::string name = kernel.name;
        if (! isKernelOf (name, function))
            continue;
        const auto out = overArray (kernel, probes);
        bool agrees = true;
        for (std::size_t i = 0; i < probes.size(); ++i)
            agrees &= toBits (out[i]) == toBits (kernel.library (probes[i]));
        if (agrees)
            matching.push_back (kernel);
    }
    return matching;
}

bool libraryIsGlibc()
{
#ifdef __GLIBC__
    return true;
#else
    return false;
#endif
}

enum class Compilation
{
    sse2,
    avx2,
    avx512
};

bool cpuRuns (Compilation compilation)
{
    return compilation == Compilation::sse2 || (compilation == Compilation::avx2 && tesk::cpuRunsAvx2Kernels())
           || (compilation == Compilation::avx512 && tesk::cpuRunsAvx512Kernels());
}

tesk::LaneKernelList kernelsOf (Compilation compilation)
{
    return compilation == Compilation::sse2
               ? tesk::sse2LaneKernels()
               : (compilation == Compilation::avx2 ? tesk::avx2LaneKernels() : tesk::avx512LaneKernels());
}

struct KernelCase
{
    std::string name;
    Compilation compilation;
    std::string function;
    bool flushDenormals;
};

void PrintTo (const KernelCase& c, std::ostream* os)
{
    *os << c.name;
}

// Inputs on which the library's own FMA and plain builds of the function
// differ.
bool isBuildDependent (const std::string& function, float x) noexcept
{
    const auto contains = [x] (const auto& inputs)
    {
        for (const float input : inputs)
            if (toBits (input) == toBits (x))
                return true;
        return false;
    };
    return (function == "expf" && contains (tesk::expfBuildDependentInputs))
           || (function == "sinf" && contains (tesk::sinfBuildDependentInputs));
}

class LaneKernelAgainstLibrary : public ::testing::TestWithParam<KernelCase>
{
};

TEST_P (LaneKernelAgainstLibrary, GivesTheLibrarysBitsOnSampledInputs)
{
    const auto& c = GetParam();
    if (! libraryIsGlibc())
        GTEST_SKIP() << "the kernels reproduce glibc's algorithms; this C library is another";
    if (! cpuRuns (c.compilation))
        GTEST_SKIP() << "this CPU cannot run the compilation";

    const FloatingPointMode mode (c.flushDenormals);
    const auto list = kernelsOf (c.compilation);
    auto variants = variantsTheLibraryMatches (list, c.function);
    // The SSE2 compilation has no fused kernels. Where the library runs its
    // FMA build, the plain expf and sinf kernels are held to it everywhere
    // but on the inputs where the library's own two builds differ.
    bool skipBuildDependent = false;
    if (variants.empty() && (c.function == "expf" || c.function == "sinf") && c.compilation == Compilation::sse2)
    {
        for (int k = 0; k < list.count; ++k)
            if (list.kernels[k].name == c.function)
                variants.push_back (list.kernels[k]);
        skipBuildDependent = true;
        std::cout << "The library runs its FMA build of " << c.function
                  << "; the SSE2 kernel is compared on every input except the ones where that build differs from "
                     "the plain one.\n";
    }
    ASSERT_FALSE (variants.empty()) << "no " << list.instructionSet << " variant of " << c.function
                                    << " agrees with the library on the probe inputs";
    if (c.function == "tanhf") // no FMA build: every kernel must agree
    {
        int kernels = 0;
        for (int k = 0; k < list.count; ++k)
            kernels += isKernelOf (list.kernels[k].name, c.function) ? 1 : 0;
        EXPECT_EQ (variants.size(), static_cast<std::size_t> (kernels)) << "a tanhf kernel disagrees on the probes";
    }

    const auto& in = inputs();
    for (const auto& kernel : variants)
    {
        const auto out = overArray (kernel, in);
        int mismatches = 0;
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            const float expected = kernel.library (in[i]);
            if (toBits (out[i]) == toBits (expected) || (skipBuildDependent && isBuildDependent (c.function, in[i])))
                continue;
            if (++mismatches <= 5)
                ADD_FAILURE() << list.instructionSet << ' ' << kernel.name << " (" << std::hexfloat << in[i]
                              << "): library " << expected << " (0x" << std::hex << toBits (expected) << "), kernel "
                              << std::hexfloat << out[i] << " (0x" << std::hex << toBits (out[i]) << ")";
        }
        EXPECT_EQ (mismatches, 0) << list.instructionSet << ' ' << kernel.name << " on " << in.size() << " inputs";
    }
}

std::vector<KernelCase> kernelCases()
{
    std::vector<KernelCase> cases;
    for (const auto compilation : { Compilation::sse2, Compilation::avx2, Compilation::avx512 })
        for (const char* function : { "tanh", "exp2", "exp", "sin" })
            for (const bool flushDenormals : { false, true })
                cases.push_back ({ std::string (compilation == Compilation::sse2
                                                    ? "Sse2_"
                                                    : (compilation == Compilation::avx2 ? "Avx2_" : "Avx512_"))
                                       + function
                                       + (flushDenormals ? "_FlushToZero" : "_DefaultMode"),
                                   compilation, std::string (function) + "f", flushDenormals });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Kernels, LaneKernelAgainstLibrary, ::testing::ValuesIn (kernelCases()), CaseName());

// A dispatch picks expf's variant by the probe inputs, so they must tell the
// library's two builds apart: the fused and the plain kernel differ on one.
TEST (LaneKernelProbes, TellExpfsFusedAndPlainBuildsApart)
{
    if (! tesk::cpuRunsAvx2Kernels())
        GTEST_SKIP() << "this CPU lacks AVX2 or FMA: no fused kernels";
    const auto list = tesk::avx2LaneKernels();
    const auto probes = probeInputs();
    std::vector<float> plain, fused;
    for (int k = 0; k < list.count; ++k)
        if (std::string (list.kernels[k].name) == "expf")
            plain = overArray (list.kernels[k], probes);
        else if (std::string (list.kernels[k].name) == "expf fused")
            fused = overArray (list.kernels[k], probes);
    ASSERT_EQ (plain.size(), probes.size());
    ASSERT_EQ (fused.size(), probes.size());
    EXPECT_NE (0, std::memcmp (plain.data(), fused.data(), probes.size() * sizeof (float)));
}

//==============================================================================
// glibc's results on the inputs above, recorded on Linux with glibc 2.36 as
// FNV-1a digests of the result bits in input order (the inputs on which
// the library's two builds differ left out), so that the kernels can be held to
// glibc where it is not the C library: under Wine the kernels must give the
// same digests. On glibc the library is checked against them too, which
// keeps the record honest; a mismatch there prints the digest to record.
struct RecordedDigest
{
    const char* function;
    bool flushDenormals;
    uint64_t digest;
};

constexpr RecordedDigest glibcDigests[] = {
    { "tanhf", false, 0x0bb174876ea9563eu }, { "tanhf", true, 0xd8a5211130d64351u },
    { "exp2f", false, 0xe74acde1b418e6ddu }, { "exp2f", true, 0xa122fe1a59aa38a9u },
    { "expf", false, 0x38d6cdfde412d9fcu },  { "expf", true, 0x0411e73e3ba1d917u },
    { "sinf", false, 0x61c8ef77b56732a9u },  { "sinf", true, 0x61c8ef77b56732a9u },
};

// sinf's lanes beyond 120 call the C library: those inputs are left out.
template <typename Function>
uint64_t digestOf (const std::string& function, const std::vector<float>& in, Function resultsOf)
{
    const auto out = resultsOf (in);
    uint64_t digest = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        if (isBuildDependent (function, in[i]) || (function == "sinf" && ! (std::fabs (in[i]) < 120.0f)))
            continue;
        digest = (digest ^ toBits (out[i])) * 0x100000001b3u;
    }
    return digest;
}

class LaneKernelAgainstRecord : public ::testing::TestWithParam<KernelCase>
{
};

TEST_P (LaneKernelAgainstRecord, GivesGlibcsResultsOnEveryPlatform)
{
    const auto& c = GetParam();
    if (! cpuRuns (c.compilation))
        GTEST_SKIP() << "this CPU cannot run the compilation";

    const FloatingPointMode mode (c.flushDenormals);
    uint64_t recorded = 0;
    for (const auto& r : glibcDigests)
        if (r.function == c.function && r.flushDenormals == c.flushDenormals)
            recorded = r.digest;
    const auto& in = inputs();

    if (libraryIsGlibc() && c.compilation == Compilation::sse2) // once per function and mode
    {
        const auto list = tesk::sse2LaneKernels();
        for (int k = 0; k < list.count; ++k)
            if (list.kernels[k].name == c.function)
            {
                const auto function = list.kernels[k].library;
                const uint64_t actual = digestOf (c.function, in,
                                                  [function] (const std::vector<float>& x)
                                                  {
                                                      std::vector<float> y (x.size());
                                                      for (std::size_t i = 0; i < x.size(); ++i)
                                                          y[i] = function (x[i]);
                                                      return y;
                                                  });
                EXPECT_EQ (actual, recorded)
                    << "the C library's digest for " << c.function << " is 0x" << std::hex << actual;
            }
    }

    const auto list = kernelsOf (c.compilation);
    int variants = 0;
    for (int k = 0; k < list.count; ++k)
    {
        const auto& kernel = list.kernels[k];
        const std::string name = kernel.name;
        if (! isKernelOf (name, c.function))
            continue;
        ++variants;
        EXPECT_EQ (digestOf (c.function, in, [&kernel] (const std::vector<float>& x) { return overArray (kernel, x); }),
                   recorded)
            << list.instructionSet << ' ' << name;
    }
    EXPECT_GT (variants, 0);
}

INSTANTIATE_TEST_SUITE_P (Kernels, LaneKernelAgainstRecord, ::testing::ValuesIn (kernelCases()), CaseName());

//==============================================================================
// The lanes' clamp stands for the scalar step's `if (x > high) x = high; else
// if (x < low) x = low;` at every bound the step uses: NaN and signed zeros
// must come through as there, in both compilations.
TEST (LaneLimit, LeavesWhatTheScalarClampLeaves)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> bounds[] = { { -4.0f, 4.0f },   { 0.0f, 2.0f },    { 12.0f, 21120.0f },
                                               { 1.0e-7f, 0.45f }, { -1.1f, 1.1f }, { 0.02f, 500.0f } };
    std::vector<tesk::LaneKernelList> lists { tesk::sse2LaneKernels() };
    if (tesk::cpuRunsAvx2Kernels())
        lists.push_back (tesk::avx2LaneKernels());
    if (tesk::cpuRunsAvx512Kernels())
        lists.push_back (tesk::avx512LaneKernels());

    for (const auto& [low, high] : bounds)
    {
        std::vector<float> in { nan,  -nan,  0.0f,    -0.0f, inf,  -inf,   0x1p-149f, -0x1p-149f, 1.0e30f, -1.0e30f,
                                low,  high, -low,     -high, 0.5f * (low + high) };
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
                    << list.instructionSet << ": limit (" << in[i] << ", " << low << ", " << high << ")";
            }
        }
    }
}

} // namespace
