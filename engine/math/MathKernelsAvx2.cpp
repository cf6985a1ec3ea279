#define TESK_LANES_ISA avx2
#include "math/MathKernels.inc"

namespace tesk
{
MathKernelList avx2MathKernels() noexcept
{
    return avx2::mathKernelList ("avx2");
}
} // namespace tesk
