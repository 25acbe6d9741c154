#!/usr/bin/env bash
# RangeExport at scale: on the generated MP file of 20,000 patches x 500 years (about 125 MB),
# the whole export (all six layers) against GDAL's own ogr2ogr turning the occupied-patches table
# alone (RangeMetrics --table patches, as CSV) into a GeoPackage point layer (medians); and
# RangeExport's peak memory against that of RangeMetrics --table patches.
#
#   bash bench/export_speed.sh [runs]      (default 3 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
source bench/common.sh
build_and_generate RangeMetrics RangeExport
out="$build/export.gpkg"
csv="$build/patches.csv"
converted="$build/patches.gpkg"

"$build/RangeMetrics" --table patches "$big" 1900 --output "$csv"
ogr() {
  rm -f "$converted"
  ogr2ogr -f GPKG "$converted" "$csv" -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y \
    -oo AUTODETECT_TYPE=YES -nln occupied
}
export_time=$(median_seconds "$build/RangeExport" "$big" 1900 --output "$out")
ogr_time=$(median_seconds ogr)
export_kb=$(peak_kilobytes "$build/RangeExport" "$big" 1900 --output "$out")
table_kb=$(peak_kilobytes "$build/RangeMetrics" --table patches "$big" 1900 --output "$csv")

echo "file:                       $big ($(du -m "$big" | cut -f1) MB, $((columns * rows)) patches x $steps years)"
echo "occupied rows:              $(($(wc -l <"$csv") - 1))"
echo "RangeExport, all layers:    ${export_time} s (median of $runs)"
echo "ogr2ogr, occupied CSV only: ${ogr_time} s (median of $runs; target: RangeExport at most this)"
awk -v k="$export_kb" 'BEGIN {printf "peak memory RangeExport:    %.1f MB\n", k / 1024}'
awk -v k="$table_kb" 'BEGIN {printf "peak memory patches table:  %.1f MB (target: RangeExport at most this + 100 MB)\n", k / 1024}'
echo "load (1, 5, 15 min):        $(cut -d' ' -f1-3 /proc/loadavg)"
