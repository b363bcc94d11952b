#!/usr/bin/env bash
# Configures and builds Dovra into build/ (Release with debug info).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${DOVRA_JOBS:-$(nproc)}"
