#!/bin/sh
# Starts the standalone program under a virtual display with a throw-away
# home (no audio device, no saved settings), checks it is still running after
# a few seconds, then asks it to quit and expects a clean exit.
#   starts_and_quits.sh <program> [launcher closer]
# With a launcher (the Windows build's Wine wrapper) the program is started
# through it and closed as its close button closes it: the closer (Windows
# program close_window) sends WM_CLOSE to its main window, once that window
# is up (a few seconds are not always enough under load).
# Now and then a Wine start fails by itself, before the program runs. A
# program that ends before its window ever appears is reported as not
# started and is started once more; one that started and then failed is
# never started again.
# ORVIK_STANDALONE_SETTLE sets the seconds it must keep running (6).
set -eu
program="$1"
launcher="${2:-}"
closer="${3:-}"
settle="${ORVIK_STANDALONE_SETTLE:-6}"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# One start, under its own virtual display. Exit status 0: started and quit
# cleanly; 2: never started (through a launcher only); 1: anything else.
attempt() {
    HOME="$home" xvfb-run -a -s "-screen 0 1920x1200x24" sh -c '
        program="$1"; launcher="$2"; closer="$3"; settle="$4"
        if [ -n "$launcher" ]; then
            "$launcher" "$program" > "$HOME/out.log" 2>&1 &
        else
            "$program" > "$HOME/out.log" 2>&1 &
        fi
        pid=$!
        if [ -n "$launcher" ]; then
            title=$(basename "$program" .exe)
            waited=0
            until xdotool search --onlyvisible --name "^$title\$" > /dev/null 2>&1; do
                if ! kill -0 "$pid" 2>/dev/null; then
                    echo "the program ended before its window appeared"; cat "$HOME/out.log"; exit 2
                fi
                if [ "$waited" -ge 120 ]; then
                    echo "no window \"$title\" after 120 s"; cat "$HOME/out.log"
                    "$launcher" taskkill /f /im "$(basename "$program")" > /dev/null 2>&1
                    exit 1
                fi
                sleep 1; waited=$((waited + 1))
            done
        fi
        sleep "$settle"
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the program stopped on its own"; cat "$HOME/out.log"; exit 1
        fi
        if [ -n "$launcher" ]; then
            "$launcher" "$closer" "$title" || "$launcher" "$closer" "$title"
            # A program that stays open is ended, rather than left for the
            # test timeout.
            waited=0
            while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 60 ]; do
                sleep 1; waited=$((waited + 1))
            done
            if kill -0 "$pid" 2>/dev/null; then
                echo "still running 60 s after WM_CLOSE"; cat "$HOME/out.log"
                "$launcher" taskkill /f /im "$(basename "$program")" > /dev/null 2>&1
                exit 1
            fi
        else
            kill -INT "$pid"
        fi
        status=0
        wait "$pid" || status=$?
        if [ "$status" -ne 0 ]; then
            echo "exit status $status"; cat "$HOME/out.log"; exit 1
        fi
    ' sh "$program" "$launcher" "$closer" "$settle"
}

status=0
attempt || status=$?
if [ "$status" -eq 2 ]; then
    echo "the program did not start (Wine failed to start it, or it ended at once): starting it once more"
    status=0
    attempt || status=$?
    [ "$status" -ne 2 ] || echo "the program did not start a second time"
fi
[ "$status" -eq 0 ] || exit 1
echo "started and quit cleanly"
