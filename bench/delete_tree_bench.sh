#!/usr/bin/env bash
# Times Delete directory against rm -rf on a tree of 100,000 files in 1,000 directories,
# side by side in one run, once on a tmpfs and once on a disk, and checks that Dovra
# leaves nothing behind.
#
# Builds nothing: run `cmake --build build --target fileops_tool_bench` first.
# Usage: bench/delete_tree_bench.sh [BUILD_DIR] [ROUNDS]
#   DOVRA_BENCH_TMPFS  a folder on a tmpfs  (default /dev/shm)
#   DOVRA_BENCH_DISK   a folder on a disk   (default /var/tmp)
# A place that is missing, or not of its kind, is said and left out.
#
# A deletion destroys its tree, so each round copies a fresh tree for each side first
# (cp -a and sync, untimed) and then times Dovra's deletion and rm -rf one after the other,
# the one that goes first taking turns, so neither side always pays for what the other left
# the disk to write back; the median of the rounds is printed. Dovra's side is one process
# that does what Delete directory does after its question: the walk that lists the
# directories, then DeleteTree.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-7}
tool=$build/bench/fileops_tool_bench
if [[ ! -x $tool ]]; then
  echo "delete_tree_bench: $tool is missing; build it with: cmake --build $build --target fileops_tool_bench" >&2
  exit 1
fi
command -v python3 >/dev/null || { echo "delete_tree_bench: python3 is not installed" >&2; exit 1; }

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# The tree: 1,000 directories six to a parent, 100 files in each. Sizes made by truncating,
# so the tree takes no data blocks and the disk's write-back of the copies weighs on
# neither side.
make_tree() {
  python3 - "$1" <<'PY'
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
}

# Seconds that `command...` took.
timed() {
  local start
  start=$(now_ns)
  "$@"
  awk -v ns="$(($(now_ns) - start))" 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}

failed=0
works=()
trap 'for w in "${works[@]}"; do rm -rf "$w"; done' EXIT

# bench_in PLACE KIND: the rounds in a folder of its own below PLACE, which must lie on a
# file system of KIND ("tmpfs", or "disk" for anything else).
bench_in() {
  local place=$1 kind=$2 type
  if [[ ! -d $place ]]; then
    echo "== Delete directory on $kind: $place is missing, left out"
    return
  fi
  type=$(stat -f -c %T "$place")
  local is_tmpfs=no
  [[ $type == tmpfs ]] && is_tmpfs=yes
  if [[ ($kind == tmpfs && $is_tmpfs == no) || ($kind == disk && $is_tmpfs == yes) ]]; then
    echo "== Delete directory on $kind: $place is on $type, left out"
    return
  fi
  local work
  work=$(mktemp -d "$place/delete-tree-bench-XXXXXX")
  works+=("$work")
  make_tree "$work/tree"
  echo "== Delete directory on $kind ($type, $place): $(find "$work/tree" -type f | wc -l) files in" \
    "$(find "$work/tree" -type d | wc -l) directories, $rounds rounds"
  local round dovra rm
  : >"$work/dovra.times"
  : >"$work/rm.times"
  : >"$work/ratios"
  for ((round = 1; round <= rounds; ++round)); do
    cp -a "$work/tree" "$work/a"
    cp -a "$work/tree" "$work/b"
    sync
    if ((round % 2)); then
      dovra=$(timed "$tool" deltree "$work/a")
      rm=$(timed rm -rf "$work/b")
    else
      rm=$(timed rm -rf "$work/b")
      dovra=$(timed "$tool" deltree "$work/a")
    fi
    if [[ -e $work/a ]]; then
      echo "  MISMATCH: Dovra left $(find "$work/a" | wc -l) entries"
      failed=1
      rm -rf "$work/a"
    fi
    echo "$dovra" >>"$work/dovra.times"
    echo "$rm" >>"$work/rm.times"
    awk -v a="$dovra" -v b="$rm" 'BEGIN { printf "%.3f\n", a / b }' >>"$work/ratios"
  done
  printf '  %-30s median %s s   (rounds: %s)\n' "Delete directory (walk+delete)" "$(median <"$work/dovra.times")" \
    "$(tr '\n' ' ' <"$work/dovra.times")"
  printf '  %-30s median %s s   (rounds: %s)\n' "rm -rf" "$(median <"$work/rm.times")" "$(tr '\n' ' ' <"$work/rm.times")"
  printf '  %-30s median %s   (rounds: %s)\n' "ratio Dovra / rm -rf" "$(median <"$work/ratios")" \
    "$(tr '\n' ' ' <"$work/ratios")"
  rm -rf "$work"
}

echo "load: $(uptime)"
bench_in "${DOVRA_BENCH_TMPFS:-/dev/shm}" tmpfs
bench_in "${DOVRA_BENCH_DISK:-/var/tmp}" disk
exit $failed
