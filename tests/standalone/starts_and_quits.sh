#!/bin/sh
# Starts the standalone program under a virtual display with a throw-away
# home (no audio device, no saved settings), checks it is still running after
# a few seconds, then asks it to quit and expects a clean exit.
#   starts_and_quits.sh <program> [launcher closer]
# With a launcher (the Windows build's Wine wrapper) the program is started
# through it and closed as its close button closes it: the closer (Windows
# program close_window) sends WM_CLOSE to its main window, once that window
# is up (a few seconds are not always enough under load).
set -eu
program="$1"
launcher="${2:-}"
closer="${3:-}"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" xvfb-run -a -s "-screen 0 1920x1200x24" sh -c '
    program="$1"; launcher="$2"; closer="$3"
    if [ -n "$launcher" ]; then
        "$launcher" "$program" > "$HOME/out.log" 2>&1 &
    else
        "$program" > "$HOME/out.log" 2>&1 &
    fi
    pid=$!
    sleep 6
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program stopped on its own"; cat "$HOME/out.log"; exit 1
    fi
    if [ -n "$launcher" ]; then
        title=$(basename "$program" .exe)
        if ! timeout 120 xdotool search --sync --onlyvisible --name "^$title\$" > /dev/null 2>&1; then
            echo "no window \"$title\" after 120 s"; cat "$HOME/out.log"
            "$launcher" taskkill /f /im "$(basename "$program")" > /dev/null 2>&1
            exit 1
        fi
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
' sh "$program" "$launcher" "$closer"
echo "started and quit cleanly"
