# Shared by the whole-program benchmarks: builds the programs in Release, generates the benchmark
# models (20,000 patches x 500 time steps each) once, and times commands.
#
#   source bench/common.sh; build_and_generate TARGET...; model SHAPE; median_seconds COMMAND...
#
# The shapes: "dense" (a grid, half the patch-years occupied, about 125 MB), "scattered" (the same
# at random coordinates), "sparse" (a grid with about 5 % of the patch-years occupied, every
# other value line written "0 0 0 0", about 85 MB), "spread" (the dense grid with the replicate
# spread of a real run: nearly every value line holds four numbers to read, "0 SD 0 MAX" where
# the mean is 0) and "few" (2 % of the patches, at random coordinates, ever hold individuals:
# about 1 % of the patch-years occupied, few and scattered over the map). `runs` (the number of timed runs) must be set
# before median_seconds and alternated_runs are called.
#
#   models_and_big; alternated_runs ITEM...   (with `commands`, run_command and `times` set)

build=build-bench
columns=200 rows=100 steps=500
shapes=(dense scattered sparse spread few)
# The model of the benchmarks that time one file: the dense grid.
big=$build/dense.mp

shape_options() {
  case "$1" in
    dense) echo "" ;;
    scattered) echo "--scattered" ;;
    sparse) echo "--occupied 0.05" ;;
    spread) echo "--spread" ;;
    few) echo "--scattered --few 0.02" ;;
  esac
}

model() {
  echo "$build/$1.mp"
}

build_and_generate() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRANGELIB_BUILD_TESTING=OFF -DRANGELIB_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target GenerateMP "$@" >/dev/null
  local shape
  for shape in "${shapes[@]}"; do
    if [ ! -s "$(model "$shape")" ]; then
      echo "generating $(model "$shape") ($columns x $rows patches, $steps time steps, $shape)..."
      # shellcheck disable=SC2046
      "$build/GenerateMP" "$(model "$shape")" "$columns" "$rows" "$steps" $(shape_options "$shape")
    fi
  done
}

# Sets the array `models`: the benchmark models and, unless BIG=none, a big model of 1.3 GB
# (50,000 patches x 2,000 time steps with the replicate spread) at $BIG, by default under /tmp,
# never in the tree; generated there once.
models_and_big() {
  local big_model=${BIG:-/tmp/rangelib-bench/big.mp} shape
  models=()
  for shape in "${shapes[@]}"; do models+=("$(model "$shape")"); done
  if [ "$big_model" != none ]; then
    if [ ! -s "$big_model" ]; then
      mkdir -p "$(dirname "$big_model")"
      echo "generating $big_model (250 x 200 patches, 2000 time steps, --spread; 1.3 GB)..."
      "$build/GenerateMP" "$big_model" 250 200 2000 7 --spread
    fi
    models+=("$big_model")
  fi
}

# Runs every command of the array `commands` on every ITEM, as `run_command COMMAND ITEM`: one
# warm-up run of each (the files into the page cache), then $runs alternated runs (every command
# on every item, then again, so that a change in the machine's load falls on all of them alike),
# appending each run's wall time in nanoseconds to $times/$(basename ITEM).COMMAND.
alternated_runs() {
  local item command i
  for item in "$@"; do
    for command in "${commands[@]}"; do run_command "$command" "$item" >/dev/null; done
  done
  for ((i = 0; i < runs; i++)); do
    for item in "$@"; do
      for command in "${commands[@]}"; do
        nanoseconds run_command "$command" "$item" >>"$times/$(basename "$item").$command"
      done
    done
  done
}

# Wall time in nanoseconds of one run of a command, its output discarded.
nanoseconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}

# The median of the numbers on standard input, in seconds from nanoseconds.
median() {
  sort -n | awk '{a[NR]=$1} END {printf "%.4f", a[int((NR+1)/2)]/1e9}'
}

# Median wall time in seconds of a command, over $runs runs after one warm-up run.
median_seconds() {
  "$@" >/dev/null
  local i
  for ((i = 0; i < runs; i++)); do nanoseconds "$@"; done | median
}

# Peak resident memory in kilobytes of one run of a command.
peak_kilobytes() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
