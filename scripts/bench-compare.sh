#!/bin/sh
# This checkout's processor benchmark beside an earlier revision's, and
# beside a second copy of this checkout's own program, whose difference from
# the first shows the noise of the comparison (a machine like this one
# drifts by a quarter over minutes). The programs take turns benchmark by
# benchmark within every round, in a new random order at every turn, so that
# the drift falls on all of them alike. The table gives each program's median
# time of one 512-sample block and its change against the earlier revision.
#   bench-compare.sh REV [rounds] [benchmark filter]
# Defaults: 7 rounds of the 8-note benchmarks, on every path. REV is checked
# out into build/compare/REV (a git worktree) and built there.
# ORVIK_BENCH_CPUS pins the programs to these cores (a taskset list such as
# 4-7). ORVIK_BENCH_WINDOWS=1 also cross-builds both revisions for Windows
# and runs them under Wine, in the same turns.
set -eu
. "$(dirname "$0")/common.sh"
. "$ROOT/scripts/bench-common.sh"
rev="${1:?usage: bench-compare.sh REV [rounds] [filter]}"
rounds="${2:-7}"
filter="${3:-notes:8}"
windows="${ORVIK_BENCH_WINDOWS:-0}"

COMPARE="$ROOT/build/compare"
OLD_SOURCE="$COMPARE/$rev"
mkdir -p "$COMPARE"
if [ ! -d "$OLD_SOURCE" ]; then
    git -C "$ROOT" worktree add --detach "$OLD_SOURCE" "$rev"
fi

# Linux: this checkout's release build, the earlier revision's, and a copy.
build_release processor_benchmarks
build_release_of "$OLD_SOURCE" "$OLD_SOURCE/build-release" processor_benchmarks
cp "$RELEASE_BUILD/benchmarks/processor_benchmarks" "$COMPARE/processor_benchmarks-copy"
set -- "$rev" "$OLD_SOURCE/build-release/benchmarks/processor_benchmarks" \
    new "$RELEASE_BUILD/benchmarks/processor_benchmarks" \
    copy "$COMPARE/processor_benchmarks-copy"

# Windows: the same three, cross-built, each run through scripts/wine-run.sh.
if [ "$windows" = 1 ]; then
    . "$ROOT/scripts/windows-common.sh"
    "$ROOT/scripts/setup-windows.sh" benchmark
    windows_benchmark "$ROOT" "$ROOT/build/windows-bench"
    windows_benchmark "$OLD_SOURCE" "$OLD_SOURCE/build-windows-bench"
    cp "$ROOT/build/windows-bench/benchmarks/processor_benchmarks.exe" "$COMPARE/processor_benchmarks-copy.exe"
    set -- "$@" "windows $rev" "$OLD_SOURCE/build-windows-bench/benchmarks/processor_benchmarks.exe" \
        "windows new" "$ROOT/build/windows-bench/benchmarks/processor_benchmarks.exe" \
        "windows copy" "$COMPARE/processor_benchmarks-copy.exe"
fi

benchmarks=$("$RELEASE_BUILD/benchmarks/processor_benchmarks" --benchmark_list_tests --benchmark_filter="$filter")
round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round of $rounds"
    for benchmark in $benchmarks; do
        # The programs as pairs of arguments, name then program, taken in a
        # random order.
        for i in $(seq 1 2 "$#" | shuf); do
            eval "name=\${$i}; program=\${$((i + 1))}"
            case "$program" in
                *.exe) bench_run "$name" "^$benchmark\$" "$ROOT/scripts/wine-run.sh" "$program" ;;
                *) bench_run "$name" "^$benchmark\$" "$program" ;;
            esac
        done
    done
    round=$((round + 1))
done
echo
BENCH_ORDER=$(i=1; while [ "$i" -lt "$#" ]; do eval "printf '%s,' \"\${$i}\""; i=$((i + 2)); done)
BENCH_ORDER=${BENCH_ORDER%,} bench_table
