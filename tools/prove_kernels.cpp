// Compares every lane kernel with the C library on all 2^32 float inputs, bit
// for bit, once in the default floating-point mode and once with
// flush-to-zero and denormals-are-zero (the processor's mode). Prints, per
// kernel, the inputs checked, the mismatches, the first few of them and the
// time taken. Where the CPU has both the fused and the plain variant of a
// kernel it also lists inputs on which the two differ: the library runs one
// build or the other, and those inputs tell which.
//
// Run by hand (it takes a few minutes on all cores), once as it is and
// once with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA, which makes glibc
// pick its plain builds. Exits 1 if a kernel that the library's build is
// expected to match does not.

#include "LaneKernelTable.h"

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct Mismatch
{
    uint32_t input, library, kernel;
};

struct Variant
{
    const char* instructionSet;
    tesk::LaneKernel kernel;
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

// Proves the kernels that reproduce one library function; `differences`
// collects inputs where the first two variants disagree with each other.
void proveFunction (std::vector<Variant*>& variants, bool flushDenormals, std::vector<Mismatch>& differences,
                    uint64_t& differenceCount)
{
    std::atomic<uint64_t> nextChunk { 0 };
    std::mutex mutex;
    const unsigned numThreads = std::max (1u, std::thread::hardware_concurrency());

    auto work = [&]
    {
        if (flushDenormals)
            _mm_setcsr (_mm_getcsr() | 0x8040u);
        std::vector<float> in (chunkSize), expected (chunkSize);
        std::vector<std::vector<float>> out (variants.size(), std::vector<float> (chunkSize));
        std::vector<uint64_t> mismatches (variants.size());
        std::vector<std::vector<Mismatch>> first (variants.size());
        std::vector<double> seconds (variants.size());
        std::vector<Mismatch> localDifferences;
        uint64_t localDifferenceCount = 0;

        for (uint64_t chunk; (chunk = nextChunk++) < numChunks;)
        {
            const auto base = uint32_t (chunk * chunkSize);
            for (std::size_t i = 0; i < chunkSize; ++i)
                in[i] = fromBits (base + uint32_t (i));
            auto* library = variants.front()->kernel.library;
            for (std::size_t i = 0; i < chunkSize; ++i)
                expected[i] = library (in[i]);

            for (std::size_t v = 0; v < variants.size(); ++v)
            {
                const auto start = std::chrono::steady_clock::now();
                variants[v]->kernel.overArray (in.data(), out[v].data(), chunkSize);
                seconds[v] += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                for (std::size_t i = 0; i < chunkSize; ++i)
                {
                    if (toBits (out[v][i]) == toBits (expected[i]))
                        continue;
                    if (mismatches[v]++ < reportedMismatches)
                        first[v].push_back ({ base + uint32_t (i), toBits (expected[i]), toBits (out[v][i]) });
                }
            }
            if (variants.size() >= 2)
                for (std::size_t i = 0; i < chunkSize; ++i)
                    if (toBits (out[0][i]) != toBits (out[1][i]))
                        if (localDifferenceCount++ < reportedMismatches)
                            localDifferences.push_back (
                                { base + uint32_t (i), toBits (out[0][i]), toBits (out[1][i]) });
        }

        std::lock_guard lock (mutex);
        for (std::size_t v = 0; v < variants.size(); ++v)
        {
            variants[v]->mismatches += mismatches[v];
            variants[v]->seconds += seconds[v];
            keepFirst (variants[v]->first, first[v]);
        }
        differenceCount += localDifferenceCount;
        keepFirst (differences, localDifferences);
    };

    std::vector<std::thread> threads;
    for (unsigned t = 0; t < numThreads; ++t)
        threads.emplace_back (work);
    for (auto& thread : threads)
        thread.join();
}

void printMismatch (const Mismatch& m, const char* libraryLabel, const char* kernelLabel)
{
    std::printf ("      x = %a (0x%08" PRIx32 "): %s %a (0x%08" PRIx32 "), %s %a (0x%08" PRIx32 ")\n",
                 double (fromBits (m.input)), m.input, libraryLabel, double (fromBits (m.library)), m.library,
                 kernelLabel, double (fromBits (m.kernel)), m.kernel);
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<tesk::LaneKernelList> lists { tesk::sse2LaneKernels() };
    if (tesk::cpuRunsAvx2Kernels())
        lists.push_back (tesk::avx2LaneKernels());
    if (tesk::cpuRunsAvx512Kernels())
        lists.push_back (tesk::avx512LaneKernels());
    else
        std::printf ("This CPU lacks AVX2 or FMA: only the SSE2 kernels are proven.\n");

    const char* tunables = std::getenv ("GLIBC_TUNABLES");
    std::printf ("Threads: %u. GLIBC_TUNABLES=%s\n", std::max (1u, std::thread::hardware_concurrency()),
                 tunables != nullptr ? tunables : "(unset)");

    // Names on the command line (tanhf, exp2f, expf) prove only those.
    std::vector<const char*> functions;
    for (int i = 1; i < argc; ++i)
        functions.push_back (argv[i]);
    if (functions.empty())
        functions = { "tanhf", "exp2f", "expf", "sinf" };
    int failures = 0;
    for (const bool flushDenormals : { false, true })
    {
        std::printf ("\n== %s ==\n", flushDenormals ? "flush-to-zero and denormals-are-zero" : "default mode");
        for (const char* function : functions)
        {
            // The fused variants go first, so that `differences` compares
            // the fused and the plain kernel of the same instruction set.
            std::vector<Variant> variants;
            for (const auto& list : lists)
                for (int k = 0; k < list.count; ++k)
                    if (std::string (list.kernels[k].name).rfind (function, 0) == 0
                        && (list.kernels[k].name[std::strlen (function)] == '\0'
                            || list.kernels[k].name[std::strlen (function)] == ' '))
                        variants.push_back ({ list.instructionSet, list.kernels[k] });
            std::stable_sort (variants.begin(), variants.end(),
                              [] (auto& a, auto& b) { return a.kernel.fused && ! b.kernel.fused; });
            std::vector<Variant*> pointers;
            for (auto& v : variants)
                pointers.push_back (&v);

            std::vector<Mismatch> differences;
            uint64_t differenceCount = 0;
            const auto start = std::chrono::steady_clock::now();
            proveFunction (pointers, flushDenormals, differences, differenceCount);
            const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

            std::printf ("%s: all 2^32 inputs, %.1f s wall (library and every variant)\n", function, wall);
            bool someVariantMatches = false;
            for (const auto& v : variants)
            {
                someVariantMatches |= v.mismatches == 0;
                std::printf ("  %-5s %-12s checked 4294967296, mismatches %" PRIu64
                             ", kernel time %.2f s (all threads)\n",
                             v.instructionSet, v.kernel.name, v.mismatches, v.seconds);
                for (const auto& m : v.first)
                    printMismatch (m, "library", "kernel");
            }
            if (variants.size() >= 2 && variants[0].kernel.fused)
            {
                std::printf ("  fused and plain kernels differ on %" PRIu64 " inputs%s\n", differenceCount,
                             differenceCount > 0 ? ", first:" : "");
                for (const auto& m : differences)
                    printMismatch (m, "fused", "plain");
            }
            // Every plain variant must match when the library runs its plain
            // build and every fused one when it runs the FMA build: at least
            // one variant, and all of the same kind, have no mismatch.
            for (const auto& v : variants)
                for (const auto& w : variants)
                    if (v.kernel.fused == w.kernel.fused && (v.mismatches == 0) != (w.mismatches == 0))
                        someVariantMatches = false;
            if (! someVariantMatches)
            {
                std::printf ("  FAILED: no variant matches the library on every input\n");
                ++failures;
            }
            std::fflush (stdout);
        }
    }
    std::printf ("\n%s\n", failures == 0 ? "All kernels proven." : "Some kernels do not match.");
    return failures == 0 ? 0 : 1;
}
