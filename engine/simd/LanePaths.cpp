#include "simd/LanePaths.h"

namespace tesk
{

namespace
{
// What this processor executes beyond the x86-64 baseline. The wider
// registers also need the operating system to keep them; GCC's checks
// include that.
bool cpuRunsSse2() noexcept
{
    return true; // the x86-64 baseline
}

bool cpuRunsAvx2() noexcept
{
    static const bool runs = []
    {
        __builtin_cpu_init(); // for a call made before the C++ runtime's constructors ran
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return runs;
}

bool cpuRunsAvx512() noexcept
{
    static const bool runs = cpuRunsAvx2() && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                             && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
    return runs;
}

struct PathEntry
{
    const char* name;
    bool (*runsHere)() noexcept;
};

bool always() noexcept
{
    return true;
}

constexpr PathEntry pathTable[] = { { "scalar", always },
#define TESK_PATH_ENTRY(isa, cpuCheck) { #isa, cpuCheck },
                                    TESK_LANE_COMPILATIONS (TESK_PATH_ENTRY)
#undef TESK_PATH_ENTRY
};

static_assert (sizeof (pathTable) / sizeof (pathTable[0]) == numLanePaths);

bool isPath (LanePath path) noexcept
{
    return static_cast<int> (path) >= 0 && static_cast<int> (path) < numLanePaths;
}

const PathEntry& entryOf (LanePath path) noexcept
{
    return pathTable[static_cast<int> (path)];
}
} // namespace

const char* lanePathName (LanePath path) noexcept
{
    return isPath (path) ? entryOf (path).name : "unknown";
}

bool isLanePathAvailable (LanePath path) noexcept
{
    return isPath (path) && entryOf (path).runsHere();
}

LanePath runnableLanePath (LanePath path) noexcept
{
    if (! isPath (path))
        return LanePath::scalar;
    // The paths are numbered narrowest first, the scalar one at 0, which
    // runs everywhere.
    int i = static_cast<int> (path);
    while (! pathTable[i].runsHere())
        --i;
    return lanePaths[i];
}

LanePath fastestLanePath() noexcept
{
    return runnableLanePath (lanePaths[numLanePaths - 1]);
}

} // namespace tesk
