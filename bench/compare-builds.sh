#!/usr/bin/env bash
# Builds the tools of two commits and checks that they behave the same: SiftOccupied,
# RangeMetrics and RangeReport of both builds run on the shipped example, the shared real model
# (../shared/data/example.mp, when it is there), generated models and broken inputs, with several
# option sets and the error cases, and their standard output, standard error, exit status and
# every file they write (its bytes and its permissions; a GeoPackage by the layers and features
# that ogrinfo lists) are compared. With GDAL, RangeExport and georeferenced cases are included.
#
#   bash bench/compare-builds.sh [BASE [OTHER]]     (default: 99657a0 against HEAD)
#
# Each commit is extracted with `git archive` into a temporary folder and built there in Release
# (only the three tools and GenerateMP), so the working tree is never touched. The tools of
# either layout are found in the build folder's root. Both builds run in folders of the same
# shape, as bin/<tool> on in/<file>, so that the program name and the paths in their messages are
# the same. The models are generated once, by OTHER's GenerateMP, and given to both.
#
# Environment: WORK=DIR keeps the builds and the runs in DIR (reused by a later run with the same
# commits; default: a temporary folder, removed at the end unless KEEP=1); EXAMPLE_MP=FILE names
# another real model; JOBS=N sets the build's parallelism (default 2).
#
# Prints one line per difference and a summary; the status is 0 when every case is the same.
#
# shellcheck disable=SC2086  # the option sets below are split into words on purpose
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

base=${1:-99657a0}
other=${2:-HEAD}
jobs=${JOBS:-2}
example_mp=${EXAMPLE_MP:-$repo/../shared/data/example.mp}

base_sha=$(git rev-parse --verify --quiet "$base^{commit}") || { echo "not a commit: $base" >&2; exit 1; }
other_sha=$(git rev-parse --verify --quiet "$other^{commit}") || { echo "not a commit: $other" >&2; exit 1; }

if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/rangelib-compare.XXXXXX)
  if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi
fi
work=$(cd "$work" && pwd)

tools=(SiftOccupied RangeMetrics RangeReport)
# With GDAL (gdal-bin for the raster and for reading GeoPackages back), RangeExport and the
# georeferenced cases of the other tools are compared too.
with_gdal=0
if command -v gdal_create >/dev/null && command -v ogrinfo >/dev/null; then
  with_gdal=1
  tools+=(RangeExport)
fi

# build SHA: the commit's tree in $work/src-SHA, built in $work/build-SHA.
build() {
  local sha=$1 src=$work/src-$1 out=$work/build-$1
  if [ ! -d "$src" ]; then
    mkdir -p "$src.partial"
    git archive "$sha" | tar -x -C "$src.partial"
    mv "$src.partial" "$src"
  fi
  echo "building $(git log -1 --format='%h %s' "$sha" | cut -c1-90)"
  # Both the old and the new names of the test switch, so that neither layout builds its tests.
  cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DRANGELIB_BUILD_TESTING=OFF -DSIFT_BUILD_TESTS=OFF -Wno-dev >"$work/configure-$sha.log" 2>&1 ||
    { cat "$work/configure-$sha.log"; exit 1; }
  cmake --build "$out" -j"$jobs" --target "${tools[@]}" GenerateMP >"$work/build-$sha.log" 2>&1 ||
    { tail -40 "$work/build-$sha.log"; exit 1; }
  # A build whose tools open GDAL on first use of --georef has the module beside them.
  local targets
  targets=$(cmake --build "$out" --target help 2>/dev/null || true)
  if grep -qw rangelib_gdal <<<"$targets"; then
    cmake --build "$out" -j"$jobs" --target rangelib_gdal >>"$work/build-$sha.log" 2>&1 ||
      { tail -40 "$work/build-$sha.log"; exit 1; }
  fi
  local tool
  for tool in "${tools[@]}" GenerateMP; do
    [ -x "$out/$tool" ] || { echo "no $tool in $out" >&2; exit 1; }
  done
}

build "$base_sha"
build "$other_sha"

# The inputs, the same bytes under the same names for both sides.
inputs=$work/inputs
rm -rf "$inputs"
mkdir -p "$inputs"
cp examples/southward.mp "$inputs/southward.mp"
cp tests/fixtures/four_patches.mp "$inputs/four_patches.mp"
generate=$work/build-$other_sha/GenerateMP
# GenerateMP out columns rows steps [seed] [--scattered] [--occupied SHARE]. Every value line
# holds four numbers (mean, deviation, minimum, maximum); the sparse shape also writes "0 0 0 0"
# lines. The large grid's results section (over 2 MB) is read in parallel pieces.
"$generate" "$inputs/grid.mp" 12 8 20 >/dev/null
"$generate" "$inputs/scattered.mp" 15 10 25 7 --scattered >/dev/null
"$generate" "$inputs/sparse.mp" 20 10 30 11 --occupied 0.05 >/dev/null
"$generate" "$inputs/large.mp" 100 40 60 3 >/dev/null
"$generate" "$inputs/one_step.mp" 5 5 1 >/dev/null
# Broken inputs: a file cut in its results, an empty file, a file that is not a model.
head -c 6000 "$inputs/southward.mp" >"$inputs/truncated.mp"
: >"$inputs/empty.mp"
printf 'not a model\n' >"$inputs/text.mp"
# A model whose value lines give one number (no spread), as other programs write them.
printf 'Title\nmodel\nPop 1,0,0,0\nPop 2,1,1,0\nMigration\nPop. ALL\n50\n70\nPop. 1\n20\n30\nPop. 2\n30\n40\n' \
  >"$inputs/one_number.mp"
models=(southward four_patches grid scattered sparse large one_step)
if [ "$with_gdal" = 1 ]; then
  # A projected habitat raster of 200 x 200 cells of 25 m: every model's patches lie on it.
  gdal_create -of GTiff -outsize 200 200 -bands 1 -a_srs EPSG:32633 \
    -a_ullr 512340 5987650 517340 5982650 "$inputs/habitat.tif" >/dev/null
fi
if [ -f "$example_mp" ]; then
  models+=(example)
else
  echo "note: $example_mp is not there; the real model is left out"
fi

# A side: $work/run-SHA with bin/ (the tools) and in/ (the inputs; the real model linked, never
# copied).
prepare_side() {
  local sha=$1 side=$work/run-$1 tool
  rm -rf "$side"
  mkdir -p "$side/bin" "$side/in" "$side/out" "$side/results"
  for tool in "${tools[@]}"; do cp "$work/build-$sha/$tool" "$side/bin/$tool"; done
  if [ -f "$work/build-$sha/rangelib-gdal.so" ]; then
    cp "$work/build-$sha/rangelib-gdal.so" "$side/bin/"
  fi
  cp "$inputs"/* "$side/in/"
  [ -f "$example_mp" ] && ln -s "$(readlink -f "$example_mp")" "$side/in/example.mp"
  mkdir "$side/in/folder.mp"
}

# A case is a tool and its arguments, kept as one text with the words separated by \x1f.
cases=()
add() {
  local IFS=$'\x1f'
  cases+=("$*")
}

# Start years: 2000 for the example files, 1900 for the rest.
year_of() { case "$1" in southward | four_patches) echo 2000 ;; example) echo 1990 ;; *) echo 1900 ;; esac; }

for model in "${models[@]}"; do
  file=in/$model.mp
  year=$(year_of "$model")
  add SiftOccupied "$file" "$year"
  for options in "" "--axis X" "--smooth median --window 4" "--smooth exponential --alpha 0.3" \
    "--clean 2" "--scale resolution" "--proportion 0.25 --smooth mean --window 5"; do
    add RangeMetrics $options "$file" "$year"
    add RangeReport $options --output out/report.html "$file" "$year"
  done
  add RangeMetrics --table patches "$file" "$year"
  add RangeMetrics --format tsv "$file" "$year"
  add RangeMetrics --table patches --format tsv --scale 2.5 "$file" "$year"
  add RangeMetrics --columns year,occupied,weighted_y,shift_y --smooth mean --window 5 "$file" "$year"
  add RangeMetrics --output out/table.csv "$file" "$year"
  add RangeReport --title "Range of $model" --scale 0.5 --output out/report.html "$file" "$year"
done
if [ "$with_gdal" = 1 ]; then
  georeferenced=(southward grid sparse)
  [ -f "$example_mp" ] && georeferenced+=(example)
  for model in "${georeferenced[@]}"; do
    file=in/$model.mp
    year=$(year_of "$model")
    for options in "" "--axis X" "--smooth mean --window 3" "--proportion 0.3"; do
      add RangeMetrics --georef in/habitat.tif --cell-length 9.975 $options "$file" "$year"
      add RangeReport --georef in/habitat.tif --cell-length 9.975 $options --output out/report.html "$file" "$year"
      add RangeExport --georef in/habitat.tif --cell-length 9.975 $options --output out/range.gpkg "$file" "$year"
      add RangeExport $options --output out/range.gpkg "$file" "$year"
    done
    add RangeMetrics --table patches --georef in/habitat.tif --cell-length 9.975 "$file" "$year"
  done
  add RangeMetrics --georef in/habitat.tif in/southward.mp 2000
  add RangeMetrics --cell-length 2 in/southward.mp 2000
  add RangeMetrics --georef in/missing.tif --cell-length 2 in/southward.mp 2000
  add RangeMetrics --georef in/habitat.tif --cell-length 2 --scale 2 in/southward.mp 2000
fi
# The replications' figures of a file without spread.
add RangeMetrics --table summary in/one_number.mp 1
add RangeMetrics --columns year,total,total_sd,total_min in/one_number.mp 1
# RangeReport's default output: beside the model, the name with .html.
add RangeReport in/southward.mp 2000
# Several files in one table, on one or two threads, and with failures.
add RangeMetrics --jobs 1 in/southward.mp in/grid.mp in/sparse.mp 1900
add RangeMetrics --jobs 2 --format tsv in/grid.mp in/scattered.mp in/grid.mp 1900
add RangeMetrics --columns year,file,total in/grid.mp 1900
add RangeMetrics in/grid.mp in/missing.mp in/truncated.mp 1900
add RangeMetrics --keep-going --output out/table.csv in/grid.mp in/missing.mp in/empty.mp 1900
add RangeMetrics --no-progress --output out/table.csv in/grid.mp in/truncated.mp 1900
# Error cases, for each tool.
for tool in "${tools[@]}"; do
  add "$tool"
  add "$tool" --help
  add "$tool" -h
  add "$tool" --version
  add "$tool" in/missing.mp 2000
  add "$tool" in/folder.mp 2000
  add "$tool" in/truncated.mp 2000
  add "$tool" in/empty.mp 2000
  add "$tool" in/text.mp 2000
  add "$tool" in/southward.mp
  add "$tool" in/southward.mp abc
  add "$tool" in/southward.mp 20x0
  add "$tool" in/southward.mp 99999999999
  add "$tool" in/southward.mp 2147483647
  add "$tool" in/southward.mp -2147483648
  add "$tool" --bogus in/southward.mp 2000
  add "$tool" in/southward.mp 2000 extra
done
for options in "--axis Z" "--proportion 0" "--proportion 1.5" "--clean 0" "--smooth loess" \
  "--window 4" "--smooth median --window 0" "--alpha 0.3" "--smooth exponential --alpha 2" \
  "--scale 0" "--scale -1" "--scale metres" "--window" "--axis"; do
  add RangeMetrics $options in/southward.mp 2000
  add RangeReport $options --output out/report.html in/southward.mp 2000
done
for options in "--table rows" "--format xml" "--jobs 0" "--table patches --axis X" \
  "--table patches --smooth mean" "--columns year,bogus" "--columns" "--output" \
  "--output out/nowhere/table.csv" "--output out"; do
  add RangeMetrics $options in/southward.mp 2000
done
add RangeReport --output out/nowhere/report.html in/southward.mp 2000
add RangeReport --output out in/southward.mp 2000
add RangeReport --title in/southward.mp 2000

# run SIDE N CASE...: runs case N on one side, in its folder, and keeps what it wrote.
run_case() {
  local side=$1 n=$2
  shift 2
  local words=("$@")
  local tool=${words[0]}
  rm -rf "$side/out" "$side/in/"*.html
  mkdir -p "$side/out"
  local status=0
  (cd "$side" && exec "bin/$tool" "${words[@]:1}") \
    >"$side/results/$n.stdout" 2>"$side/results/$n.stderr" </dev/null || status=$?
  echo "$status" >"$side/results/$n.status"
  mkdir -p "$side/results/$n.files"
  cp -a "$side/out/." "$side/results/$n.files/" 2>/dev/null || true
  local package
  for package in "$side/results/$n.files/"*.gpkg; do
    [ -e "$package" ] || continue
    # Named without their folder, so that both sides list the same text.
    (cd "$(dirname "$package")" && ogrinfo -ro -al -q "$(basename "$package")") \
      >"$package.features" 2>&1 || true
    chmod --reference="$package" "$package.features"
    rm "$package"
  done
  local page
  for page in "$side/in/"*.html; do
    [ -e "$page" ] && cp -p "$page" "$side/results/$n.files/in-$(basename "$page")"
  done
  return 0
}

# The files a case wrote, with their permissions (a file written through a temporary one must get
# the permissions a file opened in place gets).
file_modes() {
  (cd "$1" && find . -type f -printf '%m %p\n' | sort)
}

prepare_side "$base_sha"
prepare_side "$other_sha"
side_a=$work/run-$base_sha
side_b=$work/run-$other_sha

echo "running ${#cases[@]} cases on both builds"
same=0 different=0
for ((n = 0; n < ${#cases[@]}; n++)); do
  IFS=$'\x1f' read -r -a words <<<"${cases[$n]}"
  run_case "$side_a" "$n" "${words[@]}"
  run_case "$side_b" "$n" "${words[@]}"
  problems=()
  for part in stdout stderr status; do
    cmp -s "$side_a/results/$n.$part" "$side_b/results/$n.$part" || problems+=("$part")
  done
  if ! diff -r -q "$side_a/results/$n.files" "$side_b/results/$n.files" >/dev/null 2>&1 ||
    [ "$(file_modes "$side_a/results/$n.files")" != "$(file_modes "$side_b/results/$n.files")" ]; then
    problems+=("files")
  fi
  if [ "${#problems[@]}" -eq 0 ]; then
    same=$((same + 1))
  else
    different=$((different + 1))
    echo "DIFFERENT (${problems[*]}): ${words[*]}  [case $n]"
    for part in stdout stderr status; do
      if [[ " ${problems[*]} " == *" $part "* ]]; then
        diff <(head -c 2000 "$side_a/results/$n.$part") <(head -c 2000 "$side_b/results/$n.$part") |
          head -8 | sed 's/^/    /' || true
      fi
    done
    if [[ " ${problems[*]} " == *" files "* ]]; then
      diff -r -q "$side_a/results/$n.files" "$side_b/results/$n.files" | head -4 | sed 's/^/    /' || true
      diff <(file_modes "$side_a/results/$n.files") <(file_modes "$side_b/results/$n.files") |
        head -4 | sed 's/^/    /' || true
    fi
  fi
done

# What the cases covered, so that a run that compared only failures does not pass unnoticed.
statuses=$(cat "$side_b"/results/*.status | sort -n | uniq -c | awk '{printf "%s%s x status %s", sep, $1, $2; sep=", "}')
files=$(find "$side_b/results" -mindepth 2 -type f | wc -l)
echo "base  $(git log -1 --format='%h %s' "$base_sha" | cut -c1-80)"
echo "other $(git log -1 --format='%h %s' "$other_sha" | cut -c1-80)"
echo "models: ${models[*]}"
echo "${#cases[@]} cases ($statuses; $files output files): $same the same, $different different"
[ "$different" -eq 0 ]
