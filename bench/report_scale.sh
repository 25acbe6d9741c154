#!/usr/bin/env bash
# RangeReport at scale: the time to write the page against RangeMetrics's time for the years
# table, on every model of bench/speed.sh (20,000 patches x 500 years) and on a big model of
# 1.3 GB (50,000 patches x 2,000 time steps with the replicate spread, generated once under /tmp,
# never in the tree). The runs alternate (RangeMetrics then RangeReport on every model, then
# again), so that a change in the machine's load falls on both alike; the medians, their ratio,
# RangeReport's peak memory and the page's size per model; then, in headless Chromium, the time
# the dense model's page takes to open and to redraw a year.
#
#   bash bench/report_scale.sh [runs]      (default 5)
#   BIG=/path/big.mp: where the big model is (generated there when missing); BIG=none: skip it
#   BROWSER=0: skip the browser's timings
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
source bench/common.sh
build_and_generate RangeMetrics RangeReport

models_and_big

times=$(mktemp -d)
trap 'rm -rf "$times"' EXIT
commands=(metrics report)
run_command() {
  case "$1" in
    metrics) "$build/RangeMetrics" "$2" 1900 ;;
    report) "$build/RangeReport" "$2" 1900 --output "$times/$(basename "$2").html" ;;
  esac
}

alternated_runs "${models[@]}"

echo "$runs alternated runs; load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-14s %8s %13s %12s %9s %10s %10s\n' model 'file MB' RangeMetrics RangeReport ratio \
  'peak MB' 'page MB'
for file in "${models[@]}"; do
  name=$(basename "$file")
  m=$(median <"$times/$name.metrics")
  r=$(median <"$times/$name.report")
  peak_kb=$(peak_kilobytes "$build/RangeReport" "$file" 1900 --output "$times/$name.html")
  awk -v n="$name" -v f="$(stat -c %s "$file")" -v m="$m" -v r="$r" -v k="$peak_kb" \
    -v p="$(stat -c %s "$times/$name.html")" 'BEGIN {
      printf "%-14s %8.0f %12.3fs %11.3fs %8.2fx %10.1f %10.1f\n",
        n, f / 1e6, m, r, r / m, k / 1024, p / 1e6 }'
done
echo "(target: RangeReport at most 1.3 x RangeMetrics on every model; the page at most 25 MB on the"
echo " models of 20,000 x 500)"

if [ "${BROWSER:-1}" != 0 ]; then
  page="$build/dense.html"
  "$build/RangeReport" "$(model dense)" 1900 --output "$page"
  /usr/bin/python3 bench/report_browser.py "$page" 50
fi
