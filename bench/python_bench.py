"""The Python side of bench/python_vs_rangemetrics.sh: median times of the package's calls.

    python bench/python_bench.py FILE START_YEAR RUNS RANGEMETRICS_SECONDS
"""

import statistics
import sys
import time

started = time.perf_counter()
import rangelib  # noqa: E402 - timed

import_seconds = time.perf_counter() - started
path, start, runs, metrics = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])


def median_seconds(call):
    call()  # warm-up, as for the programs
    times = []
    for _ in range(runs):
        begin = time.perf_counter()
        call()
        times.append(time.perf_counter() - begin)
    return statistics.median(times)


both = median_seconds(lambda: rangelib.range_table(rangelib.read_mp(path, start)))
read = median_seconds(lambda: rangelib.read_mp(path, start))
model = rangelib.read_mp(path, start)
table = median_seconds(lambda: rangelib.range_table(model))
abundance = median_seconds(lambda: model._core.abundance())  # the uncached construction
shape = model.abundance.shape

print(f"read_mp + range_table (median): {both:.4f} s, {both / metrics:.2f} x RangeMetrics "
      "(target: at most 1.3)")
print(f"  read_mp alone:                {read:.4f} s")
print(f"  range_table of a Model:       {table:.4f} s")
print(f"Model.abundance {shape[0]} x {shape[1]}: {abundance:.4f} s")
print(f"import rangelib (numpy, pandas): {import_seconds:.3f} s, once per interpreter")
