# Shared by the build scripts: the repository root, ccache settings and the
# parallelism of the build.
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
JOBS=$(nproc 2>/dev/null || echo 2)
