#!/bin/bash
# Runs the tests of the Windows cross-build under Wine (and the display the
# caller provides):
#  - every GoogleTest program the build lists (windows-test-programs.txt, see
#    cmake/WindowsTestList.cmake) is started once with all its cases inside,
#    several programs side by side; each one's GoogleTest report is printed
#    whole when it ends;
#  - ctest runs the other tests, beside the programs.
# A program whose output holds no GoogleTest banner ("[==========]") never
# ran: Wine failed to start it. That is reported as such and the program is
# started once more. A program that ran is never started again, whatever its
# result.
# The last line counts the test cases: "windows: N passed, N failed". The
# exit status is non-zero if any case failed or any program did not run.
#   run-windows-tests.sh <test build folder> [programs side by side]
# ORVIK_WINE_RUN replaces scripts/wine-run.sh as the way programs are started
# (the script's own test starts its fake programs with sh).
set -u
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WINE_RUN=${ORVIK_WINE_RUN:-$ROOT/scripts/wine-run.sh}
BUILD=$(cd "$1" && pwd)
JOBS=${2:-$(nproc 2>/dev/null || echo 2)}
# A whole program may run for minutes under Wine; this only ends one that
# hangs.
TIMEOUT=${ORVIK_WINDOWS_TEST_TIMEOUT:-3600}
LIST="$BUILD/windows-test-programs.txt"
WORK="$BUILD/windows-test-logs"
rm -rf "$WORK"
mkdir -p "$WORK"

# Whole reports go out one at a time, so that programs ending together do not
# mix their lines.
say() {
    flock "$WORK/.lock" cat
}

# Counts the cases of a GoogleTest report; prints "passed failed". A case that
# started and never ended (the program crashed or hung in it) failed. Only
# the standard output is read: what the program writes to its error output
# (JUCE's assertion messages, Wine's own) is kept apart, since in one file it
# would land inside GoogleTest's lines and break them.
count_cases() {
    awk '
        /^\[ RUN      \] /                          { started++ }
        /^\[       OK \] /                          { passed++ }
        /^\[  SKIPPED \] .* \([0-9]+ ms\)$/         { passed++ }
        /^\[  FAILED  \] .* \([0-9]+ ms\)$/         { failed++ }
        END {
            unfinished = started - passed - failed
            if (unfinished > 0) failed += unfinished
            print passed + 0, failed + 0
        }' "$1"
}

run_program() {
    name=$1 program=$2 directory=$3
    log="$WORK/$name.log" errors="$WORK/$name.errors"
    if [ ! -f "$program" ]; then
        printf 'windows: %s: 0 passed, 1 failed (not built: %s is missing)\n' "$name" "$program" | say
        echo "0 1" >"$WORK/$name.result"
        return
    fi
    for start in 1 2; do
        began=$(date +%s)
        (cd "$directory" &&
            timeout -k 30 "$TIMEOUT" "$WINE_RUN" "$program" \
                --gtest_color=no --gtest_print_time=1) </dev/null >"$log.raw" 2>"$errors.raw"
        status=$?
        seconds=$(($(date +%s) - began))
        echo "$name" >>"$WORK/starts"
        tr -d '\r' <"$log.raw" >"$log"
        tr -d '\r' <"$errors.raw" >"$errors"
        rm -f "$log.raw" "$errors.raw"
        if grep -q '^\[==========\] ' "$log"; then
            break
        fi
        {
            printf 'windows: WINE FAILED TO START %s: no GoogleTest output, exit status %s after %s s' \
                "$name" "$status" "$seconds"
            if [ -s "$log" ] || [ -s "$errors" ]; then
                echo "; it printed:"
                cat "$log" "$errors" | sed 's/^/    /'
            else
                echo "; it printed nothing"
            fi
            if [ "$start" = 1 ]; then
                echo "windows: starting $name once more"
            else
                echo "windows: $name: 0 passed, 1 failed (Wine failed to start it twice)"
                echo
            fi
        } | say
        if [ "$start" = 2 ]; then
            echo "0 1" >"$WORK/$name.result"
            return
        fi
    done

    read -r passed failed < <(count_cases "$log")
    verdict=""
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
        verdict=" (stopped after $TIMEOUT s)"
    fi
    # Every case done and still a failing status: the program itself went
    # wrong (a crash on exit, a leak reported at the end); one more failure.
    if [ "$status" != 0 ] && [ "$failed" = 0 ]; then
        failed=1
        verdict="$verdict (its cases passed, but it ended with exit status $status)"
    fi
    echo "$passed $failed" >"$WORK/$name.result"
    {
        echo "----- $name -----"
        cat "$log"
        if [ -s "$errors" ]; then
            echo "----- $name, on its error output -----"
            cat "$errors"
        fi
        echo "windows: $name: $passed passed, $failed failed in $seconds s$verdict"
        echo
    } | say
}

run_ctest() {
    log="$WORK/ctest.log"
    (cd "$BUILD" && ctest --output-on-failure --timeout 1200) </dev/null >"$log" 2>&1
    status=$?
    # "100% tests passed, 0 tests failed out of 1", or "No tests were found".
    summary=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log")
    if [ -n "$summary" ]; then
        read -r failed total <<<"$summary"
        passed=$((total - failed))
    elif grep -q '^No tests were found' "$log"; then
        passed=0 failed=0
    else
        passed=0 failed=1
    fi
    if [ "$status" != 0 ] && [ "$failed" = 0 ]; then
        failed=1
    fi
    echo "$passed $failed" >"$WORK/ctest.result"
    {
        echo "----- other tests (ctest) -----"
        cat "$log"
        echo "windows: other tests: $passed passed, $failed failed"
        echo
    } | say
}

if [ ! -f "$LIST" ]; then
    echo "windows: $LIST is missing: the test build was not configured"
    echo "windows: 0 passed, 1 failed"
    exit 1
fi

programs=$(wc -l <"$LIST")
echo "windows: $programs GoogleTest programs, up to $JOBS side by side, and ctest for the other tests"
started=$(date +%s)
running=0
run_ctest &
running=$((running + 1))
while IFS=$'\t' read -r name program directory; do
    if [ "$running" -ge "$JOBS" ]; then
        wait -n
        running=$((running - 1))
    fi
    run_program "$name" "$program" "$directory" &
    running=$((running + 1))
done <"$LIST"
wait

# A job that left no result (killed from outside) counts as one failure.
passed=0 failed=0
while IFS=$'\t' read -r name program directory; do
    if [ -f "$WORK/$name.result" ]; then
        read -r p f <"$WORK/$name.result"
    else
        echo "windows: $name: no result"
        p=0 f=1
    fi
    if [ "$f" != 0 ]; then
        label=$name
        [ "$name" = ctest ] && label="other tests"
        echo "windows: $label: $f failed (its report is above)"
    fi
    passed=$((passed + p)) failed=$((failed + f))
done < <(cat "$LIST"; printf 'ctest\n')
starts=0
if [ -f "$WORK/starts" ]; then
    starts=$(wc -l <"$WORK/starts")
fi
echo "windows: $programs GoogleTest programs in $starts Wine starts, $(($(date +%s) - started)) s"
echo "windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
