#!/usr/bin/env bash
# Sets up, builds and runs every test (CTest over GoogleTest).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "${DOVRA_JOBS:-$(nproc)}"
