# Shared by the Windows scripts (sourced after common.sh): where the MinGW
# libraries and the Wine prefix live, and how Wine is run. Both stay outside
# the repository; override them through the environment.
ORVIK_MINGW_PREFIX="${ORVIK_MINGW_PREFIX:-${HOME}/.cache/orvik-mingw}"
export ORVIK_MINGW_PREFIX
export WINEPREFIX="${WINEPREFIX:-${HOME}/.cache/orvik-wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine: Wine would offer to download them into every new
# prefix, and nothing here uses them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINDOWS_BUILD="$ROOT/build/windows"

# Cross-builds the release processor benchmark of the source tree $1 into
# the folder $2 (Google Benchmark for MinGW comes from
# "setup-windows.sh benchmark").
windows_benchmark() {
    cmake -S "$1" -B "$2" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64.cmake" -DORVIK_MINGW_PREFIX="$ORVIK_MINGW_PREFIX" \
        -DCMAKE_BUILD_TYPE=Release \
        -DORVIK_BUILD_TESTS=OFF -DORVIK_BUILD_TOOLS=OFF -DORVIK_BUILD_BENCHMARKS=ON
    cmake --build "$2" --parallel "$JOBS" --target processor_benchmarks
}
