#!/usr/bin/env bash
# Builds the library, the four tools (SiftOccupied, RangeMetrics, RangeReport, RangeExport), the
# model generators and the tests (Release) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
