#!/bin/bash
# Runs tests/standalone/starts_and_quits.sh, the standalone program's test, on
# fake programs started through a fake launcher, as the Windows build starts
# its program through Wine: one that starts, one whose first start fails
# before it runs (as a Wine start now and then does), one that never starts
# and one that starts and then stops on its own. Checks each one's result and
# how often it was started: a second start only for a program that never
# showed its window.
#   standalone_test_run.sh <tests/standalone/starts_and_quits.sh>
set -eu
script="$1"
work=$(mktemp -d)
trap 'pkill -f "xclock -title Fake" 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0

# The launcher runs a program (or the closer) with sh; taskkill ends the
# fake's window.
cat >"$work/launcher" <<LAUNCHER
#!/bin/sh
if [ "\$1" = taskkill ]; then pkill -f "xclock -title Fake" || true; exit 0; fi
exec sh "\$@"
LAUNCHER
chmod +x "$work/launcher"
# The closer ends the window of the title it is given.
cat >"$work/closer" <<CLOSER
kill "\$(cat "$work/\$1.pid")"
CLOSER

# fake <name> <body>: a program that notes each start, then runs its body;
# `window` shows its window until the closer ends it.
fake() {
    {
        echo "echo start >> '$work/$1.starts'"
        echo "window() { xclock -title '$1' & echo \$! > '$work/$1.pid'; wait \$!; exit 0; }"
        echo "$2"
    } >"$work/$1.exe"
}
fake FakeStarts "window"
fake FakeStartsSecondTime "[ \$(wc -l < '$work/FakeStartsSecondTime.starts') = 1 ] && exit 1; window"
fake FakeNeverStarts "echo 'wine: could not load kernel32.dll, status c0000135' >&2; exit 1"
# Its window shows long enough to be seen (the test looks once a second),
# however slowly it comes up on a busy machine, and it is gone before the
# test's few seconds are over.
fake FakeStopsOnItsOwn "xclock -title FakeStopsOnItsOwn & n=0; until xdotool search --onlyvisible --name '^FakeStopsOnItsOwn\$' >/dev/null 2>&1 || [ \$n -ge 600 ]; do n=\$((n + 1)); sleep 0.1; done; sleep 2.5; kill \$!; exit 3"

# name, expected exit status, starts, seconds it must keep running
while read -r name expected starts settle; do
    status=0
    output=$(ORVIK_STANDALONE_SETTLE=$settle sh "$script" "$work/$name.exe" "$work/launcher" "$work/closer" 2>&1) \
        || status=$?
    started=$(wc -l <"$work/$name.starts")
    if [ "$status" -ne "$expected" ] || [ "$started" -ne "$starts" ]; then
        echo "$name: exit status $status (expected $expected), started $started times (expected $starts)"
        echo "$output"
        failures=$((failures + 1))
    fi
done <<'CASES'
FakeStarts 0 1 1
FakeStartsSecondTime 0 2 1
FakeNeverStarts 1 2 1
FakeStopsOnItsOwn 1 1 5
CASES

[ "$failures" -eq 0 ] && echo "the standalone test's runs are as expected"
exit "$failures"
