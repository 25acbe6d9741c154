#!/usr/bin/env bash
# RangeReport at scale: on the generated MP file of 20,000 patches x 500 years (about 125 MB),
# the time to write the page against RangeMetrics's time for the table (medians), the page's
# size, and, in headless Chromium, the time the page takes to open and to redraw a year.
#
#   bash bench/report_scale.sh [runs]      (default 5 runs of each program)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
source bench/common.sh
build_and_generate RangeMetrics RangeReport
page="$build/big.html"

metrics_time=$(median_seconds "$build/RangeMetrics" "$big" 1900)
report_time=$(median_seconds "$build/RangeReport" "$big" 1900 --output "$page")
peak_kb=$(/usr/bin/time -f %M "$build/RangeReport" "$big" 1900 --output "$page" 2>&1 >/dev/null | tail -n 1)

echo "file:                  $big ($(du -m "$big" | cut -f1) MB, $((columns * rows)) patches x $steps years)"
echo "RangeMetrics (median): ${metrics_time} s"
echo "RangeReport (median):  ${report_time} s"
awk -v r="$report_time" -v m="$metrics_time" 'BEGIN {printf "ratio:                 %.2f x RangeMetrics (target: at most 3)\n", r / m}'
awk -v k="$peak_kb" 'BEGIN {printf "peak memory:           %.1f MB (RangeReport)\n", k / 1024}'
awk -v b="$(stat -c %s "$page")" 'BEGIN {printf "page size:             %.1f MB (target: at most 25)\n", b / 1e6}'
/usr/bin/python3 bench/report_browser.py "$page" 50
