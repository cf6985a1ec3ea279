#!/bin/sh
# Installs what is needed, builds the release configuration (standalone
# program and VST3 plug-in) and starts the standalone program.
set -eu
. "$(dirname "$0")/common.sh"
build_release OrvikVeltrana_Standalone OrvikVeltrana_VST3

ARTEFACTS="$RELEASE_BUILD/OrvikVeltrana_artefacts/Release"
echo "VST3 plug-in: $ARTEFACTS/VST3/Orvik Veltrana.vst3"
echo "Standalone:   $ARTEFACTS/Standalone/Orvik Veltrana"

if [ -n "${DISPLAY:-}" ]; then
    exec "$ARTEFACTS/Standalone/Orvik Veltrana"
else
    echo "No display: starting on a virtual display (xvfb-run); Ctrl-C quits."
    exec xvfb-run -a -s "-screen 0 1920x1200x24" "$ARTEFACTS/Standalone/Orvik Veltrana"
fi
