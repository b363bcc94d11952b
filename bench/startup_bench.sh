#!/usr/bin/env bash
# Start-up to the first frame of the file list in a home folder of 20,000 files: Dovra
# against a bare Qt window that lists the same folder with QDir, in one run. Each program
# is started in the folder and ends after its first frame; the time runs from just before
# the start to that frame. Best of five. Needs build/ (scripts/build.sh). Uses the display
# of the environment, offscreen when there is none.
#   bash bench/startup_bench.sh [FILES]
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-20000}
dovra=$PWD/build/bench/mainwin_startup_bench
bare=$PWD/build/bench/bare_qt_startup
for tool in "$dovra" "$bare"; do [ -x "$tool" ] || { echo "build first: bash scripts/build.sh" >&2; exit 1; }; done

home=$(mktemp -d /tmp/dovra-startup-XXXXXX)
[ -n "${KEEP_HOME:-}" ] || trap 'rm -rf "$home"' EXIT
python3 - "$home/files" "$files" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
os.makedirs(d)
exts = ["txt", "JPG", "pdf", "doc", "sh", "tar.gz", "odt"]
for i in range(n):
    with open(os.path.join(d, f"Name {i:05d} of the home.{exts[i % len(exts)]}"), "wb") as f:
        f.write(b"x" * (i % 3000))
for i in range(40):
    os.makedirs(os.path.join(d, f"Folder {i:02d}"))
PY
mkdir -p "$home/config" "$home/runtime" && chmod 700 "$home/runtime"
export XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# Seconds from the start of the program to its first frame, best of five.
first_frame() {
  local best=""
  for _ in 1 2 3 4 5; do
    local start out end entries s
    start=$(date +%s%N)
    out=$(cd "$home/files" && "$1" 2>/dev/null)
    end=$(sed -E 's/.*first_frame_ns=([0-9]+).*/\1/' <<<"$out")
    entries=$(sed -E 's/.*entries=([0-9]+).*/\1/' <<<"$out")
    [ "$entries" -eq "$files" ] || { echo "$1 listed $entries of $files files" >&2; exit 1; }
    s=$(awk -v a="$start" -v b="$end" 'BEGIN{printf "%.3f", (b - a) / 1e9}')
    if [ -z "$best" ] || awk -v a="$s" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$s; fi
  done
  echo "$best"
}

bare_s=$(first_frame "$bare")
dovra_s=$(first_frame "$dovra")
printf '%-32s %8s %10s\n' "what" "seconds" "x bare Qt"
printf '%-32s %8.3f %10s\n' "bare Qt window, QDir listing" "$bare_s" "1.00"
printf '%-32s %8.3f %10s\n' "Dovra start-up" "$dovra_s" "$(awk -v a="$dovra_s" -v b="$bare_s" 'BEGIN{printf "%.2f", a / b}')"
