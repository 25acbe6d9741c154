#!/usr/bin/env bash
# Times RangeMetrics, writing its whole table, against SiftOccupied on the same generated MP file
# of 20,000 patches x 500 time steps (about 125 MB), and reports the ratio of the median times.
#
#   bash bench/rangemetrics_vs_sift.sh [runs]      (default 7 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
build=build-bench
columns=200 rows=100 steps=500

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSIFT_BUILD_TESTS=OFF -DSIFT_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target SiftOccupied RangeMetrics GenerateMP >/dev/null
big="$build/big.mp"
if [ ! -s "$big" ]; then
  echo "generating $big ($columns x $rows patches, $steps time steps)..."
  "$build/GenerateMP" "$big" "$columns" "$rows" "$steps"
fi

# Median wall time in seconds of a command, over $runs runs after one warm-up run.
median_seconds() {
  "$@" >/dev/null
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.4f", a[int((NR+1)/2)]/1e9}'
}

sift_time=$(median_seconds "$build/SiftOccupied" "$big" 1900)
metrics_time=$(median_seconds "$build/RangeMetrics" "$big" 1900)
peak_kb=$(/usr/bin/time -f %M "$build/RangeMetrics" "$big" 1900 2>&1 >/dev/null | tail -n 1)

echo "file:                  $big ($(du -m "$big" | cut -f1) MB, $((columns * rows)) patches x $steps years)"
echo "SiftOccupied (median): ${sift_time} s"
echo "RangeMetrics (median): ${metrics_time} s, all columns"
awk -v m="$metrics_time" -v s="$sift_time" 'BEGIN {printf "ratio:                 %.2f x SiftOccupied (target: at most 3)\n", m / s}'
awk -v k="$peak_kb" 'BEGIN {printf "peak memory:           %.1f MB (RangeMetrics)\n", k / 1024}'
