// The scalar functions of the engine's math (ScalarMath.h) as a kernel list.

#include "math/MathKernels.h"
#include "math/ScalarMath.h"

#include <math.h>

namespace tesk
{
namespace
{
template <float (*function) (float) noexcept>
void overArray (const float* in, float* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = function (in[i]);
}

template <float (*function) (float) noexcept>
void chain (float* lanes, int steps)
{
    for (int lane = 0; lane < 8; ++lane)
        for (int step = 0; step < steps; ++step)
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
    return { "scalar",
             {
                 entry<math::tanh> ("tanhf", ::tanhf),
                 entry<math::exp2> ("exp2f", ::exp2f),
                 entry<math::exp> ("expf", ::expf),
                 entry<math::sin> ("sinf", ::sinf),
                 entry<math::log> ("logf", ::logf),
             },
             5,
             nullptr };
}
} // namespace tesk
