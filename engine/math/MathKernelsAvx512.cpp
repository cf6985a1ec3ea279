#define TESK_LANES_ISA avx512
#include "math/MathKernels.inc"

namespace tesk
{
MathKernelList avx512MathKernels() noexcept
{
    return avx512::mathKernelList ("avx512");
}
} // namespace tesk
