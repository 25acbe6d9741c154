"""The Python side of bench/python_vs_rangemetrics.sh: read_mp + range_table in this interpreter
against the whole RangeMetrics process, run in turn so that both meet the same load on a shared
machine, then the parts apart.

    python bench/python_bench.py FILE START_YEAR RUNS RANGEMETRICS
"""

import statistics
import subprocess
import sys
import time

started = time.perf_counter()
import rangelib  # noqa: E402 - timed

import_seconds = time.perf_counter() - started
path, start, runs, program = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]


def seconds(call):
    begin = time.perf_counter()
    call()
    return time.perf_counter() - begin


def median_seconds(call):
    call()  # warm-up
    return statistics.median(seconds(call) for _ in range(runs))


def range_metrics():
    subprocess.run([program, path, str(start)], stdout=subprocess.DEVNULL, check=True)


def python():
    rangelib.range_table(rangelib.read_mp(path, start))


range_metrics(), python()  # warm-up
pairs = [(seconds(range_metrics), seconds(python)) for _ in range(runs)]
metrics = statistics.median(m for m, _ in pairs)
both = statistics.median(p for _, p in pairs)
ratios = sorted(p / m for m, p in pairs)

read = median_seconds(lambda: rangelib.read_mp(path, start))
model = rangelib.read_mp(path, start)
table = median_seconds(lambda: rangelib.range_table(model))
abundance = median_seconds(lambda: model._core.abundance())  # the uncached construction
shape = model.abundance.shape

print(f"RangeMetrics (median):          {metrics:.4f} s, the whole process, all columns")
print(f"read_mp + range_table (median): {both:.4f} s, {both / metrics:.2f} x RangeMetrics "
      f"(target: at most 1.3; run by run {ratios[0]:.2f} to {ratios[-1]:.2f})")
print(f"  read_mp alone:                {read:.4f} s")
print(f"  range_table of a Model:       {table:.4f} s")
print(f"Model.abundance {shape[0]} x {shape[1]}: {abundance:.4f} s")
print(f"import rangelib (numpy, pandas): {import_seconds:.3f} s, once per interpreter")
