# Shared build settings; sourced by the run and test scripts.
ZR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ZR_ROOT"
export CCACHE_NOHASHDIR=1
ZR_JOBS="${ZR_JOBS:-$(nproc)}"

# The program as users get it: optimised, no tests.
zr_build_program() {
  cmake -S "$ZR_ROOT" -B "$ZR_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DZR_BUILD_TESTS=OFF
  cmake --build "$ZR_ROOT/build/release" -j "$ZR_JOBS"
}
