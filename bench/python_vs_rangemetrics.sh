#!/usr/bin/env bash
# Times the Python package against RangeMetrics on the generated MP file of 20,000 patches x 500
# time steps (about 125 MB): read_mp + range_table inside a running interpreter against the
# whole RangeMetrics process (medians of runs taken in turn, after a warm-up), then the parts
# (reading, the table, the abundance matrix, the import) apart, and the peak memory. The package
# is installed into a virtual environment in build-bench/ that sees Debian's numpy, pandas and
# pybind11.
#
#   bash bench/python_vs_rangemetrics.sh [runs]      (default 7 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
source bench/common.sh
build_and_generate RangeMetrics

bash scripts/install-deps.sh python3-dev python3-pip python3-venv python3-setuptools \
  python3-pybind11 pybind11-dev python3-numpy python3-pandas time
venv="$build/python-venv"
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --quiet --no-build-isolation --no-index ./python

metrics_kb=$(/usr/bin/time -f %M "$build/RangeMetrics" "$big" 1900 2>&1 >/dev/null | tail -n 1)
echo "file:                           $big ($(du -m "$big" | cut -f1) MB, $((columns * rows)) patches x $steps years)"
"$venv/bin/python" bench/python_bench.py "$big" 1900 "$runs" "$build/RangeMetrics"

# A fresh interpreter for one table: the import of numpy and pandas included, and none of the
# memory a running interpreter already holds from earlier tables.
fresh=$(median_seconds "$venv/bin/python" -c 'import sys, rangelib; rangelib.range_table(sys.argv[1], 1900)' "$big")
only_import=$(median_seconds "$venv/bin/python" -c 'import rangelib')
echo "fresh interpreter, one table:   ${fresh} s (median), of which ${only_import} s the import"

# Peak memory of a fresh interpreter that computes one table, and of one that only imports.
peak_kb=$(/usr/bin/time -f %M "$venv/bin/python" -c \
  'import sys, rangelib; rangelib.range_table(sys.argv[1], 1900)' "$big" 2>&1 >/dev/null | tail -n 1)
import_kb=$(/usr/bin/time -f %M "$venv/bin/python" -c 'import rangelib' 2>&1 >/dev/null | tail -n 1)
echo "peak memory:                    RangeMetrics $((metrics_kb / 1024)) MB; an interpreter computing one table $((peak_kb / 1024)) MB, $((import_kb / 1024)) MB of it numpy and pandas"
