#!/usr/bin/env bash
# Times RangeMetrics, writing its whole table, against SiftOccupied on the same generated MP file
# of 20,000 patches x 500 time steps (about 125 MB), and reports the ratio of the median times.
#
#   bash bench/rangemetrics_vs_sift.sh [runs]      (default 7 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
source bench/common.sh
build_and_generate SiftOccupied RangeMetrics

sift_time=$(median_seconds "$build/SiftOccupied" "$big" 1900)
metrics_time=$(median_seconds "$build/RangeMetrics" "$big" 1900)
peak_kb=$(/usr/bin/time -f %M "$build/RangeMetrics" "$big" 1900 2>&1 >/dev/null | tail -n 1)

echo "file:                  $big ($(du -m "$big" | cut -f1) MB, $((columns * rows)) patches x $steps years)"
echo "SiftOccupied (median): ${sift_time} s"
echo "RangeMetrics (median): ${metrics_time} s, all columns"
awk -v m="$metrics_time" -v s="$sift_time" 'BEGIN {printf "ratio:                 %.2f x SiftOccupied (target: at most 3)\n", m / s}'
awk -v k="$peak_kb" 'BEGIN {printf "peak memory:           %.1f MB (RangeMetrics)\n", k / 1024}'
