#!/bin/sh
# Builds the test programs with sanitizers and runs their tests on a virtual
# display:
#  1. AddressSanitizer and UndefinedBehaviorSanitizer, without recovery:
#     every test of the build, the VST3 host test with the plug-in it loads
#     and the standalone program's test included (build/asan);
#  2. ThreadSanitizer: the tests labelled "threads", those of the programs
#     that run threads of their own (build/tsan).
# Each build compiles JUCE once for the plug-in's shared code (the VST3 host
# test a second time in the first) at -O1 and builds only the test programs
# and what their tests run: no benchmarks, no tools. A sanitizer report stops
# the test that made it, which fails. Run by scripts/test.sh after the Linux
# tests.
set -eu
. "$(dirname "$0")/common.sh"
"$ROOT/scripts/setup.sh"

# $1 build folder, $2 sanitizer options, then the targets to build.
build() {
    dir=$1 flags=$2
    shift 2
    cmake -S "$ROOT" -B "$dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1 -fno-omit-frame-pointer $flags" \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -g1 -fno-omit-frame-pointer $flags" \
        -DCMAKE_EXE_LINKER_FLAGS_DEBUG="$flags" \
        -DCMAKE_SHARED_LINKER_FLAGS_DEBUG="$flags" \
        -DCMAKE_MODULE_LINKER_FLAGS_DEBUG="$flags" \
        -DORVIK_TEST_BUILD=ON \
        -DORVIK_BUILD_BENCHMARKS=OFF \
        -DORVIK_BUILD_TOOLS=OFF
    cmake --build "$dir" --parallel "$JOBS" --target "$@"
}

# $1 build folder, then ctest options.
run_tests() {
    dir=$1
    shift
    (
        cd "$dir"
        xvfb-run -a -s "-screen 0 1920x1200x24" \
            ctest --output-on-failure --parallel "$JOBS" --timeout 1200 "$@"
    )
}

status=0

echo "sanitize: AddressSanitizer and UndefinedBehaviorSanitizer"
build "$ROOT/build/asan" "-fsanitize=address,undefined -fno-sanitize-recover=undefined" test_programs
ASAN_OPTIONS="detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1" \
    UBSAN_OPTIONS="print_stacktrace=1" \
    run_tests "$ROOT/build/asan" || status=$?

echo "sanitize: ThreadSanitizer"
build "$ROOT/build/tsan" "-fsanitize=thread" threaded_test_programs
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    run_tests "$ROOT/build/tsan" -L threads || status=$?

exit "$status"
