# Sourced by the comparison scripts: times two commands turn about (A B A B ...), whole
# processes, and prints the median wall time of each and their ratio, so a drift of the
# machine's speed weighs on both alike.
#   paired_runs RUNS "COMMAND A" "COMMAND B"     (each run through sh -c, output dropped)

paired_now_ns() { date +%s%N; }

paired_median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

paired_runs() {
  local runs=$1 a=$2 b=$3 start i
  local -a ta=() tb=()
  sh -c "$a" >/dev/null 2>&1 && sh -c "$b" >/dev/null 2>&1  # warm-up
  for ((i = 0; i < runs; i++)); do
    start=$(paired_now_ns); sh -c "$a" >/dev/null 2>&1; ta+=($(($(paired_now_ns) - start)))
    start=$(paired_now_ns); sh -c "$b" >/dev/null 2>&1; tb+=($(($(paired_now_ns) - start)))
  done
  local ma mb
  ma=$(printf '%s\n' "${ta[@]}" | paired_median)
  mb=$(printf '%s\n' "${tb[@]}" | paired_median)
  awk -v a="$ma" -v b="$mb" -v n="$runs" 'BEGIN {
    printf "A wall median %.4f s\nB wall median %.4f s\nA/B wall %.2f (median of %d pairs)\n", a / 1e9, b / 1e9, a / b, n }'
}
