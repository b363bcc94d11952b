#!/usr/bin/env bash
# Times FileCopy against cp -a, side by side in one run:
#   1. 10,000 files of 4 KiB copied into one empty folder: copy_tool_bench against
#      cp -a SRC/. DST/, whole processes, paired A B A B ... (bench/paired.sh), median ratio;
#      once by FileCopy (one call a file), once through one held TargetFolder, each file
#      handed over with its listed entry (copy_tool_bench --held), as a copy command does.
#   2. 200 new files of 4 KiB copied into a folder already holding 0, 2,000 and 8,000
#      files: the cost per file of each, so that a cost growing with the folder shows.
# and checks that every copy holds the source's bytes.
#
# Builds nothing: run `cmake --build build --target copy_tool_bench` first.
# Usage: bench/file_copy_bench.sh [BUILD_DIR] [WORK_PARENT] [RUNS]
#   (WORK_PARENT: default $TMPDIR or /tmp, /dev/shm for a tmpfs; RUNS: pairs, default 5)
#
# Each timed run copies into a folder of its own, made empty (or filled) beforehand and
# removed afterwards, so no run finds the files of the one before.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=paired.sh
. "$here/paired.sh"
build=${1:-$here/../build}
parent=${2:-${TMPDIR:-/tmp}}
runs=${3:-5}
tool=$build/bench/copy_tool_bench
if [[ ! -x $tool ]]; then
  echo "file_copy_bench: $tool is missing; build it with: cmake --build $build --target copy_tool_bench" >&2
  exit 1
fi

work=$(mktemp -d "$parent/file-copy-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

make_files() {  # FOLDER COUNT PREFIX: COUNT files of 4 KiB of random bytes
  python3 - "$@" <<'EOF'
import os, sys
folder, count, prefix = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.makedirs(folder, exist_ok=True)
for i in range(count):
    with open(os.path.join(folder, "%s%05d.dat" % (prefix, i)), "wb") as f:
        f.write(os.urandom(4096))
EOF
}

failed=0
check_copy() {  # SRC DST: every file of SRC in DST with the same bytes
  if ! diff -rq "$1" "$2" >/dev/null 2>&1; then
    # DST may hold more (the files it was filled with); only SRC's must match.
    local name
    for name in $(ls "$1"); do
      if ! cmp -s "$1/$name" "$2/$name"; then
        echo "  MISMATCH: $2/$name differs from the source"
        failed=1
        return
      fi
    done
  fi
}

echo "== 10,000 files of 4 KiB into one empty folder"
make_files "$work/src" 10000 file
# Each run makes a fresh target folder; every one is checked.
for mode in plain held; do
  flag=$([[ $mode == held ]] && echo --held || true)
  cat >"$work/run-dovra.sh" <<EOF
#!/bin/sh
d=\$(mktemp -d "$work/dst-XXXXXX") && exec "$tool" $flag "$work/src" "\$d" >/dev/null
EOF
  cat >"$work/run-cp.sh" <<EOF
#!/bin/sh
d=\$(mktemp -d "$work/cp-XXXXXX") && exec cp -a "$work/src/." "\$d/"
EOF
  chmod +x "$work/run-dovra.sh" "$work/run-cp.sh"
  if [[ $mode == held ]]; then echo "  A: held TargetFolder   B: cp -a"; else echo "  A: FileCopy   B: cp -a"; fi
  paired_runs "$runs" "$work/run-dovra.sh" "$work/run-cp.sh" | sed 's/^/  /'
  for d in "$work"/dst-*; do check_copy "$work/src" "$d"; done
  rm -rf "$work"/dst-* "$work"/cp-*
done

echo "== 200 new files of 4 KiB into a folder of N files: ms per file (median of 5 runs)"
make_files "$work/new" 200 new
now_ns() { date +%s%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
printf '  %8s %14s %14s %8s\n' "N" "FileCopy" "cp -a" "ratio"
for n in 0 2000 8000; do
  make_files "$work/full-$n" "$n" old
  dovra_times=() cp_times=()
  for run in 1 2 3 4 5; do
    rm -f "$work/full-$n"/new*.dat
    out=$("$tool" "$work/new" "$work/full-$n")
    dovra_times+=("$(awk '{ printf "%.4f", $5 * 1000 / $2 }' <<<"$out")")
    check_copy "$work/new" "$work/full-$n"
    rm -f "$work/full-$n"/new*.dat
    start=$(now_ns)
    cp -a "$work/new/." "$work/full-$n/"
    cp_times+=("$(awk -v ns="$(($(now_ns) - start))" 'BEGIN { printf "%.4f", ns / 1e6 / 200 }')")
  done
  d=$(printf '%s\n' "${dovra_times[@]}" | median)
  c=$(printf '%s\n' "${cp_times[@]}" | median)
  printf '  %8s %11s ms %11s ms %8s\n' "$n" "$d" "$c" "$(awk -v a="$d" -v b="$c" 'BEGIN { printf "%.2f", a / b }')"
  rm -rf "$work/full-$n"
done
echo "  (FileCopy: the copying alone, timed inside the tool; cp -a: the whole process, its start included)"
exit $failed
