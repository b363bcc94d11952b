#!/usr/bin/env bash
# Times ListZipNames against unzip -Z1 (the names of an archive of 10,000 entries), whole
# processes side by side in one run, and checks that both give the same names in the same
# order. Delete directory against rm -rf is timed by delete_tree_bench.sh.
#
# Builds nothing: run `cmake --build build --target fileops_tool_bench` first.
# Usage: bench/dirs_zip_bench.sh [BUILD_DIR]
#
# A and B in turn, median ratio (bench/paired.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=paired.sh
. "$here/paired.sh"
build=${1:-$here/../build}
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

exit $failed
