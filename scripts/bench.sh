#!/usr/bin/env bash
# Runs every benchmark program of the build folder.
set -euo pipefail
build_dir=${1:-build/bench}
shopt -s nullglob
status=0
for program in "$build_dir"/bench/bench_*; do
  [[ -x "$program" ]] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_counters_tabular=true || status=1
done
exit $status
