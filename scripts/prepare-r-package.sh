#!/usr/bin/env bash
# Makes r/ a complete R package: copies the library folder src/rangelib/ whole into r/src/rangelib/,
# the report's page target (apps/report/, with the tools' output writer it writes through) into
# r/src/report/ with the page's files and Chart.js embedded by cmake/EmbedFiles.cmake (as the CMake
# build embeds them), and the shipped example model into r/inst/extdata/, sets the package's version to the project's
# (project() in CMakeLists.txt), then regenerates the Rcpp glue when Rcpp is at hand. The copies
# are not tracked (r/src/.gitignore); run this after every change to the library.
#   bash scripts/prepare-r-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

rm -rf r/src/rangelib
cp -r src/rangelib r/src/rangelib

rm -rf r/src/report
mkdir -p r/src/report
cp apps/report/*.h apps/report/*.cpp apps/common/TOutputFile.h apps/common/TOutputFile.cpp \
  apps/common/TRemoveOnSignal.h apps/common/TRemoveOnSignal.cpp r/src/report/
chartjs=${RANGELIB_CHARTJS:-/usr/share/javascript/chart.js/chart.min.js}
[ -f "$chartjs" ] || { echo "the report's page embeds Chart.js, and $chartjs is missing (Debian: libjs-chart.js)" >&2; exit 1; }
cmake -DOUTPUT=r/src/report/ReportAssets.h \
  -DNAMES='kReportPage|kReportStyle|kReportScript|kChartLibrary|kComparePage|kCompareScript|kSharedScript' \
  "-DFILES=$PWD/apps/report/page.html|$PWD/apps/report/page.css|$PWD/apps/report/page.js|$chartjs|$PWD/apps/report/compare.html|$PWD/apps/report/compare.js|$PWD/apps/report/shared.js" \
  -P cmake/EmbedFiles.cmake
mkdir -p r/inst/extdata
cp examples/southward.mp r/inst/extdata/southward.mp

version=$(sed -n 's/^project(rangelib VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in project() of CMakeLists.txt" >&2; exit 1; }
sed -i "s/^Version: .*/Version: $version/" r/DESCRIPTION

if Rscript -e 'quit(status = !requireNamespace("Rcpp", quietly = TRUE))' >/dev/null 2>&1; then
  Rscript -e 'invisible(Rcpp::compileAttributes("r"))'
fi
