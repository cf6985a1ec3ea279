/*
 * Sends voice summing and saturation to the lane compilation that the requested path resolves to,
 * or to scalar loops when the path has none. compilationFor indexes compilations by
 * runnableLanePath, whose null first entry stands for the scalar path.
 */
#include "lanes/VoiceLanes.h"

#include "lanes/Compilations.h"
#include "math/ScalarMath.h"

namespace tesk
{

namespace
{
void renderScalar (Voice* const (&voices)[numVoices], float* sums, int count) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        float sum = 0.0f;
        // Voices are added in array order, sample by sample, which fixes the order of the float
        // additions the lane paths must match.
        for (Voice* v : voices)
            sum += v->renderSample();
        sums[n] = sum;
    }
}

// Each path's compilation, in the order of LanePath; none for the scalar path.
const LaneCompilation* const compilations[] = { nullptr,
#define TESK_COMPILATION_OF_PATH(isa, cpuCheck) &isa::compilation,
                                                TESK_LANE_COMPILATIONS (TESK_COMPILATION_OF_PATH)
#undef TESK_COMPILATION_OF_PATH
};

// One entry per LanePath keeps compilationFor's index in bounds.
static_assert (sizeof (compilations) / sizeof (compilations[0]) == numLanePaths);

// The compilation a request for the path renders with (none: the scalar voices).
const LaneCompilation* compilationFor (LanePath path) noexcept
{
    return compilations[static_cast<int> (runnableLanePath (path))];
}
} // namespace

void renderVoiceSums (LanePath path, Voice* const (&voices)[numVoices], float* sums, int count) noexcept
{
    if (count <= 0)
        return;

    const LaneCompilation* compilation = compilationFor (path);
    // A false return from the compilation means the voices could not be rendered in lanes, so the
    // scalar loop renders them.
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
