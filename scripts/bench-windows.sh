#!/bin/sh
# The Windows build beside the Linux build on this machine: builds the
# release processor benchmark of both (the Windows one cross-built with
# MinGW-w64 and run under Wine, Google Benchmark built for it by
# scripts/setup-windows.sh) and runs them in alternating rounds, so that the
# machine's drift falls on both alike. Prints, per benchmark (sound, notes
# held, path), the median time of one 512-sample block in each build and
# the Windows/Linux ratio.
#   bench-windows.sh [rounds] [benchmark filter]
# Defaults: 5 rounds of the 8-note benchmarks. ORVIK_BENCH_CPUS pins both
# programs to these cores (a taskset list such as 4-7).
set -eu
. "$(dirname "$0")/common.sh"
. "$ROOT/scripts/windows-common.sh"
rounds="${1:-5}"
filter="${2:-notes:8}"

build_release processor_benchmarks
"$ROOT/scripts/setup-windows.sh" benchmark
WINDOWS_BENCH="$ROOT/build/windows-bench"
cmake -S "$ROOT" -B "$WINDOWS_BENCH" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DORVIK_MINGW_PREFIX="$ORVIK_MINGW_PREFIX" \
    -DCMAKE_BUILD_TYPE=Release \
    -DORVIK_BUILD_TESTS=OFF -DORVIK_BUILD_TOOLS=OFF -DORVIK_BUILD_BENCHMARKS=ON
cmake --build "$WINDOWS_BENCH" --parallel "$JOBS" --target processor_benchmarks

pin=""
if [ -n "${ORVIK_BENCH_CPUS:-}" ]; then
    pin="taskset -c $ORVIK_BENCH_CPUS"
fi
results=$(mktemp)
trap 'rm -f "$results"' EXIT

# $1 build name, then the program (behind its launcher): one run, its CSV rows
# appended as "build,name,real time in microseconds".
run() {
    build=$1
    shift
    # shellcheck disable=SC2086
    $pin "$@" --benchmark_filter="$filter" --benchmark_format=csv --benchmark_time_unit=us 2>/dev/null |
        awk -F, -v build="$build" '$1 ~ /^"BM_/ { gsub(/"/, "", $1); print build "," $1 "," $3 }' \
        >>"$results"
}

round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round of $rounds"
    run linux "$RELEASE_BUILD/benchmarks/processor_benchmarks"
    run windows "$ROOT/scripts/wine-run.sh" "$WINDOWS_BENCH/benchmarks/processor_benchmarks.exe"
    round=$((round + 1))
done

echo
awk -F, '
    function median(key,    n, i, j, v, tmp) {
        n = count[key]
        for (i = 1; i <= n; i++) v[i] = value[key, i]
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && v[j - 1] > v[j]; j--) { tmp = v[j]; v[j] = v[j - 1]; v[j - 1] = tmp }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    {
        key = $1 SUBSEP $2
        value[key, ++count[key]] = $3
        if (!($2 in seen)) { seen[$2] = 1; names[++numNames] = $2 }
    }
    END {
        printf "%-40s %12s %12s %9s\n", "benchmark (median of rounds)", "linux us", "windows us", "win/linux"
        for (i = 1; i <= numNames; i++) {
            name = names[i]
            l = median("linux" SUBSEP name)
            w = median("windows" SUBSEP name)
            printf "%-40s %12.1f %12.1f %9.3f\n", name, l, w, (l > 0 ? w / l : 0)
        }
    }' "$results"
