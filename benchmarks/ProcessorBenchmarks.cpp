// Cost of processBlock: held notes, 512-sample blocks at 48 kHz, through the
// scalar reference path and the fast path side by side in one run.
// "realtime" is seconds of audio rendered per second of CPU time.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int blockSize = 512;

void setPlain (tesk::PluginProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Pulse waves, square LFO, sync, glide, sequencer, noise and 16 cables.
void makeWorstCase (tesk::PluginProcessor& p)
{
    setPlain (p, "osc1Wave", 3.0f);
    setPlain (p, "osc2Wave", 3.0f);
    setPlain (p, "lfoShape", 1.0f);
    setPlain (p, "hardSync", 1.0f);
    setPlain (p, "glide", 0.5f);
    setPlain (p, "seqEnable", 1.0f);
    setPlain (p, "noiseLevel", 0.3f);
    std::vector<tesk::Cable> cables;
    for (int i = 0; i < 16; ++i)
        cables.push_back ({ i % tesk::numModSources, i % tesk::numModDestinations, 0.3f, 0xffff8a2au });
    p.setCables (cables);
}

// Arguments: sound (0 default, 1 worst case), notes held, path by its number
// (simd/LanePaths.h: 0 scalar, then the compilations narrowest first).
void BM_ProcessBlock (benchmark::State& state)
{
    const bool worst = state.range (0) != 0;
    const int notes = static_cast<int> (state.range (1));
    const auto path = static_cast<tesk::LanePath> (state.range (2));
    if (! tesk::isLanePathAvailable (path))
    {
        state.SkipWithError ("this processor cannot run the path");
        return;
    }

    auto processor = std::make_unique<tesk::PluginProcessor>();
    if (worst)
        makeWorstCase (*processor);
    processor->renderPath = path;
    processor->prepareToPlay (benchRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer noteOns;
    for (int i = 0; i < notes; ++i)
        noteOns.addEvent (juce::MidiMessage::noteOn (1, 40 + 5 * i, 0.8f), i);
    processor->processBlock (buffer, noteOns);

    juce::MidiBuffer none;
    for (auto _ : state)
    {
        processor->processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetLabel (std::string (worst ? "worst case, " : "default, ") + tesk::lanePathName (path));
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (blockSize) / benchRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_ProcessBlock)
    ->ArgsProduct ({ { 0, 1 }, { 1, tesk::numVoices }, benchmark::CreateDenseRange (0, tesk::numLanePaths - 1, 1) })
    ->ArgNames ({ "worst", "notes", "path" });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
