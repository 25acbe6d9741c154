#!/usr/bin/env bash
# RangeExport at scale: on the generated MP file of 20,000 patches x 500 years (about 125 MB),
# the whole export (all six layers) against GDAL's own ogr2ogr turning the occupied-patches table
# alone (RangeMetrics --table patches, as CSV) into a GeoPackage point layer (target: RangeExport
# at most 0.5 x ogr2ogr); the runs alternate, medians. Then RangeExport's peak memory against that
# of RangeMetrics --table patches. With BIG=FILE.mp (e.g. made by `GenerateMP /tmp/big.mp 250 200
# 2000 7 --spread`, never inside the tree), one more run of RangeExport on that file, timed, with
# its peak memory and its occupied rows.
#
#   bash bench/export_speed.sh [runs]      (default 3 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
source bench/common.sh
build_and_generate RangeMetrics RangeExport rangelib_gdal
out="$build/export.gpkg"
csv="$build/patches.csv"
converted="$build/patches.gpkg"

"$build/RangeMetrics" --table patches "$big" 1900 --output "$csv"
ogr() {
  rm -f "$converted"
  ogr2ogr -f GPKG "$converted" "$csv" -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y \
    -oo AUTODETECT_TYPE=YES -nln occupied
}
export_all() { "$build/RangeExport" "$big" 1900 --output "$out"; }
export_all && ogr  # warm-up
export_times="" ogr_times=""
for ((i = 0; i < runs; i++)); do
  export_times+="$(nanoseconds export_all) "
  ogr_times+="$(nanoseconds ogr) "
done
export_time=$(tr ' ' '\n' <<<"$export_times" | grep . | median)
ogr_time=$(tr ' ' '\n' <<<"$ogr_times" | grep . | median)
export_kb=$(peak_kilobytes "$build/RangeExport" "$big" 1900 --output "$out")
table_kb=$(peak_kilobytes "$build/RangeMetrics" --table patches "$big" 1900 --output "$csv")

echo "file:                       $big ($(du -m "$big" | cut -f1) MB, $((columns * rows)) patches x $steps years)"
echo "occupied rows:              $(($(wc -l <"$csv") - 1))"
echo "RangeExport, all layers:    ${export_time} s (median of $runs)"
echo "ogr2ogr, occupied CSV only: ${ogr_time} s (median of $runs)"
awk -v e="$export_time" -v o="$ogr_time" 'BEGIN {printf "RangeExport / ogr2ogr:      %.2f (target: at most 0.5)\n", e / o}'
awk -v k="$export_kb" 'BEGIN {printf "peak memory RangeExport:    %.1f MB\n", k / 1024}'
awk -v k="$table_kb" 'BEGIN {printf "peak memory patches table:  %.1f MB\n", k / 1024}'
if [ -n "${BIG:-}" ]; then
  big_out="$(dirname "$BIG")/export-speed-big.gpkg"
  measured=$(/usr/bin/time -f '%e %M' "$build/RangeExport" "$BIG" 1900 --output "$big_out" 2>&1 >/dev/null | tail -n 1)
  rows=$(ogrinfo -so "$big_out" occupied | sed -n 's/^Feature Count: //p')
  awk -v m="$measured" -v r="$rows" -v f="$BIG" 'BEGIN {split(m, a, " ");
    printf "big model %s: RangeExport %.1f s, %.0f MB peak, %d occupied rows (%.2f µs a row)\n", f, a[1], a[2] / 1024, r, a[1] * 1e6 / r}'
  rm -f "$big_out"
fi
echo "$(nproc) cores; load (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
