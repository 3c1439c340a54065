#!/usr/bin/env bash
# Installs what is missing, builds Pictoval and starts it. Without a display
# it starts on a virtual one (Xvfb) and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target pictoval
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Pictoval on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/src/pictoval
fi
exec build/src/pictoval
