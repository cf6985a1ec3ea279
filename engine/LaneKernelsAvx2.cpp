// Instantiates LaneKernels.inc for AVX2; callers may use its list only when the running CPU
// reports both AVX2 and FMA.
#define TESK_LANES_ISA avx2
#include "LaneKernels.inc"

namespace tesk
{
LaneKernelList avx2LaneKernels() noexcept
{
    return avx2::laneKernelList ("avx2");
}

bool cpuRunsAvx2Kernels() noexcept
{
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
} // namespace tesk
