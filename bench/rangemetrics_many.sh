#!/usr/bin/env bash
# Times RangeMetrics over many models at once: 200 generated models of 2,000 patches x 100 time
# steps (about 2.8 MB each), read by one process with --jobs 1 and with --jobs 2, against 200
# separate single-file runs. Checks on the way that every way gives the same table.
#
#   bash bench/rangemetrics_many.sh [runs] [models]      (default 3 runs of each, 200 models)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
models=${2:-200}
source bench/common.sh

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRANGELIB_BUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target GenerateMP RangeMetrics >/dev/null
dir="$build/many"
mkdir -p "$dir"
files=()
for ((k = 1; k <= models; k++)); do
  file=$(printf '%s/model_%03d.mp' "$dir" "$k")
  [ -s "$file" ] || "$build/GenerateMP" "$file" 50 40 100 "$k"
  files+=("$file")
done

rm_tmp() { rm -f "$dir"/jobs1.csv "$dir"/jobs2.csv "$dir"/separate.csv; }
trap rm_tmp EXIT
metrics="$build/RangeMetrics"

separate() {
  for file in "${files[@]}"; do "$metrics" --no-progress "$file" 1900 || return 1; done
}

# The same table whichever way it is made (the separate runs lack the file column).
"$metrics" --no-progress --jobs 1 "${files[@]}" 1900 >"$dir/jobs1.csv"
"$metrics" --no-progress --jobs 2 "${files[@]}" 1900 >"$dir/jobs2.csv"
cmp "$dir/jobs1.csv" "$dir/jobs2.csv"
separate | awk 'NR == 1 || !/^year,/' >"$dir/separate.csv"
cut -d, -f2- "$dir/jobs1.csv" | cmp - "$dir/separate.csv"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
jobs1=$(median_seconds "$metrics" --no-progress --jobs 1 "${files[@]}" 1900)
jobs2=$(median_seconds "$metrics" --no-progress --jobs 2 "${files[@]}" 1900)
apart=$(median_seconds separate)
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
# Processor time (user + system) and peak memory of one more run of each.
usage() { /usr/bin/time -f '%U %S %M' "$@" 2>&1 >/dev/null | tail -n 1; }
read -r user1 sys1 peak1 < <(usage "$metrics" --no-progress --jobs 1 "${files[@]}" 1900)
read -r user2 sys2 peak2 < <(usage "$metrics" --no-progress --jobs 2 "${files[@]}" 1900)
read -r usera sysa _ < <(usage bash -c 'for f in "${@:2}"; do "$1" --no-progress "$f" 1900; done' _ "$metrics" "${files[@]}")

echo "models:                 $models x (2,000 patches x 100 years), $(du -cm "${files[@]}" | tail -n 1 | cut -f1) MB in all"
echo "cores:                  $(nproc); load average $load_before before, $load_after after"
echo "median of $runs runs after a warm-up (wall time)"
echo "--jobs 1:               ${jobs1} s"
echo "--jobs 2:               ${jobs2} s"
echo "$models separate runs:    ${apart} s"
awk -v a="$jobs2" -v b="$jobs1" 'BEGIN {printf "--jobs 2 / --jobs 1:    %.2f (target: at most 0.6)\n", a / b}'
awk -v a="$jobs1" -v b="$apart" 'BEGIN {printf "--jobs 1 / separate:    %.2f (target: at most 1)\n", a / b}'
awk -v u="$user1" -v s="$sys1" 'BEGIN {printf "processor time:         %.2f s (--jobs 1), ", u + s}'
awk -v u="$user2" -v s="$sys2" 'BEGIN {printf "%.2f s (--jobs 2), ", u + s}'
awk -v u="$usera" -v s="$sysa" 'BEGIN {printf "%.2f s (separate runs)\n", u + s}'
awk -v a="$peak1" -v b="$peak2" 'BEGIN {printf "peak memory:            %.1f MB (--jobs 1), %.1f MB (--jobs 2)\n", a / 1024, b / 1024}'
