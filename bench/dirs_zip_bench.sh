#!/usr/bin/env bash
# Times two commands against the system's own tools, side by side in one run:
#   ListZipNames      against  unzip -Z1   (the names of an archive of 10,000 entries)
#   Delete directory  against  rm -rf      (a tree of 100,000 files in 1,000 directories)
# and checks that both give the same result: the same names in the same order, and no
# file left behind.
#
# Builds nothing: run `cmake --build build --target fileops_tool_bench` first.
# Usage: bench/dirs_zip_bench.sh [BUILD_DIR] [ROUNDS]
#
# The names are timed as whole processes, A and B in turn, median ratio (bench/paired.sh).
# A deletion destroys its tree, so each round copies a fresh tree for each side first
# (cp -a, untimed) and then times Dovra's deletion and rm -rf one after the other, with the
# page cache warmed by the copy alike; the median of the rounds is printed. Dovra's side
# walks the tree first (counting the directories, as Delete directory does before its
# question) and then deletes it with DeleteTree.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=paired.sh
. "$here/paired.sh"
build=${1:-$here/../build}
rounds=${2:-5}
tool=$build/bench/fileops_tool_bench
if [[ ! -x $tool ]]; then
  echo "dirs_zip_bench: $tool is missing; build it with: cmake --build $build --target fileops_tool_bench" >&2
  exit 1
fi
for program in zip unzip python3; do
  command -v "$program" >/dev/null || { echo "dirs_zip_bench: $program is not installed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/dirs-zip-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# --- ListZipNames against unzip -Z1 ---
python3 - "$work/zipsrc" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(100):
    folder = os.path.join(root, "folder %02d" % d)
    os.makedirs(folder)
    for f in range(100):
        open(os.path.join(folder, "entry %03d of a longer name.txt" % f), "w").close()
PY
(cd "$work/zipsrc" && zip -q -r "$work/ten-thousand.zip" .)
entries=$(unzip -Z1 "$work/ten-thousand.zip" | wc -l)
echo "== ListZipNames: an archive of $entries entries written by zip (each with its extra fields)"
if cmp -s <("$tool" zipnames "$work/ten-thousand.zip") <(unzip -Z1 "$work/ten-thousand.zip"); then
  echo "  names: identical to unzip -Z1, same order"
else
  echo "  MISMATCH: the names differ from unzip -Z1"
  failed=1
fi
echo "  A: ListZipNames   B: unzip -Z1"
paired_runs 20 "'$tool' zipnames '$work/ten-thousand.zip'" "unzip -Z1 '$work/ten-thousand.zip'" | sed 's/^/  /'

# --- Delete directory against rm -rf ---
# Sizes made by truncating, so the tree takes no data blocks and the disk's write-back of
# the copies does not weigh on either side.
python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
dirs = [root]
os.mkdir(root)
for i in range(1, 1000):
    path = os.path.join(dirs[(i - 1) // 6], "dir%04d" % i)
    os.mkdir(path)
    dirs.append(path)
for d in dirs:
    for f in range(100):
        fd = os.open(os.path.join(d, "file%03d.dat" % f), os.O_WRONLY | os.O_CREAT, 0o644)
        os.ftruncate(fd, f * 37)
        os.close(fd)
PY
files=$(find "$work/tree" -type f | wc -l)
dirs=$(find "$work/tree" -type d | wc -l)
echo "== Delete directory: a tree of $files files in $dirs directories, $rounds rounds"
: >"$work/dovra.times"
: >"$work/rm.times"
: >"$work/ratios"
for ((round = 1; round <= rounds; ++round)); do
  cp -a "$work/tree" "$work/a"
  cp -a "$work/tree" "$work/b"
  sync
  start=$(now_ns)
  "$tool" deltree "$work/a"
  dovra=$(($(now_ns) - start))
  start=$(now_ns)
  rm -rf "$work/b"
  rm=$(($(now_ns) - start))
  if [[ -e $work/a ]]; then
    echo "  MISMATCH: Dovra left $(find "$work/a" | wc -l) entries"
    failed=1
    rm -rf "$work/a"
  fi
  awk -v ns="$dovra" 'BEGIN { printf "%.3f\n", ns / 1e9 }' >>"$work/dovra.times"
  awk -v ns="$rm" 'BEGIN { printf "%.3f\n", ns / 1e9 }' >>"$work/rm.times"
  awk -v a="$dovra" -v b="$rm" 'BEGIN { printf "%.3f\n", a / b }' >>"$work/ratios"
done
printf '  %-30s median %s s   (rounds: %s)\n' "Delete directory (walk+delete)" "$(median <"$work/dovra.times")" \
  "$(tr '\n' ' ' <"$work/dovra.times")"
printf '  %-30s median %s s   (rounds: %s)\n' "rm -rf" "$(median <"$work/rm.times")" "$(tr '\n' ' ' <"$work/rm.times")"
printf '  %-30s median %s\n' "ratio Dovra / rm -rf" "$(median <"$work/ratios")"
exit $failed
