/*
 * Chooses how eight voices are rendered. Each LanePath maps to one instruction set's Compilation
 * of the lane kernels, falling back to the widest narrower set this processor runs. renderScalar
 * is used when no compilation applies, or when the lane render returns false because the voices do
 * not share their settings. sums[n] receives the eight voices' sample n added together, and
 * saturate applies tanh(drive * x) in place.
 */
#include "VoiceLanes.h"

#include "CpuFeatures.h"
#include "ScalarMath.h"
#include "VoiceLanesIsa.h"

namespace tesk
{

namespace
{
// Each n advances every voice by one sample, adding their outputs in array order.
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

// One instruction set's compilation of the lanes.
struct Compilation
{
    bool (*render) (Voice* const (&)[numLaneVoices], float*, int) noexcept;
    void (*saturate) (float*, int, float) noexcept;
};

// The compilation a path renders with: the path's own where this processor
// runs it, else the widest narrower one; none for the scalar path.
const Compilation* compilationFor (LanePath path) noexcept
{
    static constexpr Compilation sse2 { lanepath::sse2::renderVoiceSums, lanepath::sse2::saturate };
#if TESK_HAVE_AVX2_PATH
    static constexpr Compilation avx2 { lanepath::avx2::renderVoiceSums, lanepath::avx2::saturate };
    static constexpr Compilation avx512 { lanepath::avx512::renderVoiceSums, lanepath::avx512::saturate };
    // For example, an avx512 request on a processor with only AVX2 gets the avx2 compilation.
    if (path == LanePath::avx512 && cpuRunsAvx512())
        return &avx512;
    if ((path == LanePath::avx2 || path == LanePath::avx512) && cpuRunsAvx2())
        return &avx2;
#endif
    if (path == LanePath::sse2 || path == LanePath::avx2 || path == LanePath::avx512)
        return &sse2;
    // Only LanePath::scalar, or a value outside the enumerators, gets here.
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
    // sse2 is always available, so it is the floor.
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
    // The lane render writes sums[count - 1], so a zero or negative count must not reach it.
    if (count <= 0)
        return;

    const Compilation* compilation = compilationFor (path);
    // A false return has rendered nothing, so the scalar loop starts from the voices' unchanged
    // state.
    if (compilation == nullptr || ! compilation->render (voices, sums, count))
        renderScalar (voices, sums, count);
}

void saturate (LanePath path, float* samples, int count, float drive) noexcept
{
    if (const Compilation* compilation = compilationFor (path))
    {
        compilation->saturate (samples, count, drive);
        return;
    }
    for (int n = 0; n < count; ++n)
        samples[n] = math::tanh (drive * samples[n]);
}

} // namespace tesk
