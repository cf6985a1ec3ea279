# Shared by the build scripts: the repository root, ccache settings, the
# parallelism of the build and the release configuration.
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
JOBS=$(nproc 2>/dev/null || echo 2)
RELEASE_BUILD="$ROOT/build/release"

# Installs what is needed and builds the given targets of the release
# configuration.
build_release() {
    "$ROOT/scripts/setup.sh"
    cmake -S "$ROOT" -B "$RELEASE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DORVIK_BUILD_TESTS=OFF -DORVIK_BUILD_BENCHMARKS=ON
    cmake --build "$RELEASE_BUILD" --parallel "$JOBS" --target "$@"
}
