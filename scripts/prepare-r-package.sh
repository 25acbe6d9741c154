#!/usr/bin/env bash
# Makes r/ a complete R package: copies the library folder src/rangelib/ whole into r/src/rangelib/
# and the shipped example model into r/inst/extdata/, sets the package's version to the project's
# (project() in CMakeLists.txt), then regenerates the Rcpp glue when Rcpp is at hand. The copies
# are not tracked (r/src/.gitignore); run this after every change to the library.
#   bash scripts/prepare-r-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

rm -rf r/src/rangelib
cp -r src/rangelib r/src/rangelib
mkdir -p r/inst/extdata
cp examples/southward.mp r/inst/extdata/southward.mp

version=$(sed -n 's/^project(rangelib VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in project() of CMakeLists.txt" >&2; exit 1; }
sed -i "s/^Version: .*/Version: $version/" r/DESCRIPTION

if Rscript -e 'quit(status = !requireNamespace("Rcpp", quietly = TRUE))' >/dev/null 2>&1; then
  Rscript -e 'invisible(Rcpp::compileAttributes("r"))'
fi
