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
    build_release_of "$ROOT" "$RELEASE_BUILD" "$@"
}

# The release configuration of the source tree $1 (this checkout or
# another revision's) in the folder $2, and the targets that follow built.
build_release_of() {
    source_tree=$1 build_folder=$2
    shift 2
    cmake -S "$source_tree" -B "$build_folder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DORVIK_BUILD_TESTS=OFF -DORVIK_BUILD_BENCHMARKS=ON
    cmake --build "$build_folder" --parallel "$JOBS" --target "$@"
}
