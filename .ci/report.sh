#!/usr/bin/env bash
# RangeReport's page in a real browser: headless Chromium (chromium-driver, python3-selenium)
# opens reports of the shipped example, the shared example model and generated models from
# file:// and holds what they show and save against RangeMetrics and SiftOccupied.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh chromium chromium-driver python3-selenium python3-pytest libgdal-dev gdal-bin
bash scripts/build.sh
# Debian's Python: the first python3 on PATH may not see Debian's selenium.
RANGE_BUILD_DIR="$PWD/build" /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/browser
