#!/bin/sh
# Installs what is needed, builds every test program and runs all tests:
# first the Linux build, then the Windows cross-build under Wine (skipped
# when ORVIK_SKIP_WINDOWS=1).
set -eu
. "$(dirname "$0")/common.sh"
"$ROOT/scripts/setup.sh"

BUILD="$ROOT/build/test"
# A debug configuration (JUCE's assertions and leak checks are on) with
# optimisation, so rendering tests run at a useful speed.
cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1" \
    -DCMAKE_C_FLAGS_DEBUG="-O1" \
    -DORVIK_TEST_BUILD=ON
cmake --build "$BUILD" --parallel "$JOBS"

# Panel tests and the standalone program need an X display: the whole run
# gets a virtual one.
status=0
(
    cd "$BUILD"
    xvfb-run -a -s "-screen 0 1920x1200x24" \
        ctest --output-on-failure --parallel "$JOBS" --timeout 1200
) || status=$?

# The test programs again, built with sanitizers: AddressSanitizer and
# UndefinedBehaviorSanitizer, then ThreadSanitizer (skipped when
# ORVIK_SKIP_SANITIZERS=1).
if [ "${ORVIK_SKIP_SANITIZERS:-0}" != 1 ]; then
    "$ROOT/scripts/sanitize.sh" || status=$?
fi

if [ "${ORVIK_SKIP_WINDOWS:-0}" != 1 ]; then
    "$ROOT/scripts/build-windows.sh" || status=$?
fi
exit "$status"
