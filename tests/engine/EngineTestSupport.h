#pragma once

// Helpers shared by the tests of the voice engine. Plain C++ only: the engine
// tests build without JUCE, so nothing here may include it. Tests of the
// processor may use it too.

#include "lanes/VoiceLanes.h"
#include "math/ScalarMath.h"
#include "voice/Voice.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{
// Names parameterised cases after their table entry.
struct CaseName
{
    template <typename Param>
    std::string operator() (const ::testing::TestParamInfo<Param>& info) const
    {
        return info.param.name;
    }
};

// The fast paths this processor can run, each to be held to the scalar one.
inline std::vector<tesk::LanePath> fastLanePaths()
{
    std::vector<tesk::LanePath> paths;
    for (const auto path : tesk::lanePaths)
        if (path != tesk::LanePath::scalar && tesk::isLanePathAvailable (path))
            paths.push_back (path);
    return paths;
}

// An FNV-1a digest of floats' bits in order: a render or a function's
// results recorded as one number. `digest` continues an earlier digest.
inline constexpr uint64_t emptyDigest = 0xcbf29ce484222325u;

inline uint64_t digestOf (const float* values, std::size_t count, uint64_t digest = emptyDigest)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, values + i, sizeof (bits));
        digest = (digest ^ bits) * 0x100000001b3u;
    }
    return digest;
}

inline constexpr float inf = std::numeric_limits<float>::infinity();
inline constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A voice is about half a megabyte: always on the heap.
inline std::unique_ptr<tesk::Voice> makeVoice()
{
    return std::make_unique<tesk::Voice>();
}

inline std::unique_ptr<tesk::Voice> preparedVoice (double rate = 48000.0)
{
    auto v = makeVoice();
    v->prepare (rate);
    return v;
}

// A cable by raw jack numbers, so also ones no jack has; the colour keeps its
// default, which no voice looks at.
inline tesk::Cable cable (int32_t source, int32_t destination, float depth)
{
    tesk::Cable c;
    c.source = source;
    c.destination = destination;
    c.depth = depth;
    return c;
}

inline tesk::Cable cable (tesk::ModSource source, tesk::ModDestination destination, float depth)
{
    return cable (static_cast<int32_t> (source), static_cast<int32_t> (destination), depth);
}
} // namespace testsupport
