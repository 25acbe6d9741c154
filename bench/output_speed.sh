#!/usr/bin/env bash
# Times the outputs that write a lot: SiftOccupied's listing and RangeMetrics' patches table,
# against `wc -l` and the default years table, on the models of bench/speed.sh and on a big model
# of 1.3 GB (50,000 patches x 2,000 time steps with the replicate spread, generated once under
# /tmp, never in the tree). Reports per model the median wall times of alternated runs (every
# command on every model, then again), SiftOccupied's ratio to `wc -l`, the patches table's
# ratio to SiftOccupied (written with --output to a file in /tmp, through the writer's temporary
# file and its sync, and to /dev/null, which the writer writes directly), and the peak memory of
# the patches table against the years table's, and the years table's per stored abundance.
#
#   bash bench/output_speed.sh [runs]      (default 5)
#   BIG=/path/big.mp: where the big model is (generated there when missing); BIG=none: skip it
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
source bench/common.sh
build_and_generate SiftOccupied RangeMetrics

models_and_big

times=$(mktemp -d)
trap 'rm -rf "$times"' EXIT
commands=(wc sift years patches patches_null)
run_command() {
  case "$1" in
    wc) wc -l "$2" ;;
    sift) "$build/SiftOccupied" "$2" 1900 ;;
    years) "$build/RangeMetrics" "$2" 1900 ;;
    # Each model replaces its own earlier table, as a run made again does: the rename that
    # replaces a file frees the old one's blocks, which for the big model's table of 1.8 GB
    # would cost the next model's run a second.
    patches) "$build/RangeMetrics" "$2" 1900 --table patches --output "$times/$(basename "$2").csv" ;;
    patches_null) "$build/RangeMetrics" "$2" 1900 --table patches --output /dev/null ;;
  esac
}

alternated_runs "${models[@]}"
rm -f "$times"/*.csv

echo "$runs alternated runs; load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-14s %7s %9s %6s %9s %9s %6s %9s %6s %10s %10s %7s\n' model 'wc -l' Sift 'x wc' years \
  patches 'x Sift' 'p >null' 'x Sift' 'years MB' 'patch MB' 'B/v'
for file in "${models[@]}"; do
  name=$(basename "$file")
  values=$(awk '/^Pop\. ALL/ {all = 1; next} all && /^Pop\./ {exit} all && length($0) > 1 {n++} END {print n}' "$file")
  patches=$(grep -c '^Pop\. [0-9]' "$file" || true)
  w=$(median <"$times/$name.wc")
  s=$(median <"$times/$name.sift")
  y=$(median <"$times/$name.years")
  p=$(median <"$times/$name.patches")
  n=$(median <"$times/$name.patches_null")
  years_kb=$(peak_kilobytes "$build/RangeMetrics" "$file" 1900)
  patches_kb=$(peak_kilobytes "$build/RangeMetrics" "$file" 1900 --table patches --output /dev/null)
  awk -v m="$name" -v w="$w" -v s="$s" -v y="$y" -v p="$p" -v n="$n" -v yk="$years_kb" \
    -v pk="$patches_kb" -v v="$((values * patches))" 'BEGIN {
      printf "%-14s %6.3fs %8.3fs %5.1fx %8.3fs %8.3fs %5.2fx %8.3fs %5.2fx %10.0f %10.0f %7.2f\n",
        m, w, s, s / w, y, p, p / s, n, n / s, yk / 1024, pk / 1024, yk * 1024 / v }'
done
