#pragma once

// What the processor the engine runs on can execute, beyond the x86-64
// baseline (SSE2): the one place that decides which compilations of the
// lanes may run. Both also need the operating system to keep the wider
// registers; GCC's checks include that.

namespace tesk
{

// AVX2 with FMA.
bool cpuRunsAvx2() noexcept;

// AVX-512 F, VL, DQ and BW, besides AVX2 with FMA.
bool cpuRunsAvx512() noexcept;

} // namespace tesk
