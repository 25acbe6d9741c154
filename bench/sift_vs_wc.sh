#!/usr/bin/env bash
# Times SiftOccupied on a generated MP file of 20,000 patches x 500 time steps (about 150 MB)
# against `wc -l` on the same file, and reports the ratio of the median times and the peak
# memory per stored abundance.
#
#   bash bench/sift_vs_wc.sh [runs]      (default 7 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
build=build-bench
columns=200 rows=100 steps=500

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSIFT_BUILD_TESTS=OFF -DSIFT_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target SiftOccupied GenerateMP >/dev/null
big="$build/big.mp"
if [ ! -s "$big" ]; then
  echo "generating $big ($columns x $rows patches, $steps time steps)..."
  "$build/GenerateMP" "$big" "$columns" "$rows" "$steps"
fi
abundances=$((columns * rows * steps))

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

wc_time=$(median_seconds wc -l "$big")
sift_time=$(median_seconds "$build/SiftOccupied" "$big" 1900)
peak_kb=$(/usr/bin/time -f %M "$build/SiftOccupied" "$big" 1900 2>&1 >/dev/null | tail -n 1)

echo "file:                 $big ($(du -m "$big" | cut -f1) MB, $abundances stored abundances)"
echo "wc -l (median):       ${wc_time} s"
echo "SiftOccupied (median): ${sift_time} s"
awk -v s="$sift_time" -v w="$wc_time" 'BEGIN {printf "ratio:                %.1f x wc -l\n", s / w}'
awk -v k="$peak_kb" -v n="$abundances" \
  'BEGIN {printf "peak memory:          %.1f MB, %.2f bytes per stored abundance\n", k / 1024, k * 1024 / n}'
