#!/usr/bin/env bash
# Times moving files into the desktop's trash against gio trash (GLib's way of keeping the
# same freedesktop.org trash), side by side in one run: 10,000 empty files of one folder into
# the home trash, and checks that both leave every file in files/ with its info file and
# nothing in the folder. (gio refuses a tmpfs disk as a "system internal mount", so the home
# disk is where the two can be compared.)
#
# Builds nothing: run `cmake --build build --target trash_tool_bench` first.
# Usage: bench/trash_bench.sh [BUILD_DIR] [ROUNDS]
#
# A round trashes a fresh folder for each side (made untimed); the home trash is a folder of
# the run's own (XDG_DATA_HOME), emptied between rounds, so neither side meets the other's
# names. gio takes all names in one process, Dovra's tool too.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-5}
tool=$build/bench/trash_tool_bench
if [[ ! -x $tool ]]; then
  echo "trash_bench: $tool is missing; build it with: cmake --build $build --target trash_tool_bench" >&2
  exit 1
fi
command -v gio >/dev/null || { echo "trash_bench: gio is not installed (libglib2.0-bin)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trash-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
failed=0
files=10000

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
make_folder() {
  mkdir -p "$1"
  (cd "$1" && seq -f "letter %05g.txt" 1 "$files" | xargs -d '\n' touch)
}
# Every file gone from the folder, in files/ of the trash with its info file.
check() {
  local side=$1 folder=$2 trash=$3
  local left trashed infos
  left=$(find "$folder" -mindepth 1 | wc -l)
  trashed=$(find "$trash/files" -mindepth 1 -maxdepth 1 | wc -l)
  infos=$(find "$trash/info" -name '*.trashinfo' | wc -l)
  if [[ $left -ne 0 || $trashed -ne $files || $infos -ne $files ]]; then
    echo "  MISMATCH ($side): $left left in the folder, $trashed in files/, $infos info files"
    failed=1
  fi
}

race() {
  local place=$work/home trash=$XDG_DATA_HOME/Trash round start dovra gio
  : >"$work/dovra.times"
  : >"$work/gio.times"
  for ((round = 1; round <= rounds; ++round)); do
    rm -rf "$trash" "$place/a" "$place/b"
    make_folder "$place/a"
    make_folder "$place/b"
    sync
    start=$(now_ns)
    "$tool" files "$place/a"
    dovra=$(($(now_ns) - start))
    check "Dovra" "$place/a" "$trash"
    rm -rf "$trash"
    start=$(now_ns)
    (cd "$place/b" && gio trash -- *)
    gio=$(($(now_ns) - start))
    check "gio" "$place/b" "$trash"
    awk -v ns="$dovra" 'BEGIN { printf "%.3f\n", ns / 1e9 }' >>"$work/dovra.times"
    awk -v ns="$gio" 'BEGIN { printf "%.3f\n", ns / 1e9 }' >>"$work/gio.times"
  done
  printf '  %-22s median %s s   (rounds: %s)\n' "Dovra (MoveFileToTrash)" "$(median <"$work/dovra.times")" \
    "$(tr '\n' ' ' <"$work/dovra.times")"
  printf '  %-22s median %s s   (rounds: %s)\n' "gio trash" "$(median <"$work/gio.times")" "$(tr '\n' ' ' <"$work/gio.times")"
}

echo "== $files files into the home trash, $rounds rounds"
race
exit $failed
