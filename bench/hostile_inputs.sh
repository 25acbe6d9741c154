#!/usr/bin/env bash
# Runs SiftOccupied on MP files shaped to cost it the most (devtools/GenerateHostileMP.cpp), each at
# two sizes, and reports the peak memory per input byte and how the processor time grows with
# the file. Cost in proportion to the file means: memory within a fixed multiple of the size plus
# a constant, and time growing about as fast as the size (4 x here; look-ups among millions of
# patch names add a log factor and cache misses, up to about 7 x). Exits 1 when a shape exceeds
# 96 bytes of memory per input byte beyond 16 MB, or its time grows more than 10 x: a cost that
# grows with the square of the size shows as 16 x.
#
#   bash bench/hostile_inputs.sh [small-bytes]      (default 4000000; the large files are 4 x)
set -euo pipefail
cd "$(dirname "$0")/.."
small=${1:-4000000}
large=$((small * 4))
build=build-bench
shapes=(blank-list distinct-names long-all-block long-name long-line long-numbers many-steps grid)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRANGELIB_BUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target SiftOccupied GenerateHostileMP >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "seconds kilobytes" of processor time and peak memory for one run on a file.
measure() {
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$build/SiftOccupied" "$1" 1900 >/dev/null 2>&1 || true
  tail -n 1 "$work/time" | awk '{printf "%.2f %d", $1 + $2, $3}'
}

echo "peak memory per input byte and processor seconds, at $small and 4 x as many bytes:"
printf '%-16s %12s %9s %11s %9s %11s %8s\n' shape 'large bytes' 'small s' 'small B/B' 'large s' \
  'large B/B' growth
failed=0
for shape in "${shapes[@]}"; do
  "$build/GenerateHostileMP" "$shape" "$small" "$work/small.mp"
  "$build/GenerateHostileMP" "$shape" "$large" "$work/large.mp"
  small_bytes=$(stat -c %s "$work/small.mp")
  large_bytes=$(stat -c %s "$work/large.mp")
  read -r small_seconds small_kb <<<"$(measure "$work/small.mp")"
  read -r large_seconds large_kb <<<"$(measure "$work/large.mp")"
  verdict=$(awk -v sb="$small_bytes" -v lb="$large_bytes" -v ss="$small_seconds" \
    -v ls="$large_seconds" -v sk="$small_kb" -v lk="$large_kb" 'BEGIN {
      growth = ss > 0.05 ? ls / ss : 0
      bad = (lk * 1024 > 96 * lb + 16 * 1048576) || growth > 10
      printf "%s %.1f %.1f %.1f", bad ? "EXCEEDS" : "ok", sk * 1024 / sb, lk * 1024 / lb, growth
    }')
  read -r status small_ratio large_ratio growth <<<"$verdict"
  printf '%-16s %12s %9s %11s %9s %11s %8s %s\n' "$shape" "$large_bytes" "$small_seconds" \
    "$small_ratio" "$large_seconds" "$large_ratio" "${growth}x" "$status"
  [ "$status" = ok ] || failed=1
done
exit "$failed"
