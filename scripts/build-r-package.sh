#!/usr/bin/env bash
# Builds the source package of rangelib (build-r/rangelib_VERSION.tar.gz), a tarball that holds
# everything it needs: the library's sources are copied into r/ first.
#   bash scripts/build-r-package.sh
# Prints the tarball's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh r-base-dev r-cran-rcpp
bash scripts/prepare-r-package.sh
mkdir -p build-r
rm -f build-r/rangelib_*.tar.gz
(cd build-r && R CMD build --no-manual ../r >/dev/null)
ls build-r/rangelib_*.tar.gz
