#!/bin/sh
# Starts the standalone program under a virtual display with a throw-away
# home (no audio device, no saved settings), checks it is still running after
# a few seconds, then quits it with SIGINT and expects a clean exit.
set -eu
program="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" xvfb-run -a -s "-screen 0 1920x1200x24" sh -c '
    "$1" > "$HOME/out.log" 2>&1 &
    pid=$!
    sleep 4
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program stopped on its own"; cat "$HOME/out.log"; exit 1
    fi
    kill -INT "$pid"
    status=0
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "exit status $status"; cat "$HOME/out.log"; exit 1
    fi
' sh "$program"
echo "started and quit cleanly"
