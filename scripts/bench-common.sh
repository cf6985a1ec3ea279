# Shared by the benchmark scripts (sourced after common.sh): runs of the
# processor benchmark collected as CSV rows, and the table of their medians.

# Where the rows go; removed when the script ends.
BENCH_RESULTS=$(mktemp)
trap 'rm -f "$BENCH_RESULTS"' EXIT

# Pins every run to the cores of ORVIK_BENCH_CPUS (a taskset list such as
# 4-7) when it is set.
bench_pin=""
if [ -n "${ORVIK_BENCH_CPUS:-}" ]; then
    bench_pin="taskset -c $ORVIK_BENCH_CPUS"
fi

# $1 the build's name in the table, $2 the benchmark filter, then the program
# (behind its launcher, if any): one run, its rows appended as
# "build,benchmark,real time in microseconds".
bench_run() {
    build=$1 filter=$2
    shift 2
    # shellcheck disable=SC2086
    $bench_pin "$@" --benchmark_filter="$filter" --benchmark_format=csv --benchmark_time_unit=us 2>/dev/null |
        awk -F, -v build="$build" '$1 ~ /^"BM_/ { gsub(/"/, "", $1); print build "," $1 "," $3 }' \
        >>"$BENCH_RESULTS"
}

# The table: a row per benchmark, a column per build (in the order of
# BENCH_ORDER, names separated by commas, when it is set; else in the order
# the builds first ran), each the median over the rounds in microseconds per
# block and, after the first column, its change against the first build: the
# median of the changes within each round, which the machine's slow drift
# moves the least (a round's runs follow each other within seconds).
bench_table() {
    awk -F, -v order="${BENCH_ORDER:-}" '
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
            if (!($2 in seenBenchmark)) { seenBenchmark[$2] = 1; benchmarks[++numBenchmarks] = $2 }
            if (!($1 in seenBuild)) { seenBuild[$1] = 1; builds[++numBuilds] = $1 }
        }
        END {
            if (order != "") numBuilds = split(order, builds, ",")
            printf "%-40s", "benchmark (median us per block)"
            for (b = 1; b <= numBuilds; b++) printf " %18s", builds[b]
            printf "\n"
            for (i = 1; i <= numBenchmarks; i++) {
                name = benchmarks[i]
                printf "%-40s", name
                first = median(builds[1] SUBSEP name)
                for (b = 1; b <= numBuilds; b++) {
                    m = median(builds[b] SUBSEP name)
                    # A build without the benchmark (a path it lacks) shows 0.
                    if (b == 1 || first <= 0 || m <= 0) {
                        printf " %18.1f", m
                        continue
                    }
                    # The round-by-round changes, as a series of their own.
                    key = "change" SUBSEP builds[b] SUBSEP name
                    n = count[builds[b] SUBSEP name] < count[builds[1] SUBSEP name] ? \
                        count[builds[b] SUBSEP name] : count[builds[1] SUBSEP name]
                    count[key] = 0
                    for (k = 1; k <= n; k++)
                        if (value[builds[1] SUBSEP name, k] > 0)
                            value[key, ++count[key]] = value[builds[b] SUBSEP name, k] / value[builds[1] SUBSEP name, k]
                    change = count[key] > 0 ? 100 * (median(key) - 1) : 0
                    printf " %9.1f (%+5.1f%%)", m, change
                }
                printf "\n"
            }
        }' "$BENCH_RESULTS"
}
