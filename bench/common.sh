# Shared by the whole-program benchmarks: builds the programs in Release, generates the
# benchmark model (20,000 patches x 500 time steps, about 125 MB) once, and times commands.
#
#   source bench/common.sh; build_and_generate TARGET...; median_seconds COMMAND...
# `runs` (the number of timed runs) must be set before median_seconds is called.

build=build-bench
columns=200 rows=100 steps=500
big="$build/big.mp"

build_and_generate() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSIFT_BUILD_TESTS=OFF -DSIFT_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target GenerateMP "$@" >/dev/null
  if [ ! -s "$big" ]; then
    echo "generating $big ($columns x $rows patches, $steps time steps)..."
    "$build/GenerateMP" "$big" "$columns" "$rows" "$steps"
  fi
}

# Median wall time in seconds of a command, over $runs runs after one warm-up run.
median_seconds() {
  "$@" >/dev/null
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.4f", a[int((NR+1)/2)]/1e9}'
}
