#include "lanes/VoiceLanes.h"

#include "lanes/Compilations.h"
#include "lanes/CpuFeatures.h"
#include "math/ScalarMath.h"

namespace tesk
{

namespace
{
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

// The compilation a path renders with: the path's own where this processor
// runs it, else the widest narrower one; none for the scalar path.
const LaneCompilation* compilationFor (LanePath path) noexcept
{
#if TESK_HAVE_AVX2_PATH
    if (path == LanePath::avx512 && cpuRunsAvx512())
        return &avx512Lanes;
    if ((path == LanePath::avx2 || path == LanePath::avx512) && cpuRunsAvx2())
        return &avx2Lanes;
#endif
    if (path == LanePath::sse2 || path == LanePath::avx2 || path == LanePath::avx512)
        return &sse2Lanes;
    return nullptr;
}
} // namespace

bool isLanePathAvailable (LanePath path) noexcept
{
    switch (path)
    {
        case LanePath::scalar:
        case LanePath::sse2:
            return true;
#if TESK_HAVE_AVX2_PATH
        case LanePath::avx2:
            return cpuRunsAvx2();
        case LanePath::avx512:
            return cpuRunsAvx512();
#else
        case LanePath::avx2:
        case LanePath::avx512:
            return false;
#endif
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

void renderVoiceSums (LanePath path, Voice* const (&voices)[numLaneVoices], float* sums, int count) noexcept
{
    if (count <= 0)
        return;

    const LaneCompilation* compilation = compilationFor (path);
    if (compilation == nullptr || ! compilation->renderVoiceSums (voices, sums, count))
        renderScalar (voices, sums, count);
}

void saturate (LanePath path, float* samples, int count, float drive) noexcept
{
    if (const LaneCompilation* compilation = compilationFor (path))
    {
        compilation->saturate (samples, count, drive);
        return;
    }
    for (int n = 0; n < count; ++n)
        samples[n] = math::tanh (drive * samples[n]);
}

} // namespace tesk
