#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (out of tree), replays the regression corpus through
# both, then fuzzes each target in turn for the given number of seconds. Fails on any crash,
# leak, timeout, out-of-memory or sanitizer report. Installs nothing: it needs clang and
# clang's runtime libraries (libclang-rt-14-dev or the like).
#
#   bash fuzz/run.sh [seconds-per-target]      (default 60)
#
# Environment: RANGELIB_FUZZ_BUILD build folder (default build-fuzz); RANGELIB_FUZZ_JOBS build jobs
# (default 2); RANGELIB_FUZZ_MAX_LEN largest input in bytes (default 65536). An input that finds a
# fault is written to the build folder's artifacts/; once the fault is fixed, it belongs in
# fuzz/regressions/, which this script and the test suite replay.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${RANGELIB_FUZZ_BUILD:-build-fuzz}
jobs=${RANGELIB_FUZZ_JOBS:-2}
max_len=${RANGELIB_FUZZ_MAX_LEN:-65536}
targets=(LoadMP_fuzz Listing_fuzz)

compiler=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$compiler" ]; then
  echo "fuzz/run.sh: clang++ is missing (Debian: apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

mkdir -p "$build"
if ! { cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRANGELIB_FUZZ=ON -DRANGELIB_BUILD_TESTING=OFF && cmake --build "$build" -j"$jobs" \
  --target "${targets[@]}"; } >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  echo "fuzz/run.sh: the fuzz targets do not build" >&2
  exit 1
fi

# Per input: 2 s, 2 GB of resident memory, and no single allocation of 64 MB or more, which an
# input of at most 64 KB never needs. Leaks are reported by LeakSanitizer at the end of each run.
limits=(-timeout=2 -rss_limit_mb=2048 -malloc_limit_mb=64 -max_len="$max_len")

regressions=(fuzz/regressions/*)
for target in "${targets[@]}"; do
  if [ -e "${regressions[0]}" ]; then
    echo "== $target: replaying ${#regressions[@]} regression inputs"
    "$build/fuzz/$target" "${limits[@]}" "${regressions[@]}" >"$build/$target.replay.log" 2>&1 || {
      tail -n 60 "$build/$target.replay.log" >&2
      echo "fuzz/run.sh: $target fails on a regression input" >&2
      exit 1
    }
  fi
done

# Seeds: the fixtures and examples, each behind the four bytes of a start year (1990).
seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
for file in fuzz/seeds/*.mp examples/*.mp ../shared/data/example.mp; do
  [ -f "$file" ] || continue
  { printf '\xc6\x07\x00\x00'; head -c $((max_len - 4)) "$file"; } >"$seeds/$(basename "$file")"
done

mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: fuzzing for $seconds s"
  log="$build/$target.log"
  if ! "$build/fuzz/$target" "${limits[@]}" -dict=fuzz/mp.dict -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$corpus" "$seeds" fuzz/regressions >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz/run.sh: $target found a fault; the input is in $build/artifacts/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | sed "s/^/   /"
done
echo "fuzz/run.sh: no fault found"
