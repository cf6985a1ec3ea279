#!/bin/sh
# Starts the Windows standalone program under Wine on a virtual display,
# takes a screenshot once its window is up, then quits it the way a user
# would (WM_CLOSE, so it saves its settings) and checks it ended.
#   scripts/screenshot-windows.sh [out.png]
# Build first with scripts/build-windows.sh. The program starts with no saved
# settings: any it has in the Wine prefix are moved aside for the run and put
# back afterwards. (The window's title bar is JUCE's own, so it shows
# although Xvfb has no window manager.)
set -eu
. "$(dirname "$0")/common.sh"
. "$ROOT/scripts/windows-common.sh"

EXE="$WINDOWS_BUILD/OrvikVeltrana_artefacts/Release/Standalone/Orvik Veltrana.exe"
OUT=$(realpath -m "${1:-$WINDOWS_BUILD/standalone-windows.png}")
if [ ! -f "$EXE" ]; then
    echo "missing $EXE: run scripts/build-windows.sh first" >&2
    exit 1
fi
mkdir -p "$(dirname "$OUT")"

export EXE OUT
xvfb-run -a -s "-screen 0 1920x1200x24" sh -eu -c '
    settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Orvik Veltrana"
    if [ -e "$settings" ]; then
        mv "$settings" "$settings.saved"
        trap "rm -rf \"\$settings\"; mv \"\$settings.saved\" \"\$settings\"" EXIT
    else
        trap "rm -rf \"\$settings\"" EXIT
    fi

    wine "$EXE" >/dev/null 2>&1 &
    pid=$!

    # Wait for the program window, then give it time to paint.
    shown=no
    for _ in $(seq 60); do
        if xdotool search --name "^Orvik Veltrana$" >/dev/null 2>&1; then
            shown=yes
            break
        fi
        sleep 0.5
    done
    status=0
    if [ "$shown" = yes ]; then
        sleep 3
        import -window root "$OUT"
    else
        echo "the window did not appear" >&2
        status=1
    fi

    # Close it like a user: taskkill without /f posts WM_CLOSE. Under Wine
    # the program takes about ten seconds to shut down.
    wine taskkill /im "Orvik Veltrana.exe" >/dev/null 2>&1 || true
    for _ in $(seq 60); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program did not quit; stopping it" >&2
        wine taskkill /f /im "Orvik Veltrana.exe" >/dev/null 2>&1 || true
        status=1
    elif [ "$status" -eq 0 ]; then
        echo "window shown and closed"
    fi
    # Let the Wine session end while its display is still there.
    wait "$pid" || true
    wineserver -w
    exit "$status"
'
echo "screenshot: $OUT"
