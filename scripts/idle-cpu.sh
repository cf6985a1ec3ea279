#!/bin/sh
# Measures what the standalone program costs with its window open and nothing
# happening: it starts the program on a virtual display, lets it settle, then
# reads the process's CPU time (user + system, all threads) from /proc before
# and after an idle period and prints it as a share of one core.
#   scripts/idle-cpu.sh [program] [seconds]
# Builds the release program first when no program is given.
set -eu
. "$(dirname "$0")/common.sh"
if [ $# -ge 1 ]; then
    program="$1"
else
    build_release OrvikVeltrana_Standalone
    program="$RELEASE_BUILD/OrvikVeltrana_artefacts/Release/Standalone/Orvik Veltrana"
fi
seconds="${2:-10}"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" xvfb-run -a -s "-screen 0 1920x1200x24" sh -c '
    program="$1"; seconds="$2"
    . "$3/scripts/standalone-window.sh"
    start_standalone "$program"
    # Start-up (decoding pictures, first paint) is not what is measured.
    sleep 3

    # utime and stime are fields 14 and 15; the program name in field 2 holds
    # a space, so count from the closing parenthesis.
    ticks() { sed "s/.*) //" "/proc/$pid/stat" | awk "{ print \$12 + \$13 }"; }
    before=$(ticks)
    start=$(date +%s.%N)
    sleep "$seconds"
    after=$(ticks)
    end=$(date +%s.%N)
    kill -INT "$pid"
    wait "$pid" || true

    hz=$(getconf CLK_TCK)
    awk -v b="$before" -v a="$after" -v hz="$hz" -v s="$start" -v e="$end" "BEGIN {
        cpu = (a - b) / hz; wall = e - s;
        printf \"idle window: %.2f s CPU in %.2f s = %.2f %% of a core\\n\", cpu, wall, 100 * cpu / wall }"
' sh "$program" "$seconds" "$ROOT"
