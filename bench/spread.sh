#!/usr/bin/env bash
# The figures of the replications: the default load against the load that keeps the spread
# (time and bytes per stored patch-year, SpreadLoad_bench, in its two conditions), and RangeMetrics --table summary
# against the default RangeMetrics, on the dense benchmark model (bench/common.sh). The runs
# alternate, so that a change in the machine's load falls on both alike.
#
#   bash bench/spread.sh [runs]      (default 5 alternated runs of each load and command)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
source bench/common.sh
shapes=(dense)
build_and_generate RangeMetrics SpreadLoad_bench

echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
# One SpreadLoad_bench process per load kind and run, the kinds alternating; the medians over
# the runs give the ratios. "Load": the mean of five loads after an untimed one of the same kind
# (the loads' own work); "FirstLoad": the first load of a fresh process, as a tool run meets it.
load_ms() {  # KIND: the mean milliseconds of a load and the bytes per stored patch-year
  RANGELIB_BENCH_MODEL=$big "$build/bench/SpreadLoad_bench" --benchmark_filter="^BM_${1}/" \
    --benchmark_format=csv 2>/dev/null | awk -F, -v kind="BM_${1}/" \
    'index($1, kind) { print $3, $NF }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for condition in Load FirstLoad; do
  default_ms=() spread_ms=()
  for ((run = 0; run < runs; run++)); do
    read -r ms default_bytes < <(load_ms "Default$condition"); default_ms+=("$ms")
    read -r ms spread_bytes < <(load_ms "Spread$condition"); spread_ms+=("$ms")
  done
  d=$(median "${default_ms[@]}") s=$(median "${spread_ms[@]}")
  if [ "$condition" = Load ]; then
    echo "five loads after one of the same kind (the loads' own work), mean of each process:"
  else
    echo "the first load of a fresh process (with the pages it takes for the first time):"
  fi
  echo "  default load: ${default_ms[*]} ms (median $d ms), $default_bytes bytes per patch-year"
  echo "  spread-keeping load: ${spread_ms[*]} ms (median $s ms), $spread_bytes bytes per patch-year"
  echo "  spread-keeping / default load: ratio $(echo "scale=3; $s / $d" | bc)"
done

"$build/RangeMetrics" "$big" 1900 >/dev/null  # the file into the page cache
default=() summary=()
for ((run = 0; run < runs; run++)); do
  start=$(date +%s.%N); "$build/RangeMetrics" "$big" 1900 >/dev/null; end=$(date +%s.%N)
  default+=("$(echo "$end - $start" | bc)")
  start=$(date +%s.%N); "$build/RangeMetrics" --table summary "$big" 1900 >/dev/null
  end=$(date +%s.%N)
  summary+=("$(echo "$end - $start" | bc)")
done
d=$(median "${default[@]}") s=$(median "${summary[@]}")
echo "RangeMetrics (default table): median $d s; --table summary: median $s s; ratio $(echo "scale=3; $s / $d" | bc)"
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
