#pragma once

// The ways the engine renders its eight voices, in one table.
//
// The scalar path is the reference of the sound: Voice::renderSample, voice
// after voice. Every other path renders the eight side by side, one voice per
// lane of its vectors, from the same source compiled once per instruction set
// (engine/lanes); all give the same samples. TESK_LANE_COMPILATIONS is the
// one place that names those compilations: the paths and their names here,
// the lanes' entry points (lanes/Compilations.h) and the math kernel lists
// (math/MathKernels.h) are made from it, so the compiler points at whatever a
// new compilation still lacks.

#include <cstdint>

namespace tesk
{

// The engine renders eight voices, and its fast path holds one of them in
// each lane of its vectors: the voice count and the lane count are this one
// number.
inline constexpr int numVoices = 8;

// The compilations of the lanes, narrowest first: each one's instruction set
// (the name of its path and of its namespace) and the check that this
// processor runs it (LanePaths.cpp). The compiler options that make each are
// in engine/CMakeLists.txt. avx512 is the avx2 step with AVX-512's mask and
// register files, kept 256 bits wide.
#define TESK_LANE_COMPILATIONS(COMPILATION)                                                                            \
 COMPILATION (sse2, cpuRunsSse2)                                                                                       \
 COMPILATION (avx2, cpuRunsAvx2)                                                                                       \
 COMPILATION (avx512, cpuRunsAvx512)

enum class LanePath : int32_t
{
    scalar = 0, // Voice::renderSample, voice after voice: the reference
#define TESK_LANE_PATH(isa, cpuCheck) isa,
    TESK_LANE_COMPILATIONS (TESK_LANE_PATH)
#undef TESK_LANE_PATH
};

// Every path, the scalar one first, then the compilations narrowest first.
inline constexpr LanePath lanePaths[] = { LanePath::scalar,
#define TESK_LANE_PATH(isa, cpuCheck) LanePath::isa,
                                          TESK_LANE_COMPILATIONS (TESK_LANE_PATH)
#undef TESK_LANE_PATH
};

inline constexpr int numLanePaths = static_cast<int> (sizeof (lanePaths) / sizeof (lanePaths[0]));

// "scalar", "sse2", "avx2" or "avx512"; "unknown" for a number no path has.
const char* lanePathName (LanePath path) noexcept;

// Whether this processor runs the path (the scalar one and SSE2, the x86-64
// baseline, everywhere).
bool isLanePathAvailable (LanePath path) noexcept;

// The fastest path this processor runs.
LanePath fastestLanePath() noexcept;

// The path that a request for `path` renders with: the path itself where
// this processor runs it, else the widest narrower one it runs; the scalar
// path for a number no path has.
LanePath runnableLanePath (LanePath path) noexcept;

} // namespace tesk
