#!/usr/bin/env bash
# Times SiftOccupied on a generated MP file of 20,000 patches x 500 time steps (about 125 MB)
# against `wc -l` on the same file, and reports the ratio of the median times and the peak
# memory per stored abundance.
#
#   bash bench/sift_vs_wc.sh [runs]      (default 7 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
source bench/common.sh
build_and_generate SiftOccupied

wc_time=$(median_seconds wc -l "$big")
sift_time=$(median_seconds "$build/SiftOccupied" "$big" 1900)
peak_kb=$(/usr/bin/time -f %M "$build/SiftOccupied" "$big" 1900 2>&1 >/dev/null | tail -n 1)

echo "file:                 $big ($(du -m "$big" | cut -f1) MB, $((columns * rows * steps)) stored abundances)"
echo "wc -l (median):       ${wc_time} s"
echo "SiftOccupied (median): ${sift_time} s"
awk -v s="$sift_time" -v w="$wc_time" 'BEGIN {printf "ratio:                %.1f x wc -l\n", s / w}'
awk -v k="$peak_kb" -v n="$((columns * rows * steps))" \
  'BEGIN {printf "peak memory:          %.1f MB, %.2f bytes per stored abundance\n", k / 1024, k * 1024 / n}'
