#!/usr/bin/env bash
# Makes r/ a complete R package: copies the range-analysis library's sources (every class in src/,
# without the command-line tools and their shared run helper) into r/src/ and the shipped example
# model into r/inst/extdata/, then regenerates the Rcpp glue when Rcpp is at hand. The copies are
# not tracked (r/src/.gitignore); run this after every change to the library.
#   bash scripts/prepare-r-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

rm -f r/src/T*.h r/src/T*.cpp
for file in src/T*.h src/T*.cpp; do
  case "$(basename "$file")" in
    TToolRun.*) ;;  # standard-error reporting of the tools; the package signals R conditions
    *) cp "$file" r/src/ ;;
  esac
done
mkdir -p r/inst/extdata
cp examples/northward.mp r/inst/extdata/northward.mp

if Rscript -e 'quit(status = !requireNamespace("Rcpp", quietly = TRUE))' >/dev/null 2>&1; then
  Rscript -e 'invisible(Rcpp::compileAttributes("r"))'
fi
