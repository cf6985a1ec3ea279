// Cost of processBlock: eight held notes, 512-sample blocks at 48 kHz.
// "realtime" is seconds of audio rendered per second of CPU time.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int blockSize = 512;

void BM_ProcessBlock_EightHeldNotes (benchmark::State& state)
{
    auto processor = std::make_unique<tesk::PluginProcessor>();
    processor->loadProgram (static_cast<int> (state.range (0)));
    processor->prepareToPlay (benchRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer notes;
    for (int i = 0; i < 8; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 40 + 5 * i, 0.8f), i);
    processor->processBlock (buffer, notes);

    juce::MidiBuffer none;
    for (auto _ : state)
    {
        processor->processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetLabel (processor->getProgramName (static_cast<int> (state.range (0))).toStdString());
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (blockSize) / benchRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

// Program 0 is the default sound, 23 a sequenced one with two cables.
BENCHMARK (BM_ProcessBlock_EightHeldNotes)->Arg (0)->Arg (23);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
