#!/usr/bin/env bash
# The QGIS plugin in headless QGIS (Debian's qgis and python3-qgis; QT_QPA_PLATFORM=offscreen, a
# QgsApplication without GUI, the Processing framework initialised): builds the tools it runs
# and GenerateMP, packs the plugin with scripts/build-qgis-plugin.sh, and runs the pytest suite
# of qgis/tests: each algorithm through processing.run on ../shared/data/example.mp (skipped when
# absent) and on a generated model with a test raster, compared with the tools started
# directly; the layers as loaded; refusals; a cancelled run; the zip installed and started.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== the QGIS plugin in headless QGIS"

bash scripts/install-deps.sh qgis python3-qgis python3-pytest python3-gdal libgdal-dev gdal-bin
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DRANGELIB_WITH_GDAL=ON >/dev/null
# rangelib_gdal: the module that --georef opens.
cmake --build build -j2 --target RangeMetrics RangeExport RangeReport GenerateMP rangelib_gdal >/dev/null
bash scripts/build-qgis-plugin.sh

# pytest exits with 5 when it collected no test: that is a failure here too.
status=0
(cd qgis && QT_QPA_PLATFORM=offscreen /usr/bin/python3 -m pytest -p no:cacheprovider -ra tests) ||
  status=$?
if [ "$status" -eq 5 ]; then
  echo "pytest ran no test" >&2
  exit 1
fi
exit "$status"
