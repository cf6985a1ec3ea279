// Proves the engine's math equal to its oracle, glibc 2.36's plain (non-FMA)
// builds, bit for bit on all 2^32 float inputs: every scalar function
// (ScalarMath.h) and every lane kernel of every compilation this processor
// runs (LaneMath.h), once in the default floating-point mode and once with
// flush-to-zero and denormals-are-zero (the processor's mode). pow, of two
// arguments, is proven for every exponent of base 10 (the output gain) and
// for every base to each skew of the parameters' ranges (their conversions).
// Prints, per function, the inputs checked, the mismatches, the first few
// of them and the time taken.
//
// Run by hand (a few minutes on all cores). It restarts itself with glibc
// told to run its plain builds (GlibcOracle.h). Exits 1 if any kernel
// differs, 2 where the C library is not glibc 2.36.
//
//   prove_kernels [tanhf exp2f expf sinf logf powf]

#include "GlibcOracle.h"
#include "Parameters.h"
#include "math/MathKernels.h"
#include "math/ScalarMath.h"
#include "simd/LanePaths.h"

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using tesk::fromBits;
using tesk::toBits;

constexpr std::size_t chunkSize = 1u << 16;
constexpr uint64_t numChunks = (uint64_t (1) << 32) / chunkSize;
constexpr std::size_t reportedMismatches = 5;

using ArrayFunction = std::function<void (const float*, float*, std::size_t)>;

struct Mismatch
{
    uint32_t input, oracle, kernel;
};

// One implementation of the function under proof.
struct Candidate
{
    std::string name;
    ArrayFunction overArray;
    uint64_t mismatches = 0;
    std::vector<Mismatch> first;
    double seconds = 0; // summed over threads
};

void keepFirst (std::vector<Mismatch>& first, const std::vector<Mismatch>& more)
{
    first.insert (first.end(), more.begin(), more.end());
    std::sort (first.begin(), first.end(), [] (auto& a, auto& b) { return a.input < b.input; });
    if (first.size() > reportedMismatches)
        first.resize (reportedMismatches);
}

// Compares every candidate with the oracle on all 2^32 inputs, on all cores.
void prove (const ArrayFunction& oracle, std::vector<Candidate>& candidates, bool flushDenormals)
{
    std::atomic<uint64_t> nextChunk { 0 };
    std::mutex mutex;
    const unsigned numThreads = std::max (1u, std::thread::hardware_concurrency());

    auto work = [&]
    {
        _mm_setcsr (flushDenormals ? (_mm_getcsr() | 0x8040u) : (_mm_getcsr() & ~0x8040u));
        std::vector<float> in (chunkSize), expected (chunkSize), out (chunkSize);
        std::vector<uint64_t> mismatches (candidates.size());
        std::vector<std::vector<Mismatch>> first (candidates.size());
        std::vector<double> seconds (candidates.size());

        for (uint64_t chunk; (chunk = nextChunk++) < numChunks;)
        {
            const auto base = uint32_t (chunk * chunkSize);
            for (std::size_t i = 0; i < chunkSize; ++i)
                in[i] = fromBits (base + uint32_t (i));
            oracle (in.data(), expected.data(), chunkSize);

            for (std::size_t c = 0; c < candidates.size(); ++c)
            {
                const auto start = std::chrono::steady_clock::now();
                candidates[c].overArray (in.data(), out.data(), chunkSize);
                seconds[c] += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                for (std::size_t i = 0; i < chunkSize; ++i)
                {
                    if (toBits (out[i]) == toBits (expected[i]))
                        continue;
                    if (mismatches[c]++ < reportedMismatches)
                        first[c].push_back ({ base + uint32_t (i), toBits (expected[i]), toBits (out[i]) });
                }
            }
        }

        std::lock_guard lock (mutex);
        for (std::size_t c = 0; c < candidates.size(); ++c)
        {
            candidates[c].mismatches += mismatches[c];
            candidates[c].seconds += seconds[c];
            keepFirst (candidates[c].first, first[c]);
        }
    };

    std::vector<std::thread> threads;
    for (unsigned t = 0; t < numThreads; ++t)
        threads.emplace_back (work);
    for (auto& thread : threads)
        thread.join();
}

// Proves the candidates of one function in one mode and prints the result;
// false if any candidate differs from the oracle.
bool proveAndReport (const std::string& function, const ArrayFunction& oracle, std::vector<Candidate> candidates,
                     bool flushDenormals)
{
    const auto start = std::chrono::steady_clock::now();
    prove (oracle, candidates, flushDenormals);
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    std::printf ("%s: all 2^32 inputs, %.1f s wall (oracle and every kernel)\n", function.c_str(), wall);
    bool proven = true;
    for (const auto& c : candidates)
    {
        proven &= c.mismatches == 0;
        std::printf ("  %-22s checked 4294967296, mismatches %" PRIu64 ", kernel time %.2f s (all threads)\n",
                     c.name.c_str(), c.mismatches, c.seconds);
        for (const auto& m : c.first)
            std::printf ("      x = %a (0x%08" PRIx32 "): glibc %a (0x%08" PRIx32 "), kernel %a (0x%08" PRIx32 ")\n",
                         double (fromBits (m.input)), m.input, double (fromBits (m.oracle)), m.oracle,
                         double (fromBits (m.kernel)), m.kernel);
    }
    if (! proven)
        std::printf ("  FAILED: a kernel differs from glibc\n");
    std::fflush (stdout);
    return proven;
}

// The exponents of pow the instrument uses with every base: the skews of
// its parameters' ranges, as the processor makes them.
std::vector<float> skews()
{
    std::vector<float> all;
    for (const auto& spec : tesk::parameterTable)
    {
        const float skew = tesk::parameterRange (spec).skew;
        if (skew != 1.0f && std::find (all.begin(), all.end(), skew) == all.end())
            all.push_back (skew);
    }
    return all;
}
} // namespace

int main (int argc, char** argv)
{
    oracle::restartWithPlainBuilds (argv);
    if (! oracle::libraryIsTheOracle())
    {
        std::printf ("The C library is not glibc 2.36, the oracle of the proof.\n");
        return 2;
    }

    std::vector<tesk::MathKernelList> lists;
    for (const auto path : tesk::lanePaths)
        if (tesk::isLanePathAvailable (path))
            lists.push_back (tesk::mathKernels (path));
    std::printf ("Threads: %u. GLIBC_TUNABLES=%s. Compilations:", std::max (1u, std::thread::hardware_concurrency()),
                 std::getenv ("GLIBC_TUNABLES"));
    for (const auto& list : lists)
        std::printf (" %s", list.compilation);
    std::printf ("\n");

    // Names on the command line prove only those.
    std::vector<std::string> functions;
    for (int i = 1; i < argc; ++i)
        functions.push_back (argv[i]);
    if (functions.empty())
        functions = { "tanhf", "exp2f", "expf", "sinf", "logf", "powf" };

    int failures = 0;
    for (const bool flushDenormals : { false, true })
    {
        std::printf ("\n== %s ==\n", flushDenormals ? "flush-to-zero and denormals-are-zero" : "default mode");
        for (const auto& function : functions)
        {
            if (function == "powf")
            {
                std::vector<std::pair<std::string, std::pair<float, float>>> cases { { "10^y", { 10.0f, 0.0f } } };
                for (const float skew : skews())
                {
                    char name[64];
                    std::snprintf (name, sizeof (name), "x^%a", double (skew));
                    cases.push_back ({ name, { 0.0f, skew } });
                }
                for (const auto& [name, arguments] : cases)
                {
                    const float base = arguments.first, exponent = arguments.second;
                    const bool overExponents = base != 0.0f;
                    const auto over = [=] (float (*pow) (float, float))
                    {
                        return [=] (const float* in, float* out, std::size_t count)
                        {
                            for (std::size_t i = 0; i < count; ++i)
                                out[i] = overExponents ? pow (base, in[i]) : pow (in[i], exponent);
                        };
                    };
                    failures += proveAndReport ("powf, " + name, over (::powf),
                                                { { "scalar powf", over (tesk::math::pow) } }, flushDenormals)
                                    ? 0
                                    : 1;
                }
                continue;
            }

            std::vector<Candidate> candidates;
            float (*library) (float) = nullptr;
            for (const auto& list : lists)
                for (int k = 0; k < list.count; ++k)
                    if (tesk::isKernelOf (list.kernels[k], function.c_str()))
                    {
                        library = list.kernels[k].library;
                        candidates.push_back (
                            { std::string (list.compilation) + " " + list.kernels[k].name, list.kernels[k].overArray });
                    }
            if (library == nullptr)
            {
                std::printf ("%s: no such kernel\n", function.c_str());
                ++failures;
                continue;
            }
            const ArrayFunction oracle = [library] (const float* in, float* out, std::size_t count)
            {
                for (std::size_t i = 0; i < count; ++i)
                    out[i] = library (in[i]);
            };
            failures += proveAndReport (function, oracle, std::move (candidates), flushDenormals) ? 0 : 1;
        }
    }
    std::printf ("\n%s\n", failures == 0 ? "All kernels proven." : "Some kernels differ from glibc.");
    return failures == 0 ? 0 : 1;
}
