// Cost of the voice engine per sample and per block.
//
// The processor runs every block with flush-to-zero and denormals-are-zero
// set, so every benchmark here does the same.

#include "lanes/VoiceLanes.h"
#include "voice/Voice.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;

struct FlushDenormals
{
    FlushDenormals() : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); } // FTZ | DAZ
    ~FlushDenormals() { _mm_setcsr (saved); }
    unsigned int saved;
};

tesk::SynthSettings worstCaseSettings()
{
    tesk::SynthSettings s;
    s.osc1Wave = 3;
    s.osc2Wave = 3;
    s.lfoShape = 1.0f;
    s.hardSync = true;
    s.glide = 0.5f;
    s.seqEnable = true;
    s.noiseLevel = 0.3f;
    for (int i = 0; i < 16; ++i)
        s.steps[i] = (i * 5) % 13 - 6;
    return s;
}

std::vector<tesk::Cable> sixteenCables()
{
    std::vector<tesk::Cable> cables;
    for (int i = 0; i < 16; ++i)
        cables.push_back ({ i % tesk::numModSources, i % tesk::numModDestinations, 0.3f, 0xffff8a2au });
    return cables;
}

std::unique_ptr<tesk::Voice> makeVoice (const tesk::SynthSettings& settings, const std::vector<tesk::Cable>& cables,
                                        int note)
{
    auto voice = std::make_unique<tesk::Voice>();
    voice->prepare (benchRate);
    voice->settings = settings;
    voice->setCables (cables);
    voice->noteOn (note, 0.8f);
    return voice;
}

void renderSampleLoop (benchmark::State& state, const tesk::SynthSettings& settings,
                       const std::vector<tesk::Cable>& cables)
{
    FlushDenormals ftz;
    auto voice = makeVoice (settings, cables, 48);

    for (auto _ : state)
        benchmark::DoNotOptimize (voice->renderSample());

    state.SetItemsProcessed (state.iterations());
}

void BM_RenderSample_Default (benchmark::State& state)
{
    renderSampleLoop (state, {}, {});
}

void BM_RenderSample_WorstCase (benchmark::State& state)
{
    renderSampleLoop (state, worstCaseSettings(), sixteenCables());
}

// Eight voices rendering 512-sample blocks through one path, side by side with
// the others in the same run; the path by its number (simd/LanePaths.h:
// 0 scalar, the reference, then the compilations narrowest first).
// "realtime" is seconds of audio rendered per second of CPU time.
void BM_EightVoices_Block512 (benchmark::State& state)
{
    FlushDenormals ftz;
    constexpr int blockSize = 512;
    const bool worst = state.range (0) != 0;
    const auto path = static_cast<tesk::LanePath> (state.range (1));
    if (! tesk::isLanePathAvailable (path))
    {
        state.SkipWithError ("this processor cannot run the path");
        return;
    }
    const auto settings = worst ? worstCaseSettings() : tesk::SynthSettings {};
    const auto cables = worst ? sixteenCables() : std::vector<tesk::Cable> {};

    std::array<std::unique_ptr<tesk::Voice>, tesk::numVoices> voices;
    tesk::Voice* pointers[tesk::numVoices];
    for (int v = 0; v < tesk::numVoices; ++v)
    {
        voices[static_cast<size_t> (v)] = makeVoice (settings, cables, 48 + 3 * v);
        pointers[v] = voices[static_cast<size_t> (v)].get();
    }

    std::array<float, blockSize> block {};
    for (auto _ : state)
    {
        for (auto& voice : voices)
            voice->setCables (cables);
        tesk::renderVoiceSums (path, pointers, block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }

    state.SetLabel (tesk::lanePathName (path));
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (blockSize) / benchRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_RenderSample_Default);
BENCHMARK (BM_RenderSample_WorstCase);
BENCHMARK (BM_EightVoices_Block512)
    ->ArgsProduct ({ { 0, 1 }, benchmark::CreateDenseRange (0, tesk::numLanePaths - 1, 1) })
    ->ArgNames ({ "worstCase", "path" });
