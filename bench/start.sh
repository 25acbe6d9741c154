#!/usr/bin/env bash
# How long each tool takes to start and end (--version), and its resident memory then, against
# SiftOccupied's (the target: RangeMetrics within 3 x). The tools link no GDAL: the module
# rangelib-gdal.so is opened on the first --georef, so the last lines time a small georeferenced
# table (the shipped example on a 4 x 4 raster) against the same table without --georef, which is
# what opening GDAL costs the first time it is asked for. Runs alternate (every command, then
# again); medians.
#
#   bash bench/start.sh [runs]      (default 21 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-21}
source bench/common.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRANGELIB_BUILD_TESTING=OFF -DRANGELIB_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target SiftOccupied RangeMetrics RangeReport RangeExport rangelib_gdal >/dev/null
raster="$build/start-raster.tif"
gdal_create -q -of GTiff -outsize 4 4 -a_srs EPSG:32633 -a_ullr 0 100 100 0 "$raster"
example=examples/southward.mp

names=(SiftOccupied RangeMetrics RangeReport RangeExport plain georef)
run_one() {
  case "$1" in
    plain) nanoseconds "$build/RangeMetrics" "$example" 2000 ;;
    georef) nanoseconds "$build/RangeMetrics" "$example" 2000 --georef "$raster" --cell-length 1 ;;
    *) nanoseconds "$build/$1" --version ;;
  esac
}
declare -A times
for name in "${names[@]}"; do run_one "$name" >/dev/null; done  # warm-up
for ((i = 0; i < runs; i++)); do
  for name in "${names[@]}"; do times[$name]+="$(run_one "$name") "; done
done
med() { tr ' ' '\n' <<<"${times[$1]}" | grep . | median; }
sift=$(med SiftOccupied)
for name in SiftOccupied RangeMetrics RangeReport RangeExport; do
  awk -v n="$name" -v t="$(med "$name")" -v s="$sift" -v k="$(peak_kilobytes "$build/$name" --version)" \
    'BEGIN {printf "%-13s --version: %.4f s (%.2f x SiftOccupied), %.1f MB resident\n", n, t, t / s, k / 1024}'
done
plain=$(med plain)
georef=$(med georef)
awk -v p="$plain" -v g="$georef" 'BEGIN {printf "RangeMetrics on the example: %.4f s; with --georef (GDAL opened): %.4f s (+%.4f s)\n", p, g, g - p}'
echo "runs: $runs each, alternated; $(nproc) cores; load (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
