#!/bin/sh
# Installs everything the Windows cross-build and its tests under Wine need:
#  - the Debian packages of the Linux build plus MinGW-w64 (the -posix
#    compilers), zlib for MinGW and Wine;
#  - static MinGW builds of libpng and libjpeg, from Debian's own source
#    packages, and of GoogleTest, from libgtest-dev's sources, installed into
#    $ORVIK_MINGW_PREFIX (default ~/.cache/orvik-mingw);
#  - a Wine prefix, $WINEPREFIX (default ~/.cache/orvik-wine).
# With the argument "benchmark" it also builds Google Benchmark, from
# Debian's source package, for the Windows benchmarks (scripts/bench-windows.sh).
# Safe to rerun: packages, libraries and the prefix already in place are
# skipped. Logs of each step go to $ORVIK_MINGW_PREFIX/logs.
set -eu
. "$(dirname "$0")/common.sh"
. "$ROOT/scripts/windows-common.sh"

SYSROOT=/usr/x86_64-w64-mingw32
PREFIX="$ORVIK_MINGW_PREFIX"
LOGS="$PREFIX/logs"
STAMPS="$PREFIX/stamps"
SRC="$PREFIX/src"
mkdir -p "$LOGS" "$STAMPS" "$SRC"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

say() { echo "setup-windows: $*"; }

# Runs a step with its output in a log file; shows the end of the log if the
# step fails.
logged() {
    log="$LOGS/$1.log"
    shift
    started=$(date +%s)
    set +e
    ( set -e; "$@" ) >"$log" 2>&1
    status=$?
    set -e
    echo "  ($(( $(date +%s) - started )) s)"
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log" >&2
        say "failed, see $log" >&2
        exit 1
    fi
}

# 1. Packages. Wine's recommended X extensions and fonts are named here,
#    since the rest of its recommendations are not needed.
packages="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 libz-mingw-w64-dev \
wine wine64 fonts-wine libxrender1 libxrandr2 libxcursor1 libxi6 \
libxinerama1 libxcomposite1 libxfixes3 dpkg-dev xz-utils"
say "packages"
logged packages "$ROOT/scripts/setup.sh" $packages

TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
configure_and_install() {
    # $1 source folder, $2 build folder, the rest are CMake options.
    src=$1 build=$2
    shift 2
    rm -rf "$build"
    cd "$SRC"
    cmake -S "$src" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DORVIK_MINGW_PREFIX="$PREFIX" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DBUILD_SHARED_LIBS=OFF \
        "$@"
    cmake --build "$build"
    cmake --install "$build"
}

# Debian's source packages need a deb-src entry; it is made from the
# machine's own binary sources (same mirrors and suites) and only the new
# source indices are fetched.
ensure_deb_src() {
    if apt-cache showsrc libpng1.6 2>/dev/null | grep -q '^Package:'; then
        return
    fi
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        list=/etc/apt/sources.list.d/orvik-deb-src.sources
        sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            $SUDO tee "$list" >/dev/null
    else
        list=/etc/apt/sources.list.d/orvik-deb-src.list
        grep -h '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' |
            $SUDO tee "$list" >/dev/null
    fi
    $SUDO apt-get update -o Dir::Etc::SourceList="$list" \
        -o Dir::Etc::SourceParts=- -o APT::Get::List-Cleanup=0
}

# Unpacks Debian's source package $1 into $SRC and prints its folder (the
# source index made first, where it is missing). The
# newest version comes first; should a mirror lack its files, the other
# versions the indices list are tried.
debian_source() {
    ensure_deb_src >&2
    rm -rf "${SRC:?}/$1"
    mkdir -p "$SRC/$1"
    for wanted in "$1" $(apt-cache showsrc "$1" | sed -n "s/^Version: /$1=/p" | sort -r -V); do
        if (cd "$SRC/$1" && apt-get source -q "$wanted") >&2; then
            find "$SRC/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
            return 0
        fi
        rm -rf "${SRC:?}/$1" && mkdir -p "$SRC/$1"
    done
    echo "no source of $1 could be fetched" >&2
    return 1
}

build_libpng() {
    src=$(debian_source libpng1.6)
    configure_and_install "$src" "$SRC/libpng1.6/build" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_FRAMEWORK=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON \
        -DZLIB_INCLUDE_DIR="$SYSROOT/include" -DZLIB_LIBRARY="$SYSROOT/lib/libz.a"
}

build_libjpeg() {
    src=$(debian_source libjpeg-turbo)
    configure_and_install "$src" "$SRC/libjpeg-turbo/build" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
        -DWITH_JAVA=OFF
    # JUCE's JPEG loader defines JPEG_INTERNALS, so jpeglib.h includes
    # jpegint.h; the library does not install it.
    cp "$src/jpegint.h" "$PREFIX/include/"
    # JUCE includes jpeglib.h inside a namespace of its own, after
    # <windows.h>: jconfig.h then sees rpcndr.h's 'boolean' and declares none
    # in that namespace, which JUCE's loader needs. Declare it anyway, as the
    # same type.
    grep -q 'Added for JUCE' "$PREFIX/include/jconfig.h" ||
        cat >>"$PREFIX/include/jconfig.h" <<'EOF'

/* Added for JUCE, which includes jpeglib.h inside a C++ namespace after
   <windows.h>: 'boolean' is declared even when rpcndr.h has been read,
   as the same type. */
typedef unsigned char boolean;
#ifndef HAVE_BOOLEAN
#define HAVE_BOOLEAN
#endif
EOF
}

build_benchmark() {
    src=$(debian_source benchmark)
    # Debian's package does not ask git for the version: it is the folder's.
    configure_and_install "$src" "$SRC/benchmark/build" \
        -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON \
        -DGIT_VERSION="${src##*-}"
}

build_gtest() {
    configure_and_install /usr/src/googletest "$SRC/googletest/build" \
        -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

# 2. Static libraries for MinGW.
for lib in libpng libjpeg gtest "$@"; do
    if [ -f "$STAMPS/$lib" ]; then
        continue
    fi
    say "building $lib for MinGW into $PREFIX"
    logged "$lib" "build_$lib"
    date >"$STAMPS/$lib"
done

# 3. The Wine prefix, made once.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "creating the Wine prefix $WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    logged wineboot sh -c 'wineboot --init && wineserver -w'
fi
say "ready (libraries: $PREFIX, Wine prefix: $WINEPREFIX)"
