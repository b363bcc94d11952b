#!/usr/bin/env bash
# Opening a folder of 100,000 files: the main window's file list (columns and details mode)
# against `ls -l` on the same folder, in one run, with peak memory. Needs build/ (scripts/build.sh).
#   bash bench/file_list_bench.sh [FILES]
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-100000}
tool=build/bench/mainwin_file_list_bench
[ -x "$tool" ] || { echo "build first: bash scripts/build.sh" >&2; exit 1; }

dir=$(mktemp -d /tmp/dovra-filelist-XXXXXX)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir" "$files" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
exts = ["TXT", "doc", "EXE", "bat", "jpg", "Xls", "zip"]
for i in range(n):
    with open(os.path.join(d, f"file{i:06d}.{exts[i % len(exts)]}"), "wb") as f:
        f.write(b"x" * (i % 5000))
PY
export QT_QPA_PLATFORM=offscreen

# Best of three runs of a command: prints the seconds.
best_of_three() {
  local best=""
  for _ in 1 2 3; do
    local t
    t=$( { /usr/bin/env time -f '%e' "$@" >/dev/null; } 2>&1 | tail -n 1)
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$t; fi
  done
  echo "$best"
}

ls_time=$(best_of_three ls -l "$dir")
ls_kib=$( { /usr/bin/env time -f '%M' ls -l "$dir" >/dev/null; } 2>&1 | tail -n 1)
mkdir -p "$dir.rt" && chmod 700 "$dir.rt"
export XDG_RUNTIME_DIR="$dir.rt"
trap 'rm -rf "$dir" "$dir.rt"' EXIT
printf '%-28s %8s %10s %12s\n' "what" "seconds" "x ls -l" "peak KiB"
printf '%-28s %8.3f %10s %12s\n' "ls -l" "$ls_time" "1.00" "$ls_kib"
for mode in columns details; do
  best=""
  kib=""
  entries=""
  for _ in 1 2 3; do
    out=$("$tool" "$dir" "$mode")
    s=$(sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$out")
    kib=$(sed -E 's/.*peak_kib=([0-9]+).*/\1/' <<<"$out")
    entries=$(sed -E 's/.*entries=([0-9]+).*/\1/' <<<"$out")
    if [ -z "$best" ] || awk -v a="$s" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$s; fi
  done
  [ "$entries" -eq "$files" ] || { echo "ReadFileList listed $entries of $files files" >&2; exit 1; }
  ratio=$(awk -v a="$best" -v b="$ls_time" 'BEGIN{printf "%.2f", (b > 0 ? a / b : 0)}')
  printf '%-28s %8.3f %10s %12s\n' "ReadFileList ($mode)" "$best" "$ratio" "$kib"
done
echo "(peak KiB of ReadFileList is the whole process, Qt included)"
