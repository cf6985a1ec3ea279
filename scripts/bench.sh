#!/bin/sh
# Builds the release configuration and runs the benchmarks.
set -eu
. "$(dirname "$0")/common.sh"
build_release engine_benchmarks processor_benchmarks
"$RELEASE_BUILD/benchmarks/engine_benchmarks" "$@"
"$RELEASE_BUILD/benchmarks/processor_benchmarks" "$@"
