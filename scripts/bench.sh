#!/usr/bin/env bash
# Runs every benchmark program of the build folder.
set -euo pipefail
build_dir=${1:-build/bench}
status=0
while IFS= read -r program; do
  echo "== $(basename "$program")"
  "$program" --benchmark_counters_tabular=true || status=1
done < <(find "$build_dir/bench" -type f -name 'bench_*' -perm -u+x | sort)
exit $status
