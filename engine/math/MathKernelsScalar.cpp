// The scalar functions of the engine's math (ScalarMath.h) as a kernel list,
// and the lookups over every compilation's list.

#include "math/MathKernels.h"
#include "math/ScalarMath.h"

#include <cstring>

#include <math.h>

namespace tesk
{
namespace
{
// Applies the scalar function to each of `count` elements, one call per element; any count works
// here, including zero.
template <float (*function) (float) noexcept>
void overArray (const float* in, float* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = function (in[i]);
}

template <float (*function) (float) noexcept>
void chain (float* lanes, int steps)
{
    // Each lane's next input is 0.75 times its previous result plus 0.1, so every call waits on
    // the last one; a `steps` of zero or less leaves `lanes` as given.
    for (int step = 0; step < steps; ++step)
        for (int lane = 0; lane < numVoices; ++lane)
            lanes[lane] = function (lanes[lane] * 0.75f + 0.1f);
}

template <float (*function) (float) noexcept>
constexpr MathKernel entry (const char* name, float (*library) (float)) noexcept
{
    return { name, library, overArray<function>, chain<function> };
}
} // namespace

MathKernelList scalarMathKernels() noexcept
{
    constexpr MathKernel kernels[] = {
        entry<math::tanh> ("tanhf", ::tanhf), entry<math::exp2> ("exp2f", ::exp2f), entry<math::exp> ("expf", ::expf),
        entry<math::sin> ("sinf", ::sinf),    entry<math::log> ("logf", ::logf),
    };
    // The five entries must fit in the list's fixed array of maxKernelsPerList kernels.
    static_assert (sizeof (kernels) / sizeof (kernels[0]) <= maxKernelsPerList);

    // The scalar list has no clamp, so `limit` stays null.
    MathKernelList list { lanePathName (LanePath::scalar), {}, 0, nullptr };
    for (const MathKernel& kernel : kernels)
        list.kernels[list.count++] = kernel;
    return list;
}

bool isKernelOf (const MathKernel& kernel, const char* function) noexcept
{
    const std::size_t length = std::strlen (function);
    // A prefix match that must end at the name's end or a space: for "tanhf", "tanhf below 1"
    // matches, while "tanhfx" does not, and "tanh" does not match "tanhf".
    return std::strncmp (kernel.name, function, length) == 0
           && (kernel.name[length] == '\0' || kernel.name[length] == ' ');
}

MathKernelList mathKernels (LanePath path) noexcept
{
    // Each path's list, in the order of LanePath.
    static constexpr MathKernelList (*lists[])() noexcept = { scalarMathKernels,
#define TESK_LIST_OF_PATH(isa, cpuCheck) isa::mathKernelList,
                                                              TESK_LANE_COMPILATIONS (TESK_LIST_OF_PATH)
#undef TESK_LIST_OF_PATH
    };
    static_assert (sizeof (lists) / sizeof (lists[0]) == numLanePaths);

    const auto index = static_cast<int> (path);
    // An index outside the LanePath range falls back to the scalar list at index 0.
    return lists[index >= 0 && index < numLanePaths ? index : 0]();
}
} // namespace tesk
