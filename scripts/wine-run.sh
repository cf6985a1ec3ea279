#!/bin/bash
# Runs a Windows program of the cross-build under Wine: CMake's emulator for
# the test programs (ctest and GoogleTest's test discovery).
# - The first Wine program of a session starts Wine's own background
#   processes, which inherit its output pipes and would keep a caller that
#   reads them (ctest) waiting until the Wine server exits. So the session
#   is started first by a no-op with no output attached.
# - The program's console output comes back with CR LF line ends; they are
#   turned into LF so that test names and logs read as on Linux.
# The exit status is the program's.
set -o pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ROOT/scripts/windows-common.sh"
wine cmd /c exit </dev/null >/dev/null 2>&1
wine "$@" | tr -d '\r'
