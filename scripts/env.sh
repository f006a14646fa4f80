# Shared build settings; sourced by the run and test scripts.
ZR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ZR_ROOT"
export CCACHE_NOHASHDIR=1
ZR_JOBS="$(nproc)"
