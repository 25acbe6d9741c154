#!/usr/bin/env bash
# CI for the R package: builds the source tarball, runs R CMD check on it (no ERROR and no
# WARNING allowed; the tests compare with the tools built in build/), then runs the ggplot2
# example of docs/r.md against the checked package.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
echo "== the R package"

bash scripts/install-deps.sh r-base-dev r-cran-rcpp r-cran-testthat r-cran-ggplot2
bash scripts/build.sh >/dev/null  # RangeMetrics, SiftOccupied and GenerateMP for the tests
tarball=$(bash scripts/build-r-package.sh | tail -n 1)

export RANGELIB_SOURCE_TREE="$PWD"
export _R_CHECK_FORCE_SUGGESTS_=false
export MAKEFLAGS="${MAKEFLAGS:--j2}"
status=0
(cd build-r && R CMD check --no-manual "$(basename "$tarball")" >check.log 2>&1) || status=$?
log=build-r/rangelib.Rcheck/00check.log
grep -E "^(\* checking .*(NOTE|WARNING|ERROR)|Status:)" "$log" || true
if [ "$status" -ne 0 ] || grep -q "^Status:.*\(ERROR\|WARNING\)" "$log"; then
  cat build-r/check.log
  [ -f build-r/rangelib.Rcheck/tests/testthat.Rout.fail ] && cat build-r/rangelib.Rcheck/tests/testthat.Rout.fail
  echo "R CMD check failed"
  exit 1
fi
# testthat's closing line, e.g. [ FAIL 0 | WARN 0 | SKIP 0 | PASS 420 ]
grep -E "^\[ FAIL [0-9]+ \| WARN" build-r/rangelib.Rcheck/tests/testthat.Rout | tail -n 1

R_LIBS=build-r/rangelib.Rcheck Rscript examples/range_shift.R build-r/range-shift.png
echo "R package checks passed in $(($(date +%s) - start)) s"
