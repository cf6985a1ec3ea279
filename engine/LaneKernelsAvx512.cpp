#define TESK_LANES_ISA avx512
#include "LaneKernels.inc"

namespace tesk
{
LaneKernelList avx512LaneKernels() noexcept
{
    return avx512::laneKernelList ("avx512");
}

bool cpuRunsAvx512Kernels() noexcept
{
#ifdef _WIN32
    return false; // the AVX-512 compilation is not used on Windows
#else
    return cpuRunsAvx2Kernels() && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
           && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
#endif
}
} // namespace tesk
