#!/usr/bin/env bash
# Times the directory walker against the system's own tools, side by side in one run:
#   WalkTree        against  du -sb                   (sum of the bytes of a tree)
#   WalkTreeToFile  against  find ROOT -xdev -type d  (every directory, one per line)
# on a generated tree of 100,000 files in 10,000 directories and on /usr, and checks that
# the walker's figures agree with find's.
#
# Builds nothing: run `cmake --build build --target walk_tool_bench` first.
# Usage: bench/walk_bench.sh [BUILD_DIR] [EXTRA_ROOT...]
#
# What is compared with what:
# - du -sb does not count what the walker counts: it adds the sizes of the directories
#   themselves and of symbolic links, and counts a file with several hard links once. The
#   walker adds the size of every regular file entry (a file linked twice counts twice, as
#   two directory entries do) and nothing for links or directories. So its total is checked
#   against `find -xdev -type f -printf '%s\n'` summed, which counts exactly that; du's
#   figure is printed for the timing only.
# - find -xdev prints the mount points it does not enter; the walker lists no mount point
#   (it is another drive). find's lines are therefore kept only where the directory lies on
#   the start's device (%D), and the start directory itself (find's first line) is dropped.
# - Names holding a backslash cannot be carried by a DOS path; the walker skips them, and
#   so does the comparison.
# - Both walk in the order the file system lists a directory, pre-order; GNU find may sort
#   very large directories by inode number, so a differing order is reported as such.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
shift || true
tool=$build/bench/walk_tool_bench
if [[ ! -x $tool ]]; then
  echo "walk_bench: $tool is missing; build it with: cmake --build $build --target walk_tool_bench" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/walk-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# 10,000 directories (a tree with up to 6 subdirectories per directory, 6 levels deep)
# holding 10 files each; sizes up to 64 KiB, made by truncating so the tree costs no space.
generate_tree() {
  python3 - "$1" <<'EOF'
import os, random, sys
root = sys.argv[1]
random.seed(4711)
dirs = [root]
os.mkdir(root)
for i in range(1, 10000):
    path = os.path.join(dirs[(i - 1) // 6], "dir%05d" % i)
    os.mkdir(path)
    dirs.append(path)
for d in dirs:
    for f in range(10):
        fd = os.open(os.path.join(d, "file%02d.dat" % f), os.O_WRONLY | os.O_CREAT, 0o644)
        os.ftruncate(fd, random.randrange(65536))
        os.close(fd)
EOF
}

now_ns() { date +%s%N; }

# Runs a command 3 times (after one run to warm the caches) and prints the best time in
# seconds; its output goes to $work/out.
best_of_3() {
  "$@" >"$work/out"
  local best=0 start took i
  for i in 1 2 3; do
    start=$(now_ns)
    "$@" >"$work/out"
    took=$(($(now_ns) - start))
    if ((best == 0 || took < best)); then best=$took; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# The DOS path of a host path on drive C: (the host's root).
dos_path() { local p=${1//\//\\}; echo "C:$p"; }

failed=0

bench_root() {
  local root=$1
  root=$(cd "$root" && pwd -P)
  echo "== $root"

  local t_walk t_du t_lines t_find
  t_walk=$(best_of_3 "$tool" total "$root")
  local walk_out
  walk_out=$(cat "$work/out")
  t_du=$(best_of_3 du -sb "$root")
  local du_bytes
  du_bytes=$(cut -f1 "$work/out")
  t_lines=$(best_of_3 "$tool" lines "$root" "$work/walker-lines.txt")
  t_find=$(best_of_3 find "$root" -xdev -type d)

  printf '  %-34s %8s s   %-22s %8s s   ratio %s\n' "WalkTree" "$t_walk" "du -sb" "$t_du" "$(ratio "$t_walk" "$t_du")"
  printf '  %-34s %8s s   %-22s %8s s   ratio %s\n' "WalkTreeToFile" "$t_lines" "find -xdev -type d" "$t_find" \
    "$(ratio "$t_lines" "$t_find")"

  # Totals: the walker's against find's regular files on the start's file system.
  local walk_total walk_dirs find_total
  walk_total=$(awk '{ print $2 }' <<<"$walk_out")
  walk_dirs=$(awk '{ print $4 }' <<<"$walk_out")
  local dev
  dev=$(stat -c %d "$root")
  find_total=$(find "$root" -xdev -type f -printf '%D %p\t%s\n' |
    awk -F'\t' -v dev="$dev" '{ split($1, a, " "); if (a[1] == dev && index($1, "\\") == 0) s += $2 } END { printf "%.0f", s }')
  echo "  bytes: walker $walk_total, find -type f $find_total (du -sb $du_bytes, see the note above)"
  if [[ $walk_total != "$find_total" ]]; then
    echo "  MISMATCH: totals differ"
    failed=1
  fi

  # Directory lines: the walker's file against find's directories, as DOS paths.
  local prefix
  prefix=$(dos_path "$root")
  find "$root" -xdev -mindepth 1 -type d -printf '%D %P\n' |
    awk -v dev="$dev" '{ d = $1; sub(/^[^ ]+ /, ""); if (d == dev && index($0, "\\") == 0) print }' |
    sed -e 's#/#\\#g' -e "s#^#$(printf '%s' "$prefix" | sed 's#\\#\\\\#g')\\\\#" >"$work/find-lines.txt"
  tr -d '\r' <"$work/walker-lines.txt" >"$work/walker-lines.lf"
  local find_dirs
  find_dirs=$(wc -l <"$work/find-lines.txt")
  echo "  directories: walker $walk_dirs (lines $(wc -l <"$work/walker-lines.lf")), find $find_dirs"
  if cmp -s "$work/walker-lines.lf" "$work/find-lines.txt"; then
    echo "  lines: identical, same order"
  elif cmp -s <(sort "$work/walker-lines.lf") <(sort "$work/find-lines.txt"); then
    echo "  lines: the same directories, in another order (find sorts some large directories)"
  else
    echo "  MISMATCH: directory lines differ:"
    diff <(sort "$work/walker-lines.lf") <(sort "$work/find-lines.txt") | head -5
    failed=1
  fi
  if [[ $walk_dirs != "$find_dirs" ]]; then
    echo "  MISMATCH: directory counts differ"
    failed=1
  fi
}

start=$(now_ns)
generate_tree "$work/tree"
echo "generated $(find "$work/tree" -type f | wc -l) files in $(find "$work/tree" -type d | wc -l) directories" \
  "in $(awk -v ns="$(($(now_ns) - start))" 'BEGIN { printf "%.1f", ns / 1e9 }') s"

for root in "$work/tree" /usr "$@"; do
  bench_root "$root"
done
exit $failed
