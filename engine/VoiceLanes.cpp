#include "VoiceLanes.h"

#include "VoiceLanesIsa.h"

#include <cmath>
#include <optional>

namespace tesk
{

namespace
{
struct Paths
{
    LaneKernelChoice sse2;
    LaneKernelChoice avx2;
    LaneKernelChoice avx512;
    bool hasAvx2 = false;
    bool hasAvx512 = false;
};

// Probed once, on first use: which kernels agree with this machine's C
// library, per instruction set.
const Paths& paths() noexcept
{
    static const Paths probed = []
    {
        Paths p;
        p.sse2 = lanepath::sse2::probe();
#if TESK_HAVE_AVX2_PATH
        p.hasAvx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        if (p.hasAvx2)
            p.avx2 = lanepath::avx2::probe();
        p.hasAvx512 = p.hasAvx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                      && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
        if (p.hasAvx512)
            p.avx512 = lanepath::avx512::probe();
#endif
        return p;
    }();
    return probed;
}

void renderScalar (Voice* const (&voices)[numLaneVoices], float* sums, int count) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        float sum = 0.0f;
        for (Voice* v : voices)
            sum += v->renderSample();
        sums[n] = sum;
    }
}
} // namespace

bool isLanePathAvailable (LanePath path) noexcept
{
    switch (path)
    {
        case LanePath::scalar:
        case LanePath::sse2:
            return true;
        case LanePath::avx2:
            return paths().hasAvx2;
        case LanePath::avx512:
            return paths().hasAvx512;
    }
    return false;
}

LanePath fastestLanePath() noexcept
{
    if (isLanePathAvailable (LanePath::avx512))
        return LanePath::avx512;
    return isLanePathAvailable (LanePath::avx2) ? LanePath::avx2 : LanePath::sse2;
}

const char* lanePathName (LanePath path) noexcept
{
    switch (path)
    {
        case LanePath::scalar:
            return "scalar";
        case LanePath::sse2:
            return "sse2";
        case LanePath::avx2:
            return "avx2";
        case LanePath::avx512:
            return "avx512";
    }
    return "unknown";
}

namespace
{
// One instruction set's compilation with the kernels probed for it; null for
// the scalar path.
struct PathEntry
{
    const LaneKernelChoice& choice;
    bool (*render) (const LaneKernelChoice&, Voice* const (&)[numLaneVoices], float*, int) noexcept;
    void (*saturate) (const LaneKernelChoice&, float*, int, float) noexcept;
};

std::optional<PathEntry> entryFor (LanePath path) noexcept
{
#if TESK_HAVE_AVX2_PATH
    if (path == LanePath::avx512 && paths().hasAvx512)
        return PathEntry { paths().avx512, lanepath::avx512::renderVoiceSums, lanepath::avx512::saturate };
    if ((path == LanePath::avx2 || path == LanePath::avx512) && paths().hasAvx2)
        return PathEntry { paths().avx2, lanepath::avx2::renderVoiceSums, lanepath::avx2::saturate };
#endif
    if (path == LanePath::sse2 || path == LanePath::avx2 || path == LanePath::avx512)
        return PathEntry { paths().sse2, lanepath::sse2::renderVoiceSums, lanepath::sse2::saturate };
    return std::nullopt;
}
} // namespace

void renderVoiceSums (LanePath path, Voice* const (&voices)[numLaneVoices], float* sums, int count) noexcept
{
    if (count <= 0)
        return;

    const auto entry = entryFor (path);
    if (! entry || ! entry->render (entry->choice, voices, sums, count))
        renderScalar (voices, sums, count);
}

void saturate (LanePath path, float* samples, int count, float drive) noexcept
{
    if (const auto entry = entryFor (path))
    {
        entry->saturate (entry->choice, samples, count, drive);
        return;
    }
    for (int n = 0; n < count; ++n)
        samples[n] = std::tanh (drive * samples[n]);
}

LaneKernelChoice laneKernelChoice (LanePath path) noexcept
{
    const auto entry = entryFor (path);
    return entry ? entry->choice : LaneKernelChoice {};
}

} // namespace tesk
