#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ZR_ROOT/scripts/install-deps.sh"
cmake -S "$ZR_ROOT" -B "$ZR_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DZR_BUILD_TESTS=OFF
cmake --build "$ZR_ROOT/build/release" -j "$ZR_JOBS"
cd "$ZR_ROOT/build/release/app"
exec ./Ovra-Setup3 "$@"
