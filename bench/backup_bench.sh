#!/usr/bin/env bash
# Times the backup engine against rsync, side by side in one run:
#   building the backup set of one directory of 10,000 files   against  rsync -rn --update
#   the tree backup (no-list mode) of 1,000 directories to an
#   empty second folder, and again when nothing has changed    against  rsync -rt --update
# on a tmpfs and on a disk, and checks that both sides agree: the same files chosen, the
# same tree copied. The two sides run turn about (A B A B ...), each run a whole process,
# every target made afresh (untimed) before a run that needs it empty, so a drift of the
# machine's speed weighs on both alike; the median of each side and the machine's load
# are printed.
#
# Builds nothing: run `cmake --build build --target backup_tool_bench` first.
# Usage: bench/backup_bench.sh [BUILD_DIR] [RUNS]
# TMPFS_DIR (default /dev/shm) and DISK_DIR (default /var/tmp) choose where the data lives.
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

runs=${2:-7}
export QT_QPA_PLATFORM=offscreen

places=()
cleanup() { for p in "${places[@]}"; do rm -rf "$p"; done; }
trap cleanup EXIT

make_data() {
python3 - "$1" <<'PY'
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
}

now_ns() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs A and B turn about, $runs pairs after one warm-up pair, $prepare (untimed) before
# every run; sets t_a and t_b to the median nanoseconds of each side. Their output goes to
# $work/out-a and $work/out-b.
prepare=true
turn_about() {
  local a=$1 b=$2 start i ta=() tb=()
  for ((i = 0; i <= runs; i++)); do
    $prepare
    start=$(now_ns)
    sh -c "$a" >"$work/out-a" 2>/dev/null
    ((i > 0)) && ta+=($(($(now_ns) - start)))
    $prepare
    start=$(now_ns)
    sh -c "$b" >"$work/out-b" 2>/dev/null
    ((i > 0)) && tb+=($(($(now_ns) - start)))
  done
  t_a=$(printf '%s\n' "${ta[@]}" | median)
  t_b=$(printf '%s\n' "${tb[@]}" | median)
}

row() { printf '  %-44s %8s s   %-30s %8s s   ratio %s\n' "$1" "$(seconds "$2")" "$3" "$(seconds "$4")" "$(ratio "$2" "$4")"; }

failed=0
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors; median of $runs pairs, turn about"
for kind in tmpfs disk; do
  if [[ $kind == tmpfs ]]; then root=${TMPFS_DIR:-/dev/shm}; else root=${DISK_DIR:-/var/tmp}; fi
  work=$(mktemp -d "$root/backup-bench-XXXXXX")
  work=$(cd "$work" && pwd -P)
  places+=("$work")
  make_data "$work"

  echo "== $kind: backup set of 10,000 files"
  prepare=true
  turn_about "'$tool' set '$work/set-src' '$work/set-dst'" \
    "rsync -rn --update --out-format=%n '$work/set-src/' '$work/set-dst/'"
  kept=$(awk '{ print $2 }' "$work/out-a")
  rsync_kept=$(grep -c . "$work/out-b" || true)
  row "NeedsCopy + CheckBackupFile, every file" "$t_a" "rsync -rn --update" "$t_b"
  echo "  files to copy: Dovra $kept, rsync $rsync_kept"
  [[ $kept == "$rsync_kept" ]] || { echo "  MISMATCH: the sets differ"; failed=1; }

  echo "== $kind: tree backup of 1,000 directories, 10,000 files"
  fresh_targets() { rm -rf "$work/d1" "$work/d2" && mkdir -p "$work/d1" "$work/d2$work"; }
  prepare=fresh_targets
  turn_about "'$tool' tree '$work/tree' '$work/d1'" "rsync -rt --update '$work/tree/' '$work/d2$work/tree/'"
  row "BackupTreeToZip to an empty folder" "$t_a" "rsync -rt --update" "$t_b"
  prepare=true
  turn_about "'$tool' tree '$work/tree' '$work/d1'" "rsync -rt --update '$work/tree/' '$work/d2$work/tree/'"
  row "BackupTreeToZip again, nothing changed" "$t_a" "rsync -rt --update again" "$t_b"
  if diff -r "$work/tree" "$work/d1$work/tree" >/dev/null; then
    echo "  trees: identical"
  else
    echo "  MISMATCH: the backed-up tree differs"
    failed=1
  fi
  rm -rf "$work"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $failed
