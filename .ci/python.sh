#!/usr/bin/env bash
# The Python package: installs it into Debian's Python with the README's command (with GDAL, for
# georef), builds the programs its tests compare against (RangeExport's GeoPackage among them),
# and runs its pytest suite (the Dask test and the geopandas layers included).
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== python package"

bash scripts/install-deps.sh python3-dev python3-pip python3-setuptools python3-pybind11 \
  pybind11-dev python3-numpy python3-pandas python3-pytest python3-dask python3-distributed \
  libgdal-dev python3-geopandas python3-gdal
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DRANGELIB_WITH_GDAL=ON >/dev/null
cmake --build build -j2 --target RangeMetrics SiftOccupied GenerateMP RangeExport >/dev/null

RANGELIB_WITH_GDAL=ON /usr/bin/python3 -m pip install --quiet --root-user-action=ignore \
  --no-build-isolation --no-index --break-system-packages ./python

# pytest exits with 5 when it collected no test: that is a failure here too.
status=0
(cd python && /usr/bin/python3 -m pytest -p no:cacheprovider -ra tests) || status=$?
if [ "$status" -eq 5 ]; then
  echo "pytest ran no test" >&2
  exit 1
fi
exit "$status"
