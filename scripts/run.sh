#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ZR_ROOT/scripts/install-deps.sh"
zr_build_program
cd "$ZR_ROOT/build/release/app"
exec ./Ovra-Setup3 "$@"
