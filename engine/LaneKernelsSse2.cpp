// Instantiates LaneKernels.inc in the sse2 namespace and returns its kernel list.
#define TESK_LANES_ISA sse2
#include "LaneKernels.inc"

namespace tesk
{
LaneKernelList sse2LaneKernels() noexcept
{
    return sse2::laneKernelList ("sse2");
}
} // namespace tesk
