#!/usr/bin/env bash
# Installing and consuming: `cmake --install` into a prefix (tools, library, headers, CMake
# package, rangelib.pc, manual pages); a separate project built against it with find_package and
# with pkg-config, and against the source tree with add_subdirectory and FetchContent (the library
# alone, with CLI11, GoogleTest, Boost and Google Benchmark hidden); then the Debian package from
# cpack (depending on GDAL's runtime library), installed with apt, used, and removed with apt. Each consumer's listing of the shipped
# example must equal the installed SiftOccupied's, and every version shown must be the one in
# CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash scripts/install-deps.sh pandoc man-db pkg-config dpkg-dev libgdal-dev libsqlite3-dev gdal-bin

work=$(mktemp -d /tmp/rangelib-install.XXXXXX)
deb_installed=no
cleanup() {
  [ "$deb_installed" = yes ] && apt-get remove -y -qq rangelib >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}
# check LABEL COMMAND...: the command succeeds.
check() {
  local label=$1
  shift
  if "$@" >"$work/check.log" 2>&1; then pass; else
    fail "$label"
    tail -20 "$work/check.log"
  fi
}
# same LABEL EXPECTED ACTUAL
same() {
  if [ "$2" = "$3" ]; then pass; else fail "$1: expected '$2', got '$3'"; fi
}

version=$(sed -n 's/^project(rangelib VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt"; exit 1; }
example="$repo/examples/southward.mp"

# Each consumer writes the listing of the example; the installed tool's is the reference.
# listing_of LABEL PROGRAM
listing_of() {
  if "$2" "$example" 2000 >"$work/listing" 2>"$work/listing.err" &&
    cmp -s "$work/listing" "$work/reference"; then pass; else
    fail "$1: the listing differs from SiftOccupied's"
    head -5 "$work/listing.err"
  fi
}

echo "-- cmake --install"
# With GDAL: RangeExport and --georef are part of what is installed and packaged.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DRANGELIB_WITH_GDAL=ON >/dev/null
cmake --build build -j2 >/dev/null
prefix="$work/prefix"
cmake --install build --prefix "$prefix" >/dev/null
for file in bin/SiftOccupied bin/RangeMetrics lib/librangelib.a include/rangelib/TMPParser.h \
  include/rangelib/TCentroidTools.h lib/cmake/rangelib/rangelibConfig.cmake \
  lib/cmake/rangelib/rangelibConfigVersion.cmake lib/cmake/rangelib/rangelibTargets.cmake \
  lib/pkgconfig/rangelib.pc share/man/man1/SiftOccupied.1 share/man/man1/RangeMetrics.1 \
  bin/RangeExport share/man/man1/RangeExport.1 lib/rangelib/rangelib-gdal.so \
  share/doc/rangelib/examples/southward.mp share/doc/rangelib/docs/tools.md; do
  if [ -f "$prefix/$file" ]; then pass; else fail "not installed: $file"; fi
done
for tool in SiftOccupied RangeMetrics RangeExport; do
  same "$tool --version" "$tool $version" "$("$prefix/bin/$tool" --version)"
done
same "manual page footer" "rangelib $version" \
  "$(sed -n 's/^\.TH "SIFTOCCUPIED" "1" "[^"]*" "\([^"]*\)".*/\1/p' "$prefix/share/man/man1/SiftOccupied.1")"
for tool in RangeMetrics RangeExport; do
  missing=""
  for option in $("$prefix/bin/$tool" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -qF -- "$option" "$prefix/share/man/man1/$tool.1" || missing+=" $option"
  done
  same "options of $tool --help missing from its manual page" "" "$missing"
done
# GDAL only for --georef: the tools do not link it, and the installed RangeMetrics finds the
# installed module (bin/../lib/rangelib) in a prefix that has moved.
same "GDAL linked into the installed RangeMetrics" "" \
  "$(ldd "$prefix/bin/RangeMetrics" | grep -o 'libgdal[^ ]*' || true)"
gdal_create -q -of GTiff -outsize 4 4 -a_srs EPSG:32633 -a_ullr 0 100 100 0 "$work/raster.tif"
mv "$prefix" "$work/moved"
check "the installed RangeMetrics --georef, the prefix moved" "$work/moved/bin/RangeMetrics" \
  "$example" 2000 --georef "$work/raster.tif" --cell-length 1
mv "$work/moved" "$prefix"
"$prefix/bin/SiftOccupied" "$example" 2000 >"$work/reference"
[ -s "$work/reference" ] || { echo "the installed SiftOccupied wrote no listing"; exit 1; }

echo "-- consumer: find_package"
check "find_package consumer builds" bash -c "cmake -S tests/consumer -B '$work/package' \
  -DCMAKE_PREFIX_PATH='$prefix' && cmake --build '$work/package' -j2"
listing_of "find_package consumer" "$work/package/consumer"

echo "-- consumer: pkg-config"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
same "pkg-config --modversion" "$version" "$(pkg-config --modversion rangelib)"
check "pkg-config consumer builds" make -s -C tests/consumer OUT="$work"
listing_of "pkg-config consumer" "$work/consumer"
unset PKG_CONFIG_PATH

echo "-- consumer: add_subdirectory and FetchContent, the library alone"
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_Boost=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
# The source archive holds what git tracks or would track: no build folders or generated models.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    tar --null -T - -czf "$work/rangelib-source.tar.gz"
else
  tar -czf "$work/rangelib-source.tar.gz" --exclude='./build*' --exclude=./big.mp .
fi
for from in subdirectory fetchcontent; do
  source=$repo
  [ $from = fetchcontent ] && source="$work/rangelib-source.tar.gz"
  check "$from consumer builds" bash -c "cmake -S tests/consumer -B '$work/$from' \
    -DRANGELIB_FROM=$from -DRANGELIB_SOURCE='$source' ${hidden[*]} &&
    cmake --build '$work/$from' -j2"
  listing_of "$from consumer" "$work/$from/consumer"
  # Only the library: no tools, tests, benchmarks or generators.
  same "$from builds the library alone" "" \
    "$(find "$work/$from" -type f -perm -u+x \( -name SiftOccupied -o -name RangeMetrics \
      -o -name unit_tests -o -name GenerateMP \) | head -1)"
done
check "the library alone configures without CLI11, GoogleTest, Boost and Google Benchmark" \
  cmake -S . -B "$work/library-alone" -DRANGELIB_BUILD_TOOLS=OFF "${hidden[@]}"

echo "-- Debian package"
rm -f build/rangelib_*.deb
(cd build && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls build/rangelib_*.deb)
same "package version" "$version" "$(dpkg-deb -f "$deb" Version)"
# The tools link GDAL: cpack's SHLIBDEPS must declare its runtime library (libgdal32, ...).
depends=$(dpkg-deb -f "$deb" Depends)
if grep -Eq '(^|, )libgdal[0-9]+' <<<"$depends"; then pass; else
  fail "the package does not depend on GDAL's runtime library: Depends: $depends"
fi
same "RangeExport in the package" "./usr/bin/RangeExport" \
  "$(dpkg-deb -c "$deb" | awk '{print $NF}' | grep -x '\./usr/bin/RangeExport' || true)"
if dpkg -s rangelib >/dev/null 2>&1; then apt-get remove -y -qq rangelib >/dev/null; fi
check "apt install ./$(basename "$deb")" env DEBIAN_FRONTEND=noninteractive apt install -y "./$deb"
deb_installed=yes
same "installed SiftOccupied" /usr/bin/SiftOccupied "$(command -v SiftOccupied)"
same "installed SiftOccupied --version" "SiftOccupied $version" "$(SiftOccupied --version)"
same "installed RangeMetrics --version" "RangeMetrics $version" "$(RangeMetrics --version)"
same "installed RangeExport --version" "RangeExport $version" "$(RangeExport --version)"
check "man RangeExport" bash -c "MANWIDTH=80 man RangeExport 2>&1 | grep -Eq 'RangeExport +- +the range'"
check "installed RangeExport writes a GeoPackage" RangeExport "$example" 2000 \
  --output "$work/installed.gpkg"
check "installed RangeMetrics --georef opens the installed GDAL module" RangeMetrics "$example" \
  2000 --georef "$work/raster.tif" --cell-length 1
check "man SiftOccupied" bash -c "MANWIDTH=80 man SiftOccupied 2>&1 | grep -Eq 'SiftOccupied +- +list'"
check "man RangeMetrics" bash -c "MANWIDTH=80 man RangeMetrics 2>&1 | grep -Eq 'RangeMetrics +- +per-year'"
listing_of "installed SiftOccupied" SiftOccupied
check "find_package consumer builds against /usr" bash -c "cmake -S tests/consumer \
  -B '$work/system' && cmake --build '$work/system' -j2"
listing_of "find_package consumer against /usr" "$work/system/consumer"
check "apt remove rangelib" env DEBIAN_FRONTEND=noninteractive apt remove -y rangelib
deb_installed=no
hash -r
same "SiftOccupied after apt remove" "" "$(command -v SiftOccupied || true)"
same "files left by the package" "" \
  "$(ls /usr/bin/SiftOccupied /usr/bin/RangeExport /usr/lib/librangelib.a /usr/include/rangelib \
    /usr/lib/rangelib \
    /usr/share/man/man1/SiftOccupied.1 /usr/lib/cmake/rangelib 2>/dev/null || true)"

echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
