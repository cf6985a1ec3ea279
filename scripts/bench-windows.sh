#!/bin/sh
# The Windows build beside the Linux build on this machine: builds the
# release processor benchmark of both (the Windows one cross-built with
# MinGW-w64 and run under Wine, Google Benchmark built for it by
# scripts/setup-windows.sh) and runs them in alternating rounds, so that the
# machine's drift falls on both alike. Prints, per benchmark (sound, notes
# held, path), the median time of one 512-sample block in each build and
# the Windows build's change against the Linux one.
#   bench-windows.sh [rounds] [benchmark filter]
# Defaults: 5 rounds of the 8-note benchmarks. ORVIK_BENCH_CPUS pins both
# programs to these cores (a taskset list such as 4-7). To put an earlier
# revision beside both: ORVIK_BENCH_WINDOWS=1 scripts/bench-compare.sh.
set -eu
. "$(dirname "$0")/common.sh"
. "$ROOT/scripts/windows-common.sh"
. "$ROOT/scripts/bench-common.sh"
rounds="${1:-5}"
filter="${2:-notes:8}"

build_release processor_benchmarks
"$ROOT/scripts/setup-windows.sh" benchmark
WINDOWS_BENCH="$ROOT/build/windows-bench"
windows_benchmark "$ROOT" "$WINDOWS_BENCH"

round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round of $rounds"
    bench_run linux "$filter" "$RELEASE_BUILD/benchmarks/processor_benchmarks"
    bench_run windows "$filter" "$ROOT/scripts/wine-run.sh" "$WINDOWS_BENCH/benchmarks/processor_benchmarks.exe"
    round=$((round + 1))
done
echo
bench_table
