#pragma once

// Helpers shared by the tests of the processor and the panel.

#include "../engine/EngineTestSupport.h"
#include "PluginProcessor.h"
#include "TestSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{
inline tesk::Cable makeCable (int32_t source, int32_t destination, float depth, uint32_t colour)
{
    auto c = cable (source, destination, depth);
    c.colour = colour;
    return c;
}

// Field for field, the depth compared by its bits: a NaN must come back as
// the same NaN, and -0 as -0.
inline bool sameCables (const std::vector<tesk::Cable>& a, const std::vector<tesk::Cable>& b)
{
    if (a.size() != b.size())
        return false;

    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].source != b[i].source || a[i].destination != b[i].destination
            || std::memcmp (&a[i].depth, &b[i].depth, sizeof (float)) != 0 || a[i].colour != b[i].colour)
            return false;

    return true;
}

// The state block the processor saves, byte for byte.
inline std::string save (tesk::PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// A parameter's current value in its own units.
inline float plainValue (tesk::PluginProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// A host's play head that reports a tempo and nothing else.
class FixedTempo final : public juce::AudioPlayHead
{
public:
    explicit FixedTempo (double tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

private:
    double bpm;
};

// Every parameter's normalised value, in parameter order.
inline std::vector<float> normalisedValues (tesk::PluginProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace testsupport
