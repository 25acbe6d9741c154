#!/usr/bin/env bash
# The Windows build: cross-builds the tools with MinGW-w64 (cmake/mingw-w64-x86_64.cmake), checks
# that they need no DLL beyond the system's, and runs them under Wine beside the Linux build on the
# shipped example, the real model when it is there, a file with CR LF line ends, number forms that
# the C library reads, the fuzz seeds and regression inputs, a missing file, non-ASCII paths, bad
# start years and options. Standard output, standard error and the exit status must be the same,
# byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash scripts/install-deps.sh g++-mingw-w64-x86-64 wine wine64

work=$(mktemp -d /tmp/rangelib-windows.XXXXXX)
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8 # Wine reads the arguments in the locale's character set
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "-- Linux build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target SiftOccupied RangeMetrics RangeReport GenerateMP >/dev/null

echo "-- Windows cross build"
cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build-mingw -j2 --target SiftOccupied RangeMetrics RangeReport >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; exit 1; }
if grep -i 'warning' "$work/build.log"; then
  echo "the cross build gives warnings"
  exit 1
fi

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}

for tool in SiftOccupied RangeMetrics RangeReport; do
  dlls=$(x86_64-w64-mingw32-objdump -p "build-mingw/$tool.exe" | awk '/DLL Name:/ {print tolower($3)}' |
    sort | tr '\n' ' ')
  if [ "$dlls" = "kernel32.dll msvcrt.dll shell32.dll " ]; then pass; else fail "$tool.exe needs $dlls"; fi
done

linux="$repo/build" windows="$repo/build-mingw"
echo "-- starting Wine"
wine "$windows/SiftOccupied.exe" --version >/dev/null 2>&1

# Every case runs in $work/cases with relative paths, so that messages naming the file agree.
cases="$work/cases"
mkdir -p "$cases"
cd "$cases"

# compare LABEL TOOL ARGS...: the tool's output, messages and status under both systems.
compare() {
  local label=$1 tool=$2 linux_status=0 windows_status=0
  shift 2
  "$linux/$tool" "$@" >linux.out 2>linux.err </dev/null || linux_status=$?
  # A tool that hangs under Wine fails its case after two minutes rather than holding up the run.
  timeout 120 wine "$windows/$tool.exe" "$@" >windows.out 2>windows.err </dev/null || windows_status=$?
  if [ "$windows_status" = 124 ]; then
    fail "$label: $tool did not end within 120 s under Wine"
  elif [ "$linux_status" != "$windows_status" ]; then
    fail "$label: $tool exits with $linux_status on Linux, $windows_status under Wine"
  elif ! cmp -s linux.out windows.out; then
    fail "$label: $tool writes different output"
    diff <(od -c linux.out) <(od -c windows.out) | head -10
  elif ! cmp -s linux.err windows.err; then
    fail "$label: $tool writes different messages"
    diff linux.err windows.err | head -10
  else
    pass
  fi
}

# compare_file LABEL START_YEAR FILE [RANGEMETRICS OPTIONS...]: both tools on one MP file.
compare_file() {
  local label=$1 year=$2 file=$3
  shift 3
  compare "$label" SiftOccupied "$file" "$year"
  compare "$label" RangeMetrics "$file" "$year" "$@"
}

cp "$repo/examples/southward.mp" southward.mp
sed 's/$/\r/' southward.mp >crlf.mp
grep -q $'\r$' crlf.mp
printf 'Pop A,1,2\nPop B,3.5e0,-4\nPop C,0x10,inf\nMigration\nPop. ALL\n1\n2\n3\n' >forms.mp
printf 'Pop. 1\n0x1p3\n+7.25\n1e-320\nPop. 2\nINF\n1e400\n0X1.8P1\nPop. 3\nnan\n-0\n.5\n' >>forms.mp
mkdir -p données
cp southward.mp données/modèle.mp

compare_file "shipped example" 2000 southward.mp
compare "shipped example, TSV" RangeMetrics southward.mp 2000 --format tsv --axis x --clean 2 \
  --smooth median --window 4
compare "shipped example, exponential" RangeMetrics southward.mp 1990 --smooth exponential \
  --alpha 0.3 --proportion 0.25
compare_file "CR LF line ends" 2000 crlf.mp
# Big enough for the reader's large, aligned storage blocks (2,000 patches x 300 years).
"$linux/GenerateMP" generated.mp 50 40 300 7 >/dev/null
compare_file "generated model" 1900 generated.mp
compare_file "number forms" 1990 forms.mp
if [ -f "$repo/../shared/data/example.mp" ]; then
  ln -s "$repo/../shared/data/example.mp" example.mp
  compare_file "real model" 1990 example.mp
else
  echo "skipped: the real model ../shared/data/example.mp is not there"
fi
for seed in "$repo"/fuzz/seeds/*; do
  cp "$seed" seed.mp
  compare_file "seed $(basename "$seed")" 1990 seed.mp
done
for input in "$repo"/fuzz/regressions/*; do
  # A fuzz input: four bytes of start year (little-endian), then the MP text.
  year=$(head -c 4 "$input" | od -An -t d4 --endian=little | tr -d ' ')
  tail -c +5 "$input" >regression.mp
  compare_file "regression $(basename "$input")" "$year" regression.mp
done
compare_file "missing file" 2000 absent.mp
compare_file "non-ASCII path" 2000 données/modèle.mp
compare_file "missing non-ASCII path" 2000 données/absent.mp
compare_file "start year beyond 32 bits" 4294969296 southward.mp
compare_file "start year that ends the series past 2147483647" 2147483640 southward.mp
compare "no arguments" SiftOccupied
compare "help" SiftOccupied --help
compare "version" SiftOccupied --version
compare "help" RangeMetrics --help
compare "version" RangeMetrics --version
compare "bad option" RangeMetrics southward.mp 2000 --proportion 2
compare "path with a slash first" RangeMetrics /absent.mp 2000

# --output to a non-ASCII name: the same table, and the same failure for a missing folder.
compare "output file" RangeMetrics southward.mp 2000 --output données/tableau.csv
mv données/tableau.csv windows.csv
"$linux/RangeMetrics" southward.mp 2000 --output données/tableau.csv
if cmp -s données/tableau.csv windows.csv; then pass; else fail "--output: the files differ"; fi
compare "output to a missing folder" RangeMetrics southward.mp 2000 --output absent/tableau.csv

# The report to a non-ASCII name: the same page, byte for byte.
compare "report" RangeReport southward.mp 2000 --output données/rapport.html
mv données/rapport.html windows.html
"$linux/RangeReport" southward.mp 2000 --output données/rapport.html
if cmp -s données/rapport.html windows.html; then pass; else fail "RangeReport: the pages differ"; fi
compare "report of a missing file" RangeReport données/absent.mp 2000

echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
