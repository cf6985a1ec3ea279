#!/bin/sh
# Starts the standalone program on a virtual display and takes screenshots of
# its window at the reference size and at the smallest and largest sizes.
#   scripts/screenshots.sh [program] [output folder]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
program="${1:-$ROOT/build/release/OrvikVeltrana_artefacts/Release/Standalone/Orvik Veltrana}"
out="${2:-$ROOT/build/screenshots}"
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" xvfb-run -a -s "-screen 0 2200x1400x24" sh -c '
    program="$1"; out="$2"
    "$program" > "$HOME/log.txt" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 50); do
        window=$(xdotool search --name "Orvik Veltrana" 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || { echo "no window"; cat "$HOME/log.txt"; kill "$pid"; exit 1; }
    xdotool windowmove "$window" 0 0
    sleep 2
    import -window root "$out/panel-1440x900.png"
    for size in "1080 675" "1920 1200"; do
        set -- $size
        xdotool windowmove "$window" 0 0
        xdotool windowsize "$window" "$1" "$(( $2 + 30 ))"
        sleep 1.5
        import -window root "$out/panel-$1x$2.png"
    done
    kill -INT "$pid"
    wait "$pid" || true
' sh "$program" "$out"
echo "screenshots in $out"
