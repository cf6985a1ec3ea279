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
    . "$3/scripts/standalone-window.sh"
    start_standalone "$program"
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
' sh "$program" "$out" "$ROOT"
echo "screenshots in $out"
