/*
 * Answers whether the processor can run the AVX2 and AVX-512 compilations of the lanes, each asked
 * once and kept in a static; other compilers and targets always answer false.
 */
#include "lanes/CpuFeatures.h"

namespace tesk
{

bool cpuRunsAvx2() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool runs = []
    {
        __builtin_cpu_init(); // for a call made before the C++ runtime's constructors ran
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return runs;
#else
    return false;
#endif
}

bool cpuRunsAvx512() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Asking cpuRunsAvx2 first means AVX-512 is never reported without AVX2 and FMA, and its call
    // runs __builtin_cpu_init before the AVX-512 checks read the results.
    static const bool runs = cpuRunsAvx2() && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                             && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
    return runs;
#else
    return false;
#endif
}

} // namespace tesk
