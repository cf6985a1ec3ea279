# Shared by the Windows scripts (sourced after common.sh): where the MinGW
# libraries and the Wine prefix live, and how Wine is run. Both stay outside
# the repository; override them through the environment.
ORVIK_MINGW_PREFIX="${ORVIK_MINGW_PREFIX:-${HOME}/.cache/orvik-mingw}"
export ORVIK_MINGW_PREFIX
export WINEPREFIX="${WINEPREFIX:-${HOME}/.cache/orvik-wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine: Wine would offer to download them into every new
# prefix, and nothing here uses them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINDOWS_BUILD="$ROOT/build/windows"
