#!/usr/bin/env bash
# Times the backup engine against rsync, side by side in one run:
#   building the backup set of one directory of 10,000 files   against  rsync -rn --update
#   the tree backup (no-list mode) of 1,000 directories to an
#   empty second folder, and again when nothing has changed    against  rsync -rt --update
# and checks that both sides agree: the same files chosen, the same tree copied.
#
# Builds nothing: run `cmake --build build --target backup_tool_bench` first.
# Usage: bench/backup_bench.sh [BUILD_DIR]
#
# The set directory's targets: a quarter missing, a quarter older, a quarter identical
# (same time, same bytes) and a quarter newer, so 5,000 files need copying on both sides.
# (rsync would also take a file of the same time and another size; Dovra does not: equal
# times are no candidate. The identical quarter keeps the two choices the same.)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
tool=$build/bench/backup_tool_bench
if [[ ! -x $tool ]]; then
  echo "backup_bench: $tool is missing; build it with: cmake --build $build --target backup_tool_bench" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/backup-bench-XXXXXX")
work=$(cd "$work" && pwd -P)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
random.seed(4711)
src, dst = os.path.join(work, "set-src"), os.path.join(work, "set-dst")
os.mkdir(src)
os.mkdir(dst)
stamp = 1000000000
for i in range(10000):
    data = os.urandom(random.randrange(1, 4096))
    path = os.path.join(src, "file%05d.dat" % i)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (stamp, stamp))
    kind = i % 4
    if kind == 0:
        continue
    target = os.path.join(dst, "file%05d.dat" % i)
    with open(target, "wb") as f:
        f.write(data if kind == 2 else os.urandom(random.randrange(1, 4096)))
    when = {1: stamp - 1000, 2: stamp, 3: stamp + 1000}[kind]
    os.utime(target, (when, when))

tree = os.path.join(work, "tree")
dirs = [tree]
os.mkdir(tree)
for i in range(1, 1000):
    path = os.path.join(dirs[(i - 1) // 6], "dir%04d" % i)
    os.mkdir(path)
    dirs.append(path)
for d in dirs:
    for f in range(10):
        with open(os.path.join(d, "file%02d.dat" % f), "wb") as out:
            out.write(os.urandom(random.randrange(1, 16384)))
PY

now_ns() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# Runs a command 5 times after one run to warm the caches and prints the median time in
# nanoseconds; its output goes to $work/out. $prepare runs before each run, untimed.
prepare=true
median_of_5() {
  local times=() start i
  $prepare
  "$@" >"$work/out" 2>/dev/null
  for i in 1 2 3 4 5; do
    $prepare
    start=$(now_ns)
    "$@" >"$work/out" 2>/dev/null
    times+=($(($(now_ns) - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

row() { printf '  %-44s %8s s   %-30s %8s s   ratio %s\n' "$1" "$(seconds "$2")" "$3" "$(seconds "$4")" "$(ratio "$2" "$4")"; }

failed=0

echo "== backup set of 10,000 files"
t_set=$(median_of_5 "$tool" set "$work/set-src" "$work/set-dst")
kept=$(awk '{ print $2 }' "$work/out")
t_rsync_n=$(median_of_5 rsync -rn --update --out-format=%n "$work/set-src/" "$work/set-dst/")
rsync_kept=$(grep -c . "$work/out" || true)
row "NeedsCopy + CheckBackupFile, every file" "$t_set" "rsync -rn --update" "$t_rsync_n"
echo "  files to copy: Dovra $kept, rsync $rsync_kept"
[[ $kept == "$rsync_kept" ]] || { echo "  MISMATCH: the sets differ"; failed=1; }

echo "== tree backup of 1,000 directories, 10,000 files"
fresh_targets() { rm -rf "$work/d1" "$work/d2"; mkdir -p "$work/d1" "$work/d2$work"; }
prepare=fresh_targets
t_tree=$(median_of_5 "$tool" tree "$work/tree" "$work/d1")
t_rsync=$(median_of_5 rsync -rt --update "$work/tree/" "$work/d2$work/tree/")
row "BackupTreeToZip to an empty folder" "$t_tree" "rsync -rt --update" "$t_rsync"
prepare=true
t_tree_again=$(median_of_5 "$tool" tree "$work/tree" "$work/d1")
t_rsync_again=$(median_of_5 rsync -rt --update "$work/tree/" "$work/d2$work/tree/")
row "BackupTreeToZip again, nothing changed" "$t_tree_again" "rsync -rt --update again" "$t_rsync_again"
if diff -r "$work/tree" "$work/d1$work/tree" >/dev/null; then
  echo "  trees: identical"
else
  echo "  MISMATCH: the backed-up tree differs"
  failed=1
fi
exit $failed
