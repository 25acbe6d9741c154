#!/usr/bin/env bash
# Times SiftOccupied, RangeMetrics (all columns) and RangeReport against `wc -l` and `cat` on each
# benchmark model (bench/common.sh: dense grid, dense scattered, sparse, replicate spread, few
# scattered), and reports per model the median times, SiftOccupied's ratio to `wc -l`,
# RangeMetrics' ratio to SiftOccupied, RangeReport's ratio to RangeMetrics and the peak memory of
# SiftOccupied and RangeMetrics per stored abundance: the whole peak, and the peak less what the
# program holds before it reads anything (its peak for --version: the shared libraries it is
# linked with, GDAL's among them). Then the time each program takes to start and end
# (--version). The runs alternate (every command on every model, then again), so that a change in
# the machine's load falls on all of them alike.
#
#   bash bench/speed.sh [runs]      (default 7 runs of each command on each model)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
source bench/common.sh
build_and_generate SiftOccupied RangeMetrics RangeReport

commands=(wc cat sift metrics report)
run_command() {
  local file
  file=$(model "$2")
  case "$1" in
    wc) wc -l "$file" ;;
    cat) cat "$file" ;;
    sift) "$build/SiftOccupied" "$file" 1900 ;;
    metrics) "$build/RangeMetrics" "$file" 1900 ;;
    report) "$build/RangeReport" "$file" 1900 --output "$times/page.html" ;;
  esac
}

times=$(mktemp -d)
trap 'rm -rf "$times"' EXIT
alternated_runs "${shapes[@]}"

values=$((columns * rows * steps))
echo "$runs alternated runs; load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
sift_base=$(peak_kilobytes "$build/SiftOccupied" --version)
metrics_base=$(peak_kilobytes "$build/RangeMetrics" --version)
printf '%-10s %8s %8s %10s %6s %10s %7s %10s %7s %14s %14s\n' model 'wc -l' cat SiftOccupied 'x wc' \
  RangeMetrics 'x Sift' RangeReport 'x Metr' 'Sift B/v (net)' 'Metr B/v (net)'
for shape in "${shapes[@]}"; do
  wc_time=$(median <"$times/$shape.wc")
  cat_time=$(median <"$times/$shape.cat")
  sift_time=$(median <"$times/$shape.sift")
  metrics_time=$(median <"$times/$shape.metrics")
  report_time=$(median <"$times/$shape.report")
  sift_kb=$(peak_kilobytes "$build/SiftOccupied" "$(model "$shape")" 1900)
  metrics_kb=$(peak_kilobytes "$build/RangeMetrics" "$(model "$shape")" 1900)
  awk -v shape="$shape" -v w="$wc_time" -v c="$cat_time" -v s="$sift_time" -v m="$metrics_time" \
    -v r="$report_time" -v sk="$sift_kb" -v mk="$metrics_kb" -v sb="$sift_base" -v mb="$metrics_base" \
    -v n="$values" 'BEGIN {
      printf "%-10s %7.3fs %7.3fs %9.3fs %5.1fx %9.3fs %6.2fx %9.3fs %6.2fx %6.2f (%5.2f) %6.2f (%5.2f)\n",
        shape, w, c, s, s / w, m, m / s, r, r / m, sk * 1024 / n, (sk - sb) * 1024 / n,
        mk * 1024 / n, (mk - mb) * 1024 / n }'
done
for program in SiftOccupied RangeMetrics RangeReport; do
  start=$(median_seconds "$build/$program" --version)
  printf '%s --version: %.3f s, %s KB resident\n' "$program" "$start" \
    "$(peak_kilobytes "$build/$program" --version)"
done
