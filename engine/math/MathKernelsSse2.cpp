#define TESK_LANES_ISA sse2
#include "math/MathKernels.inc"

namespace tesk
{
MathKernelList sse2MathKernels() noexcept
{
    return sse2::mathKernelList ("sse2");
}
} // namespace tesk
