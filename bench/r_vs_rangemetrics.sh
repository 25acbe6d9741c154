#!/usr/bin/env bash
# The R package against RangeMetrics on the benchmark model (20,000 patches x 500 time steps):
# read_mp + range_table inside an R session, and the same table from RangeMetrics as a process
# (start, read, figures, CSV to /dev/null). Medians of $runs runs after a warm-up; R's startup
# and the package's loading are outside the R figure, as in a session that reads a file.
#   bash bench/r_vs_rangemetrics.sh [runs]
# RANGEMETRICS=path times another build of the tool.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
runs="${1:-7}"

build_and_generate RangeMetrics
bash scripts/prepare-r-package.sh
mkdir -p "$build/r-lib"
MAKEFLAGS=-j2 R CMD INSTALL -l "$build/r-lib" r >"$build/r-install.log" 2>&1

R_LIBS="$build/r-lib" Rscript - "$big" "$runs" "${RANGEMETRICS:-$build/RangeMetrics}" <<'RCODE'
library(rangelib)
args <- commandArgs(trailingOnly = TRUE)
path <- args[[1]]
runs <- as.integer(args[[2]])
tool <- args[[3]]
# Wall time and CPU time (user + system; a child process's for the tool) of one run.
measure <- function(work) {
  invisible(gc())
  before <- proc.time()
  work()
  spent <- proc.time() - before
  c(wall = spent[["elapsed"]],
    cpu = spent[["user.self"]] + spent[["sys.self"]] + spent[["user.child"]] + spent[["sys.child"]])
}
model <- read_mp(path, 1900)
works <- list(
  "RangeMetrics big.mp 1900 (a process)" = function() {
    system2(tool, c(shQuote(path), "1900"), stdout = FALSE)
  },
  "read_mp + range_table in R" = function() invisible(range_table(read_mp(path, 1900))),
  "  read_mp alone" = function() invisible(read_mp(path, 1900)),
  "  range_table alone" = function() invisible(range_table(model)))
for (work in works) work()  # warm-up
# The programs take turns, run after run, so that they meet the same load on a shared machine.
runs_of <- replicate(runs, lapply(works, measure), simplify = FALSE)
figures <- t(vapply(names(works), function(name) {
  apply(vapply(runs_of, function(run) run[[name]], c(wall = 0, cpu = 0)), 1, median)
}, c(wall = 0, cpu = 0)))
cat(sprintf("model: %s (%.0f MB), medians of %d runs\n", path, file.size(path) / 1e6, runs))
cat(sprintf("%-40s %8s %8s\n", "", "wall s", "CPU s"))
for (name in rownames(figures)) {
  cat(sprintf("%-40s %8.3f %8.3f\n", name, figures[name, "wall"], figures[name, "cpu"]))
}
ratio <- figures[2, ] / figures[1, ]
cat(sprintf("%-40s %7.2fx %7.2fx\n", "ratio R / RangeMetrics", ratio[["wall"]], ratio[["cpu"]]))
RCODE
echo "load average (1, 5, 15 min): $(cut -d" " -f1-3 /proc/loadavg)"
