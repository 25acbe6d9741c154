#!/usr/bin/env bash
# Installs the R package rangelib from this tree: the Debian packages it needs (R, Rcpp, a C++20
# compiler), then the library's sources copied into r/, then R CMD INSTALL.
#   bash scripts/install-r-package.sh [extra arguments of R CMD INSTALL]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh r-base-dev r-cran-rcpp
bash scripts/prepare-r-package.sh
MAKEFLAGS="${MAKEFLAGS:--j2}" R CMD INSTALL "$@" r
