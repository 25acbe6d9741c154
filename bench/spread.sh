#!/usr/bin/env bash
# The figures of the replications: the default load against the load that keeps the spread
# (time and bytes per stored patch-year, SpreadLoad_bench), and RangeMetrics --table summary
# against the default RangeMetrics, on the dense benchmark model (bench/common.sh). The runs
# alternate, so that a change in the machine's load falls on both alike.
#
#   bash bench/spread.sh [runs]      (default 5 runs of each RangeMetrics command)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
source bench/common.sh
shapes=(dense)
build_and_generate RangeMetrics SpreadLoad_bench

echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
RANGELIB_BENCH_MODEL=$big "$build/bench/SpreadLoad_bench"

"$build/RangeMetrics" "$big" 1900 >/dev/null  # the file into the page cache
default=() summary=()
for ((run = 0; run < runs; run++)); do
  start=$(date +%s.%N); "$build/RangeMetrics" "$big" 1900 >/dev/null; end=$(date +%s.%N)
  default+=("$(echo "$end - $start" | bc)")
  start=$(date +%s.%N); "$build/RangeMetrics" --table summary "$big" 1900 >/dev/null
  end=$(date +%s.%N)
  summary+=("$(echo "$end - $start" | bc)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
d=$(median "${default[@]}") s=$(median "${summary[@]}")
echo "RangeMetrics (default table): median $d s; --table summary: median $s s; ratio $(echo "scale=3; $s / $d" | bc)"
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
