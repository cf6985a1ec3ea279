// The engine's math beside the C library's functions it reproduces: the
// scalar functions, and the lane kernels eight lanes at a time (eight
// voices), in every compilation:
// - Throughput: an array of independent arguments in each function's working
//   range. Items are single results.
// - Chain: each step's argument depends on the previous step's result, as in
//   the filter's five tanh calls per sample. Items are steps of eight lanes,
//   so the time per item is the latency of one call for eight voices.
// Run with flush-to-zero and denormals-are-zero, as the processor runs.

#include "math/MathKernels.h"
#include "simd/LanePaths.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
struct FlushDenormals
{
    FlushDenormals() : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); } // FTZ | DAZ
    ~FlushDenormals() { _mm_setcsr (saved); }
    unsigned int saved;
};

constexpr std::size_t arraySize = 4096;
constexpr int chainSteps = 256;

std::vector<float> arguments (const std::string& function)
{
    const bool tanh = function.rfind ("tanh", 0) == 0;
    const bool log = function.rfind ("log", 0) == 0;
    const float low = tanh ? -3.0f : (log ? 0.001f : -10.0f);
    const float high = tanh ? 3.0f : (log ? 10.0f : 4.0f);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> distribution (low, high);
    std::vector<float> values (arraySize);
    for (auto& v : values)
        v = distribution (random);
    return values;
}

void kernelThroughput (benchmark::State& state, tesk::MathKernel kernel)
{
    FlushDenormals ftz;
    const auto in = arguments (kernel.name);
    std::vector<float> out (arraySize);
    for (auto _ : state)
    {
        kernel.overArray (in.data(), out.data(), arraySize);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (int64_t (state.iterations()) * int64_t (arraySize));
}

void libraryThroughput (benchmark::State& state, tesk::MathKernel kernel)
{
    FlushDenormals ftz;
    const auto in = arguments (kernel.name);
    std::vector<float> out (arraySize);
    auto* const function = kernel.library;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < arraySize; ++i)
            out[i] = function (in[i]);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (int64_t (state.iterations()) * int64_t (arraySize));
}

void kernelChain (benchmark::State& state, tesk::MathKernel kernel)
{
    FlushDenormals ftz;
    float lanes[tesk::numVoices] = { 0.1f, 0.2f, 0.3f, 0.4f, -0.1f, -0.2f, -0.3f, -0.4f };
    for (auto _ : state)
    {
        kernel.chain (lanes, chainSteps);
        benchmark::DoNotOptimize (lanes);
    }
    state.SetItemsProcessed (int64_t (state.iterations()) * chainSteps);
}

// The same chain as MathKernel::chain, a lane's width of scalar calls.
void libraryChain (benchmark::State& state, tesk::MathKernel kernel)
{
    FlushDenormals ftz;
    float lanes[tesk::numVoices] = { 0.1f, 0.2f, 0.3f, 0.4f, -0.1f, -0.2f, -0.3f, -0.4f };
    auto* const function = kernel.library;
    for (auto _ : state)
    {
        for (int step = 0; step < chainSteps; ++step)
            for (float& lane : lanes)
                lane = function (lane * 0.75f + 0.1f);
        benchmark::DoNotOptimize (lanes);
    }
    state.SetItemsProcessed (int64_t (state.iterations()) * chainSteps);
}

void registerList (const tesk::MathKernelList& list, bool withLibrary)
{
    for (int k = 0; k < list.count; ++k)
    {
        const auto& kernel = list.kernels[k];
        std::string name = kernel.name;
        std::replace (name.begin(), name.end(), ' ', '_');
        const std::string isa = list.compilation;
        if (withLibrary)
        {
            benchmark::RegisterBenchmark (("Math_Throughput/" + name + "/library").c_str(), libraryThroughput, kernel);
            benchmark::RegisterBenchmark (("Math_Chain/" + name + "/library").c_str(), libraryChain, kernel);
        }
        benchmark::RegisterBenchmark (("Math_Throughput/" + name + "/" + isa).c_str(), kernelThroughput, kernel);
        benchmark::RegisterBenchmark (("Math_Chain/" + name + "/" + isa).c_str(), kernelChain, kernel);
    }
}

const bool registered = []
{
    for (const auto path : tesk::lanePaths)
        if (tesk::isLanePathAvailable (path))
            registerList (tesk::mathKernels (path), path == tesk::LanePath::scalar);
    return true;
}();
} // namespace
