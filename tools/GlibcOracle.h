#pragma once

// glibc 2.36 as the oracle of the engine's math (ScalarMath.h, LaneMath.h):
// the proof and the tests compare the kernels with its plain (non-FMA)
// builds of the functions. On a processor with FMA and AVX2, glibc picks
// its FMA builds, which round differently on a few inputs of expf and sinf
// (and may on logf's and powf's); told to ignore both features through
// GLIBC_TUNABLES, it runs the plain builds everywhere.

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__GLIBC__)
# include <gnu/libc-version.h>
# include <unistd.h>
#endif

namespace oracle
{

inline constexpr const char* plainBuildTunables = "glibc.cpu.hwcaps=-AVX2,-FMA";

// True where the C library is glibc 2.36, the version the kernels follow.
inline bool libraryIsTheOracle()
{
#if defined(__GLIBC__)
    return std::strcmp (gnu_get_libc_version(), "2.36") == 0;
#else
    return false;
#endif
}

// True when glibc was told to run its plain builds.
inline bool runsPlainBuilds()
{
    const char* tunables = std::getenv ("GLIBC_TUNABLES");
    return tunables != nullptr && std::strstr (tunables, plainBuildTunables) != nullptr;
}

// For a program's main, first thing: on glibc 2.36, unless it already runs
// the plain builds, starts the program again (same arguments) with them. The
// library picks its builds when the program loads, so it cannot be told
// later. Elsewhere (no oracle to run), or should the restart fail, it
// returns.
inline void restartWithPlainBuilds (char** argv)
{
#if defined(__GLIBC__)
    if (runsPlainBuilds() || ! libraryIsTheOracle())
        return;
    const char* current = std::getenv ("GLIBC_TUNABLES");
    const std::string tunables = current != nullptr && *current != '\0'
                                     ? std::string (current) + ":" + plainBuildTunables
                                     : std::string (plainBuildTunables);
    setenv ("GLIBC_TUNABLES", tunables.c_str(), 1);
    execv ("/proc/self/exe", argv);
#else
    static_cast<void> (argv);
#endif
}

} // namespace oracle
