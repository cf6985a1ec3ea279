#!/bin/bash
# Runs scripts/run-windows-tests.sh on fake test programs: sh scripts that
# print what a GoogleTest program prints under Wine (CR LF line ends
# included), or what a Wine start that failed leaves behind. Checks, program
# by program, the cases counted and how often it was started (a second start
# only when no GoogleTest output came), then the closing line and the exit
# status.
#   windows_test_run.sh <scripts/run-windows-tests.sh>
set -eu
driver="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build="$work/build"
mkdir -p "$build"
failures=0

# fake <name> <body>: a program that notes each start, then runs its body.
fake() {
    {
        echo "echo start >> '$work/$1.starts'"
        echo "$2"
    } >"$build/$1.exe"
}
ok() { printf '[ RUN      ] %s\r\n[       OK ] %s (1 ms)\r\n' "$1" "$1"; }
banner='printf "[==========] Running some tests.\r\n"'

fake passes "$banner; $(declare -f ok); ok A.One; ok A.Two
    printf '[ RUN      ] A.Skipped\r\n[  SKIPPED ] A.Skipped (0 ms)\r\n'
    printf '[  PASSED  ] 3 tests.\r\n'"
fake fails "$banner; $(declare -f ok); ok A.One
    echo '[ RUN      ] A.Two'; echo '[  FAILED  ] A.Two (3 ms)'
    echo '[ RUN      ] P/Q.R/0'; echo '[  FAILED  ] P/Q.R/0, where GetParam() = 4 (0 ms)'
    echo '[  FAILED  ] 2 tests, listed below:'
    echo '[  FAILED  ] A.Two'; echo '[  FAILED  ] P/Q.R/0, where GetParam() = 4'
    exit 1"
fake starts_second_time "[ \$(wc -l < '$work/starts_second_time.starts') = 1 ] && exit 1
    $banner; $(declare -f ok); ok A.One"
fake never_starts "echo 'wine: could not load kernel32.dll, status c0000135' >&2; exit 1"
fake crashes "$banner; $(declare -f ok); ok A.One
    echo '[ RUN      ] A.Two'; echo '[  FAILED  ] A.Two (2 ms)'; echo '[ RUN      ] A.Three'; exit 3"
fake ends_badly "$banner; $(declare -f ok); ok A.One; echo '[  PASSED  ] 1 test.'; exit 3"
fake writes_to_stderr "$banner; echo '[ RUN      ] A.One'; printf '[       OK'
    echo 'JUCE Assertion failure in Somewhere.h:12' >&2; echo ' ] A.One (1 ms)'"
fake hangs "$banner; echo '[ RUN      ] A.Slow'; sleep 60"

# name, cases passed, cases failed, starts
expected="passes 3 0 1
fails 1 2 1
starts_second_time 1 0 2
never_starts 0 1 2
crashes 1 2 1
ends_badly 1 1 1
writes_to_stderr 1 0 1
hangs 0 1 1
missing 0 1 0"

while read -r name passed failed starts; do
    printf '%s\t%s\t%s\n' "$name" "$build/$name.exe" "$build"
done <<<"$expected" >"$build/windows-test-programs.txt"
# The tests that are not GoogleTest programs come from ctest.
printf 'add_test(good true)\nadd_test(bad false)\n' >"$build/CTestTestfile.cmake"

status=0
ORVIK_WINE_RUN=sh ORVIK_WINDOWS_TEST_TIMEOUT=3 "$driver" "$build" 4 >"$work/log" 2>&1 || status=$?

check() {
    if ! eval "$1"; then
        echo "FAILED: $2"
        failures=$((failures + 1))
    fi
}
while read -r name passed failed starts; do
    check "grep -q '^windows: $name: $passed passed, $failed failed' '$work/log'" \
        "$name: $passed passed, $failed failed"
    made=0
    [ -f "$work/$name.starts" ] && made=$(wc -l <"$work/$name.starts")
    check "[ $made = $starts ]" "$name: started $starts times, not $made"
    retried=$([ "$starts" = 2 ] && echo 1 || echo 0)
    check "[ \$(grep -c '^windows: starting $name once more' '$work/log') = $retried ]" \
        "$name: started once more only after a failed start"
done <<<"$expected"
check "grep -q '^windows: missing: .*(not built' '$work/log'" "a program not built is reported"
check "grep -q '^windows: other tests: 1 passed, 1 failed' '$work/log'" "ctest's tests are counted"
check "[ \$(grep -c '^windows: WINE FAILED TO START never_starts' '$work/log') = 2 ]" \
    "each failed start is reported"
check "grep -q 'could not load kernel32.dll' '$work/log'" "Wine's own error text is shown"
check "grep -q '^JUCE Assertion failure in Somewhere.h:12$' '$work/log'" "the error output is shown"
check "grep -q '^\[       OK \] A.One (1 ms)$' '$work/log'" "the cases' own lines are in the log, CR removed"
check "[ \"\$(tail -n 1 '$work/log')\" = 'windows: 9 passed, 9 failed' ]" "the closing line counts every case"
check "[ $status != 0 ]" "a failed case fails the run"

# A run where the only trouble is one failed start passes.
grep -P '^(passes|starts_second_time)\t' "$build/windows-test-programs.txt" >"$build/list"
mv "$build/list" "$build/windows-test-programs.txt"
: >"$work/starts_second_time.starts"
printf 'add_test(good true)\n' >"$build/CTestTestfile.cmake"
status=0
ORVIK_WINE_RUN=sh "$driver" "$build" 4 >"$work/log" 2>&1 || status=$?
check "[ \"\$(tail -n 1 '$work/log')\" = 'windows: 5 passed, 0 failed' ] && [ $status = 0 ]" \
    "a run with one failed Wine start and no failed case passes"

if [ "$failures" != 0 ]; then
    echo "--- what the run printed:"
    cat "$work/log"
    exit 1
fi
echo "the Windows test run counts, retries and reports as expected"
