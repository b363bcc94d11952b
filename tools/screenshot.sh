#!/usr/bin/env bash
# Builds Dovra and saves docs/main-window.png: the main window on a sample tree, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" ./build/tools/dovra_screenshot docs/main-window.png
echo "docs/main-window.png written"
