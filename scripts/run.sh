#!/usr/bin/env bash
# Sets up, builds and starts Dovra. Without a display it starts under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" ./build/app/dovra "$@"
fi
exec ./build/app/dovra "$@"
