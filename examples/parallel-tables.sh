#!/usr/bin/env bash
# Spreads a list of MP files over several machines with GNU parallel: every job runs RangeMetrics
# on a share of the files and writes its own table; the tables are then joined, header once, in
# the order of the list.
#
#   bash examples/parallel-tables.sh FILELIST STARTYEAR OUTPUT [SSHLOGINS]
#
# FILELIST holds one path per line, readable under the same path from this directory on every
# machine (a shared file system). SSHLOGINS is the --sshlogin list of GNU parallel, for instance
# "8/node1,8/node2,:" (8 jobs at once on node1 and node2, ":" this machine); the default ":"
# runs everything here. RangeMetrics must be on the PATH of every machine. FILES_PER_JOB
# (default 50) sets the share of each job; RANGE_COLUMNS the columns, which must name `file`.
set -euo pipefail
list=$1 startyear=$2 output=$3 logins=${4:-:}
per_job=${FILES_PER_JOB:-50}
columns=${RANGE_COLUMNS:-file,year,total,occupied,centroid_x,centroid_y,weighted_x,weighted_y,mcp_area,low_edge_x,low_edge_y,high_edge_x,high_edge_y,shift_x,shift_y}

# The tables of the jobs go beside the output, on the shared file system.
parts=$(mktemp -d "$(dirname "$output")/parts.XXXXXX")
trap 'rm -rf "$parts"' EXIT

# One job per FILES_PER_JOB files; each machine runs as many jobs at once as it has cores, so each
# RangeMetrics reads one file at a time. Naming `file` in --columns keeps the column even in a job
# that gets a single file. The first failing job stops the rest.
parallel --sshlogin "$logins" --workdir "$PWD" --halt now,fail=1 -N "$per_job" \
  --arg-file "$list" -q \
  RangeMetrics --jobs 1 --no-progress --columns "$columns" --output "$parts/part-{#}.csv" \
  {} "$startyear"

# Job k wrote part-k.csv and took the k-th share of the list: joined in that order, with the
# header of the first.
jobs=$(find "$parts" -name 'part-*.csv' | wc -l)
{
  head -n 1 "$parts/part-1.csv"
  for ((k = 1; k <= jobs; k++)); do tail -n +2 "$parts/part-$k.csv"; done
} >"$output"
