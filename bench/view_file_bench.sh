#!/usr/bin/env bash
# The file viewer on a 16 MiB text file, side by side with head -c in one run:
#   1. reading the file as the viewer does (ReadTextFile) against head -c 16M, whole
#      processes, paired A B A B ... (bench/paired.sh), median ratio; the same for a
#      program that only holds the file's bytes, the floor of any reader that keeps the text.
#      Three files: plain ASCII, UTF-8 with accents, and the Western code page (1252).
#   2. the peak memory of that reading (/usr/bin/time -v), against the file's size.
#   3. the View command: from the command to the first frame of the pane that shows the
#      file, for the 16 MiB file, 16 MiB of words on one line and a file of three lines
#      (median of five), with the peak memory of the whole program, Qt included.
# Needs build/ (scripts/build.sh). Uses the display of the environment, offscreen when there
# is none.
#   bash bench/view_file_bench.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD/bench
# shellcheck source=paired.sh
. "$here/paired.sh"
runs=${1:-11}
read_tool=$PWD/build/bench/fileops_view_read_bench
show_tool=$PWD/build/bench/fileops_view_show_bench
for tool in "$read_tool" "$show_tool"; do [ -x "$tool" ] || { echo "build first: bash scripts/build.sh" >&2; exit 1; }; done

work=$(mktemp -d /tmp/dovra-view-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Lines of 0 to 24 words (about 50 bytes on average, one in ten begins with a tab), cut at
# 16 MiB: about 337,000 lines.
python3 - "$work" <<'PY'
import os, random, sys
d = sys.argv[1]
random.seed(7)
words = "the quick brown fox jumps over a lazy dog while backup disks hold letters and notes of WORK".split()
accented = "über Straße Ärger café naïve Öl größer Fuß".split()
def text(vocabulary):
    out, size = [], 0
    while size < (16 << 20) + 4096:
        line = " ".join(random.choice(vocabulary) for _ in range(random.choice([0, 1, 3, 5, 8, 10, 12, 14, 20, 24])))
        if random.random() < 0.1:
            line = "\t" + line
        out.append(line)
        size += len(line) + 1
    return "\n".join(out) + "\n"
def cut(data):
    data = data[:16 << 20]
    while True:  # never inside a UTF-8 sequence
        try:
            data.decode("utf-8")
            return data
        except UnicodeDecodeError:
            data = data[:-1]
ascii_text = text(words)
german = text(words + accented)
open(os.path.join(d, "ascii.txt"), "wb").write(ascii_text.encode()[:16 << 20])
open(os.path.join(d, "utf8.txt"), "wb").write(cut(german.encode()))
open(os.path.join(d, "cp1252.txt"), "wb").write(german.encode("cp1252")[:16 << 20])
open(os.path.join(d, "oneline.txt"), "wb").write(ascii_text.replace("\n", " ").encode()[:16 << 20])
open(os.path.join(d, "small.txt"), "wb").write(b"A\r\nB\r\nC\r\n")
PY
mkdir -p "$work/config" "$work/runtime" && chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak_kib() { { /usr/bin/time -v "$@" >/dev/null; } 2>&1 | awk -F': ' '/Maximum resident set size/ { print $2 }'; }

echo "== reading 16 MiB (A) against head -c 16M (B), median of $runs pairs"
for f in ascii utf8 cp1252; do
  file=$work/$f.txt
  echo "-- $f.txt ($(wc -l <"$file") lines): ReadTextFile"
  paired_runs "$runs" "$read_tool $file" "head -c 16M $file" | sed 's/^/  /'
done
echo "-- ascii.txt: holding the bytes only"
paired_runs "$runs" "$read_tool hold $work/ascii.txt" "head -c 16M $work/ascii.txt" | sed 's/^/  /'

echo "== peak memory of the reading (file: 16384 KiB)"
printf '  %-28s %10s %12s\n' "what" "peak KiB" "x the file"
for what in "head -c 16M|head -c 16M $work/ascii.txt" "holding the bytes|$read_tool hold $work/ascii.txt" \
  "ReadTextFile ascii.txt|$read_tool $work/ascii.txt" "ReadTextFile utf8.txt|$read_tool $work/utf8.txt" \
  "ReadTextFile cp1252.txt|$read_tool $work/cp1252.txt"; do
  # shellcheck disable=SC2086
  kib=$(peak_kib ${what#*|})
  printf '  %-28s %10s %12s\n' "${what%%|*}" "$kib" "$(awk -v k="$kib" 'BEGIN { printf "%.2f", k / 16384 }')"
done

echo "== View: from the command to the first frame of the pane (median of 5)"
printf '  %-28s %10s %12s\n' "file" "seconds" "peak KiB"
for f in ascii oneline small; do
  times=() kib=""
  for _ in 1 2 3 4 5; do
    out=$("$show_tool" "$work/$f.txt" 2>/dev/null)
    times+=("$(sed -E 's/.*first_screen_s=([0-9.]+).*/\1/' <<<"$out")")
    kib=$(sed -E 's/.*peak_kib=([0-9]+).*/\1/' <<<"$out")
  done
  printf '  %-28s %10s %12s\n' "$f.txt ($(stat -c %s "$work/$f.txt") bytes)" "$(printf '%s\n' "${times[@]}" | median)" "$kib"
done
echo "  (peak KiB of View is the whole program, the main window and Qt included)"
