#!/usr/bin/env bash
# Times RangeMetrics's years table with the Red List's aoo and eoo columns against the same
# table without them, on the benchmark models (20,000 patches x 500 time steps: the dense grid
# and the same patches at scattered coordinates), and reports the medians and their ratio. Both
# commands take --scale 1 (the coordinates taken to be km), so that only the columns differ; the
# runs alternate, so that a change in the machine's load falls on both alike. The models are
# generated once under $MODELS (default /tmp/rangelib-redlist-bench), outside the tree.
#
#   bash bench/redlist_speed.sh [runs] [build dir]     (default 11 runs, build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
source bench/common.sh  # its timing; this script's own build and models
build=${2:-build}
models=${MODELS:-/tmp/rangelib-redlist-bench}
mkdir -p "$models"
cmake --build "$build" -j6 --target GenerateMP RangeMetrics >/dev/null
for shape in dense scattered; do
  if [ ! -s "$models/$shape.mp" ]; then
    options=""
    [ "$shape" = scattered ] && options="--scattered"
    # shellcheck disable=SC2086
    "$build/GenerateMP" "$models/$shape.mp" 200 100 500 $options >/dev/null
  fi
done

defaults=year,total,occupied,centroid_x,centroid_y,weighted_x,weighted_y,mcp_area,low_edge_x,low_edge_y,high_edge_x,high_edge_y,shift_x,shift_y
run_command() {
  case "$1" in
    plain) "$build/RangeMetrics" "$models/$2.mp" 1900 --scale 1 --columns "$defaults" ;;
    redlist) "$build/RangeMetrics" "$models/$2.mp" 1900 --scale 1 --columns "$defaults,aoo,eoo" ;;
  esac
}

times=$(mktemp -d)
trap 'rm -rf "$times"' EXIT
commands=(plain redlist)
alternated_runs dense scattered
echo "$runs alternated runs; load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-10s %12s %14s %7s\n' model 'years table' '+ aoo, eoo' ratio
for shape in dense scattered; do
  plain=$(median <"$times/$shape.plain")
  redlist=$(median <"$times/$shape.redlist")
  awk -v s="$shape" -v p="$plain" -v r="$redlist" \
    'BEGIN { printf "%-10s %11.3fs %13.3fs %6.2fx\n", s, p, r, r / p }'
done
