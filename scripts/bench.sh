#!/bin/sh
# Builds the release configuration and runs the benchmarks.
set -eu
. "$(dirname "$0")/common.sh"
"$ROOT/scripts/setup.sh"

BUILD="$ROOT/build/release"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORVIK_BUILD_TESTS=OFF -DORVIK_BUILD_BENCHMARKS=ON
cmake --build "$BUILD" --parallel "$JOBS" --target engine_benchmarks processor_benchmarks
"$BUILD/benchmarks/engine_benchmarks" "$@"
"$BUILD/benchmarks/processor_benchmarks" "$@"
