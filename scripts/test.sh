#!/usr/bin/env bash
# Installs what is missing, builds the tests with ASan and UBSan and runs them all.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ZR_ROOT/scripts/install-deps.sh"
# The optimiser finds warnings a debug build does not; the program's own build must stay clean too.
zr_build_program
cmake -S "$ZR_ROOT" -B "$ZR_ROOT/build/test" -DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=ON
cmake --build "$ZR_ROOT/build/test" -j "$ZR_JOBS"
cd "$ZR_ROOT/build/test"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# No test may touch the real per-user work folder of the program.
OVRA_HOME="$(mktemp -d)"
export OVRA_HOME
trap 'rm -rf "$OVRA_HOME"' EXIT
# The real program under Xvfb: it must show its window; the picture is left in build/test.
bash "$ZR_ROOT/scripts/screenshot.sh"
ctest --output-on-failure -j "$ZR_JOBS"
