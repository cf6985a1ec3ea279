#!/bin/sh
# Installs every Debian package the build, the tests and the standalone
# program need, plus any package named on the command line (the Windows
# setup passes its own). Idempotent: packages already present are left alone.
set -eu

packages="juce-modules-source cmake ninja-build pkgconf g++ make \
libgtest-dev libgmock-dev libbenchmark-dev \
xvfb xauth x11-apps xdotool imagemagick ccache $*"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    # shellcheck disable=SC2086
    $SUDO apt-get install -y --no-install-recommends $missing
fi
