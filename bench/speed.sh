#!/usr/bin/env bash
# Times SiftOccupied and RangeMetrics (all columns) against `wc -l` and `cat` on each benchmark
# model (bench/common.sh: dense grid, dense scattered, sparse, replicate spread, few scattered),
# and reports per model the median times, SiftOccupied's ratio to `wc -l`, RangeMetrics' ratio to
# SiftOccupied and the peak memory of both per stored abundance. The runs alternate (every command on every model, then again), so
# that a change in the machine's load falls on all of them alike.
#
#   bash bench/speed.sh [runs]      (default 7 runs of each command on each model)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
source bench/common.sh
build_and_generate SiftOccupied RangeMetrics

commands=(wc cat sift metrics)
run_command() {
  local file
  file=$(model "$2")
  case "$1" in
    wc) wc -l "$file" ;;
    cat) cat "$file" ;;
    sift) "$build/SiftOccupied" "$file" 1900 ;;
    metrics) "$build/RangeMetrics" "$file" 1900 ;;
  esac
}

times=$(mktemp -d)
trap 'rm -rf "$times"' EXIT
for shape in "${shapes[@]}"; do  # warm-up: the files into the page cache
  for command in "${commands[@]}"; do run_command "$command" "$shape" >/dev/null; done
done
for ((i = 0; i < runs; i++)); do
  for shape in "${shapes[@]}"; do
    for command in "${commands[@]}"; do
      nanoseconds run_command "$command" "$shape" >>"$times/$shape.$command"
    done
  done
done

values=$((columns * rows * steps))
echo "$runs alternated runs; load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-10s %8s %8s %10s %7s %10s %7s %12s %12s\n' model 'wc -l' cat SiftOccupied 'x wc' \
  RangeMetrics 'x Sift' 'Sift B/value' 'Metrics B/v'
for shape in "${shapes[@]}"; do
  wc_time=$(median <"$times/$shape.wc")
  cat_time=$(median <"$times/$shape.cat")
  sift_time=$(median <"$times/$shape.sift")
  metrics_time=$(median <"$times/$shape.metrics")
  sift_kb=$(peak_kilobytes "$build/SiftOccupied" "$(model "$shape")" 1900)
  metrics_kb=$(peak_kilobytes "$build/RangeMetrics" "$(model "$shape")" 1900)
  awk -v shape="$shape" -v w="$wc_time" -v c="$cat_time" -v s="$sift_time" -v m="$metrics_time" -v sk="$sift_kb" \
    -v mk="$metrics_kb" -v n="$values" 'BEGIN {
      printf "%-10s %7.3fs %7.3fs %9.3fs %6.1fx %9.3fs %6.2fx %12.2f %12.2f\n",
        shape, w, c, s, s / w, m, m / s, sk * 1024 / n, mk * 1024 / n }'
done
