#!/usr/bin/env bash
# Times reading a backup back against cmp -s on the same pairs, side by side in one run:
# 1,000 files of 50 KiB to 150 KiB (about 100 MB in all) and their copies in a second folder on
# the same disk. Dovra's verify flushes each copy and drops the cached pages of both files
# before it reads them, so every cmp run first has the same pages dropped (the tool's
# evict mode) and reads from the disk too; a third line reads the same files once more
# with cat, the floor for any check. Checks that every side finds every pair the same,
# and that a pair made to differ is found by both.
#
# Builds nothing: run `cmake --build build --target verify_tool_bench` first.
# Usage: bench/verify_bench.sh [BUILD_DIR] [RUNS] [WORK_PARENT]
#   WORK_PARENT: where the two folders go (default: $TMPDIR or /tmp); put it on the disk
#   to measure.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-7}
parent=${3:-${TMPDIR:-/tmp}}
tool=$build/bench/verify_tool_bench
if [[ ! -x $tool ]]; then
  echo "verify_bench: $tool is missing; build it with: cmake --build $build --target verify_tool_bench" >&2
  exit 1
fi
. "$here/paired.sh"

work=$(mktemp -d "$parent/verify-bench-XXXXXX")
work=$(cd "$work" && pwd -P)
trap 'rm -rf "$work"' EXIT
src=$work/src
dst=$work/dst

python3 - "$src" "$dst" <<'PY'
import os, random, sys
src, dst = sys.argv[1], sys.argv[2]
os.mkdir(src)
os.mkdir(dst)
random.seed(4711)
total = 0
for i in range(1000):
    size = random.randrange(51200, 153600)
    data = os.urandom(size)
    total += size
    for folder in (src, dst):
        with open(os.path.join(folder, "file%04d.dat" % i), "wb") as f:
            f.write(data)
print("%d files, %d bytes" % (1000, total))
PY
sync

cmp_all="$tool evict $src $dst && for f in $src/*; do cmp -s \"\$f\" \"$dst/\${f##*/}\" || exit 1; done"
cat_all="$tool evict $src $dst && cat $src/* $dst/* >/dev/null"

failed=0
"$tool" verify "$src" "$dst" || { echo "  MISMATCH: Dovra finds equal pairs differ"; failed=1; }
sh -c "$cmp_all" || { echo "  MISMATCH: cmp finds equal pairs differ"; failed=1; }

echo "== verify of 1,000 pairs (A: Dovra's VerifyCopy, B: cmp -s on each pair, both from the disk)"
paired_runs "$runs" "$tool verify $src $dst" "$cmp_all"
echo "== the same against reading both folders once more (B: cat, from the disk)"
paired_runs "$runs" "$tool verify $src $dst" "$cat_all"

# A copy differing in its last byte: both must say so.
python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(-1, 2); b = f.read(1); f.seek(-1, 2); f.write(bytes([b[0] ^ 1]))' "$dst/file0999.dat"
if "$tool" verify "$src" "$dst" 2>/dev/null; then echo "  MISSED: Dovra finds no difference"; failed=1; fi
if sh -c "$cmp_all"; then echo "  MISSED: cmp finds no difference"; failed=1; fi
exit $failed
