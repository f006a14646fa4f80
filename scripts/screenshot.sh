#!/usr/bin/env bash
# Starts the program as run.sh builds it (build/release) under Xvfb in a temporary work folder, photographs
# the screen into build/release/ovra-setup3-start.png and ends the program by its process id. Fails when the
# program does not show a window or ends by itself before the picture is taken. The screen grabber comes from
# the test build.
set -euo pipefail
source "$(dirname "$0")/env.sh"
program="$ZR_ROOT/build/release/app/Ovra-Setup3"
grabber="$ZR_ROOT/build/test/tests/gui/ovra_screen_grab"
shot="$ZR_ROOT/build/release/ovra-setup3-start.png"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
rm -f "$shot"

mkdir -m 700 "$home/runtime"

# Started from its own folder, as run.sh starts it.
OVRA_HOME="$home/work" XDG_RUNTIME_DIR="$home/runtime" xvfb-run -a -s "-screen 0 1280x1024x24" \
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY bash -c '
    (cd "$(dirname "$1")" && exec "./$(basename "$1")") &
    pid=$!
    status=0
    "$2" "$3" 120 || status=$?
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "Ovra-Setup3 ended before its screenshot was taken" >&2
      status=1
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exit "$status"
  ' screenshot "$program" "$grabber" "$shot"
echo "Screenshot of the started program: $shot"
