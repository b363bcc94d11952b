#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one, starting from
# its seed corpus in tests/fuzz/corpus/<target>/. Any crash, sanitizer report or broken
# property fails the script; the input that did it is kept in build-fuzz/findings/.
#
#   bash scripts/fuzz.sh                      # every target for 30 seconds, one per core
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh dos_path_fuzz   # one target for ten minutes
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

seconds="${FUZZ_SECONDS:-30}"
# One target per core: each gets its whole time on a core of its own, however many cores.
jobs="${FUZZ_JOBS:-${DOVRA_JOBS:-$(nproc)}}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DDOVRA_FUZZ=ON -DDOVRA_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "${DOVRA_JOBS:-$(nproc)}" --target dovra_fuzz_targets

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

mkdir -p build-fuzz/findings build-fuzz/logs
# The targets write their small worlds of files for every input: on tmpfs that costs little.
scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent="${TMPDIR:-/tmp}"
TMPDIR="$(mktemp -d "$scratch_parent/dovra-fuzz-XXXXXX")"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
# Absolute paths: a target makes its drives' folders current as Dovra does.
run_one() {
  local name="$1" seconds="$2" top="$PWD"
  local corpus="$top/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  cp -n "tests/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  if "$top/build-fuzz/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$top/build-fuzz/findings/$name-" "$corpus" \
       >"build-fuzz/logs/$name.log" 2>&1; then
    echo "$name: $(grep -a -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/logs/$name.log" | grep -o '[0-9]*$') executions, no finding"
  else
    echo "$name: FAILED (log build-fuzz/logs/$name.log, input in build-fuzz/findings/)"
    tail -n 40 "build-fuzz/logs/$name.log"
    return 1
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds"
