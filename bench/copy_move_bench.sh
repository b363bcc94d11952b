#!/usr/bin/env bash
# Times the Copy command's engine against cp -a on the same data, side by side in one run:
#   CopyMoveFiles (fileops_copy_move_bench, the selector answered, no question asked)
#   against  cp -a SOURCE/. TARGET/
# for one file of 1 GiB and for 10,000 files of 4 KiB, tmpfs to tmpfs and disk to disk.
# Each pair runs RUNS times, turn about, into an empty target; the median is printed.
# The page cache is warm for both: the source is read once before the first run.
# With strace installed, the system calls each side makes per copied 4 KiB file follow.
#
# Builds nothing: run `cmake --build build --target fileops_copy_move_bench` first.
# Usage: bench/copy_move_bench.sh [BUILD_DIR] [RUNS]
# TMPFS_DIR (default /dev/shm) and DISK_DIR (default /var/tmp) choose where the data lives;
# each needs about 2.1 GiB free.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
tool=$build/bench/fileops_copy_move_bench
if [[ ! -x $tool ]]; then
  echo "copy_move_bench: $tool is missing; build it with: cmake --build $build --target fileops_copy_move_bench" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen

places=()
cleanup() { for p in "${places[@]}"; do rm -rf "$p"; done; }
trap cleanup EXIT

now_ns() { date +%s%N; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

make_data() {
  local base=$1
  mkdir -p "$base/big" "$base/small"
  head -c $((1 << 30)) /dev/urandom >"$base/big/ONE.BIN"
  python3 - "$base/small" <<'PY'
import os, sys
for i in range(10000):
    with open(os.path.join(sys.argv[1], "F%05d.DAT" % i), "wb") as f:
        f.write(os.urandom(4096))
PY
  cat "$base"/big/* "$base"/small/* >/dev/null
}

# One line of the table: the median seconds of each side and their ratio.
compare() {
  local label=$1 src=$2 dst=$3
  local ours=() theirs=()
  for ((i = 0; i < runs; i++)); do
    rm -rf "$dst" && mkdir -p "$dst" && sync
    local line
    line=$("$tool" "$src" "$dst" 2>/dev/null)
    ours+=("$(sed -n 's/^seconds=\([0-9.]*\).*/\1/p' <<<"$line")")
    rm -rf "$dst" && mkdir -p "$dst" && sync
    local t0 t1
    t0=$(now_ns)
    cp -a "$src/." "$dst/"
    t1=$(now_ns)
    theirs+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')")
  done
  cmp -s "$src/$(ls "$src" | head -1)" "$dst/$(ls "$src" | head -1)" || echo "copy_move_bench: copies differ" >&2
  local a b
  a=$(printf '%s\n' "${ours[@]}" | median)
  b=$(printf '%s\n' "${theirs[@]}" | median)
  printf '%-34s %12.3f %10.3f %8.2f\n' "$label" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print (b > 0) ? a / b : 0 }')"
  rm -rf "$dst"
}

# System calls per copied file of the small set: Dovra's those of its run (between the two
# getppid calls that mark it), cp -a's all it makes; the whole process on both sides.
count_calls() {
  local label=$1 src=$2 dst=$3
  if ! command -v strace >/dev/null; then
    echo "$label: strace is not installed" >&2
    return
  fi
  local trace files ours theirs
  trace=$(mktemp)
  files=$(find "$src" -maxdepth 1 -type f | wc -l)
  rm -rf "$dst" && mkdir -p "$dst"
  strace -f -qq -o "$trace" "$tool" "$src" "$dst" >/dev/null 2>&1
  ours=$(awk '/^[0-9]+ +getppid\(/ { n++; next } n == 1 && /^[0-9]+ +[a-z_0-9]+\(/ { c++ } END { print c + 0 }' "$trace")
  rm -rf "$dst" && mkdir -p "$dst"
  strace -f -c -o "$trace" cp -a "$src/." "$dst/"
  theirs=$(awk '$NF == "total" { print $4 }' "$trace")
  rm -f "$trace"
  rm -rf "$dst"
  printf '%-34s %12.1f %10.1f %8.2f\n' "$label" "$(awk -v a="$ours" -v n="$files" 'BEGIN { print a / n }')" \
    "$(awk -v b="$theirs" -v n="$files" 'BEGIN { print b / n }')" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print (b > 0) ? a / b : 0 }')"
}

printf '%-34s %12s %10s %8s\n' "case (median of $runs)" "CopyMove s" "cp -a s" "ratio"
for kind in tmpfs disk; do
  if [[ $kind == tmpfs ]]; then root=${TMPFS_DIR:-/dev/shm}; else root=${DISK_DIR:-/var/tmp}; fi
  base=$(mktemp -d "$root/copy-move-bench-XXXXXX")
  places+=("$base")
  make_data "$base"
  compare "1 GiB file, $kind to $kind" "$base/big" "$base/out"
  compare "10,000 x 4 KiB, $kind to $kind" "$base/small" "$base/out"
  count_calls "system calls per 4 KiB file, $kind" "$base/small" "$base/out"
  rm -rf "$base"
done
