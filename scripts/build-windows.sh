#!/bin/sh
# Cross-builds the Windows x86-64 deliverables with MinGW-w64 and runs the
# tests under Wine and Xvfb (scripts/run-windows-tests.sh: each GoogleTest
# program once, all its cases inside). Extra arguments go to both CMake
# configure steps. The last line counts the test cases run under Wine:
# "windows: N passed, N failed".
#   build/windows       the deliverables, release configuration:
#       OrvikVeltrana_artefacts/Release/Standalone/Orvik Veltrana.exe
#       OrvikVeltrana_artefacts/Release/VST3/Orvik Veltrana.vst3
#   build/windows-test  the test programs, in the configuration of
#                       scripts/test.sh (debug with -O1, JUCE assertions
#                       reported to the tests, modal loops allowed), which a
#                       release deliverable must not carry.
set -eu
. "$(dirname "$0")/common.sh"
. "$ROOT/scripts/windows-common.sh"
"$ROOT/scripts/setup-windows.sh"

TEST_BUILD="$ROOT/build/windows-test"
TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"

# Whatever stops the script before the tests, its last line says so.
tests_ran=0
trap '[ "$tests_ran" = 1 ] || echo "windows: stopped before any test ran"' EXIT

# 1. The deliverables: they must build.
cmake -S "$ROOT" -B "$WINDOWS_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DORVIK_MINGW_PREFIX="$ORVIK_MINGW_PREFIX" \
    -DCMAKE_BUILD_TYPE=Release \
    -DORVIK_BUILD_TESTS=OFF \
    -DORVIK_BUILD_BENCHMARKS=OFF \
    "$@"
cmake --build "$WINDOWS_BUILD" --parallel "$JOBS" --target OrvikVeltrana_Standalone OrvikVeltrana_VST3

ARTEFACTS="$WINDOWS_BUILD/OrvikVeltrana_artefacts/Release"
echo
echo "Windows deliverables:"
echo "  $ARTEFACTS/Standalone/Orvik Veltrana.exe"
echo "  $ARTEFACTS/VST3/Orvik Veltrana.vst3  (DLL: Contents/x86_64-win/Orvik Veltrana.vst3)"

# 2. The test programs (and the small tools). One that fails to compile does
#    not stop the others (ninja -k 0); the test run reports it as not built.
status=0
cmake -S "$ROOT" -B "$TEST_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DORVIK_MINGW_PREFIX="$ORVIK_MINGW_PREFIX" \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1" \
    -DCMAKE_C_FLAGS_DEBUG="-O1" \
    -DORVIK_TEST_BUILD=ON \
    -DORVIK_BUILD_BENCHMARKS=OFF \
    "$@"
cmake --build "$TEST_BUILD" --parallel "$JOBS" -- -k 0 || status=$?

# 3. The tests, through Wine, on one Xvfb display for the whole run; Wine's
#    server is let go before the display goes away.
tests_ran=1
xvfb-run -a -s "-screen 0 1920x1200x24" sh -c \
    '"$1" "$2" "$3"; s=$?; wineserver -w; exit $s' \
    sh "$ROOT/scripts/run-windows-tests.sh" "$TEST_BUILD" "$JOBS" || status=$?
exit "$status"
