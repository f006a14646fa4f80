#!/usr/bin/env bash
# Installs what is missing, builds the tests with ASan and UBSan and runs them all; the concurrency
# suites also run with ThreadSanitizer, in an optimised build that also holds the program.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ZR_ROOT/scripts/install-deps.sh"

# The program exactly as run.sh builds it for users (Release, each source compiled alone); it is started
# under Xvfb below, once the screen grabber of the test build is there.
zr_build_program

export QT_QPA_PLATFORM=offscreen

# Both builds compile each target's sources a few to a translation unit (ZR_BATCH_SOURCES): a source's
# compile time goes mostly to the headers it includes, which a batch reads once.

# Data races, which ASan cannot see: every GoogleTest suite whose name ends in "Concurrency"
# (ThreadConcurrency, LogConcurrency, ...) also runs in a ThreadSanitizer build, build/tsan (no ASan; its
# test executables hold only the sources with such a suite). A test that makes threads share state goes
# into such a suite. The GUI tests' suites run offscreen there too (the engine call-back queue and the
# engine owners). The build is optimised as the program users get, and holds every library and program
# source, so the warnings only the optimiser finds are errors here too.
cmake -S "$ZR_ROOT" -B "$ZR_ROOT/build/tsan" -DCMAKE_BUILD_TYPE=Release -DZR_TSAN=ON -DZR_BATCH_SOURCES=ON
cmake --build "$ZR_ROOT/build/tsan" -j "$ZR_JOBS" --target test_std_system test_elmeter test_gui Ovra-Setup3
(cd "$ZR_ROOT/build/tsan" && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --output-on-failure -j "$ZR_JOBS" -R 'Concurrency\.')

# Everything with ASan and UBSan; the benchmarks are built too (so they keep compiling), never run here. Each
# batched test source is also parsed alone (ZR_CHECK_ALONE), as a build without batches compiles it.
cmake -S "$ZR_ROOT" -B "$ZR_ROOT/build/test" -DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=ON -DZR_BUILD_BENCH=ON \
  -DZR_BATCH_SOURCES=ON -DZR_CHECK_ALONE=ON
cmake --build "$ZR_ROOT/build/test" -j "$ZR_JOBS"
cd "$ZR_ROOT/build/test"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# No test may touch the real per-user work folder of the program.
OVRA_HOME="$(mktemp -d)"
export OVRA_HOME
trap 'rm -rf "$OVRA_HOME"' EXIT
# The program users get, under Xvfb: it must show its window; the picture is left in build/release.
bash "$ZR_ROOT/scripts/screenshot.sh"
ctest --output-on-failure -j "$ZR_JOBS"
