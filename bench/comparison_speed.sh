#!/usr/bin/env bash
# Times the comparison of scenarios against a baseline: RangeMetrics --table comparison over 20
# generated models of 20,000 patches x 500 time steps (the first one the baseline), against
# RangeMetrics --table summary plus the years table over the same files, which read what the
# comparison reads. The runs alternate (comparison, summary, years, ...) and the medians are
# compared, so that the load of other work on the machine falls on both sides alike.
#
#   bash bench/comparison_speed.sh [runs] [files]     (default 5 runs, 20 files)
#
# The models are written to $COMPARE_MODELS (default /tmp/rangelib-comparison), about 130 MB
# each, and kept for the next run; remove the folder when done.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
count=${2:-20}
source bench/common.sh
dir=${COMPARE_MODELS:-/tmp/rangelib-comparison}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRANGELIB_BUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target GenerateMP RangeMetrics >/dev/null
mkdir -p "$dir"
files=()
for ((k = 1; k <= count; k++)); do
  file=$(printf '%s/scenario_%02d.mp' "$dir" "$k")
  if [ ! -s "$file" ]; then
    echo "generating $file ($columns x $rows patches, $steps time steps)..."
    "$build/GenerateMP" "$file" "$columns" "$rows" "$steps" "$k" >/dev/null
  fi
  files+=("$file")
done
metrics="$build/RangeMetrics"
comparison=("$metrics" --no-progress --table comparison --baseline "${files[0]}" "${files[@]:1}" 2000)
summary=("$metrics" --no-progress --table summary "${files[@]}" 2000)
years=("$metrics" --no-progress "${files[@]}" 2000)

# One warm-up run of each (the files in the page cache), then the runs alternated.
for command in comparison summary years; do
  declare -n run=$command
  "${run[@]}" >/dev/null
done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$dir/comparison.times"
: >"$dir/summary.times"
: >"$dir/years.times"
for ((i = 0; i < runs; i++)); do
  nanoseconds "${comparison[@]}" >>"$dir/comparison.times"
  nanoseconds "${summary[@]}" >>"$dir/summary.times"
  nanoseconds "${years[@]}" >>"$dir/years.times"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
t_comparison=$(median <"$dir/comparison.times")
t_summary=$(median <"$dir/summary.times")
t_years=$(median <"$dir/years.times")

echo "models:            $count x ($columns x $rows patches, $steps time steps), $(du -cm "${files[@]}" | tail -n 1 | cut -f1) MB in all"
echo "cores:             $(nproc); load average $load_before before, $load_after after"
echo "median of $runs runs, alternated, after a warm-up (wall time)"
echo "comparison:        ${t_comparison} s   (${comparison[*]:1:4} ... 2000)"
echo "summary table:     ${t_summary} s"
echo "years table:       ${t_years} s"
awk -v c="$t_comparison" -v s="$t_summary" -v y="$t_years" \
  'BEGIN {printf "comparison / (summary + years): %.2f (target: at most 1.2)\n", c / (s + y)}'
