#!/usr/bin/env bash
# Measures `make test` the way CI runs it: a clean clone of this checkout's HEAD in a temporary
# folder, pinned to two cores (taskset -c 0,1, JOBS=2). Prints the wall time of each phase
# (dependencies, sanitized build, its tests, ThreadSanitizer build, its tests), the ten slowest
# build steps of each build and the ten slowest tests of each test run. Each command of the
# Makefile's recipes is timed too (wall, user and system time of it and all it runs), which gives
# the processor time of each build, also for a tree whose `make test` prints no phases.
#
#   scripts/test-budget.sh [--cores LIST] [--keep] [--jobs N] [--rev REVISION]
# --cores picks other processors for taskset (default 0,1); --keep leaves the clone behind;
# --rev measures another commit of this repository than HEAD (an earlier one, to compare).
# The budget is 45 minutes for the whole of `make test` on two cores, half of CI's limit.
set -euo pipefail

cores=0,1
jobs=2
keep=0
rev=HEAD
while [[ $# -gt 0 ]]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --rev) rev=$2; shift 2 ;;
    *) echo "usage: $0 [--cores LIST] [--jobs N] [--keep] [--rev REVISION]" >&2; exit 2 ;;
  esac
done

top=$(git rev-parse --show-toplevel)
work=$(mktemp -d "${TMPDIR:-/tmp}/test-budget.XXXXXX")
cleanup() { if [[ $keep -eq 0 ]]; then rm -rf "$work"; else echo "clone kept in $work"; fi; }
trap cleanup EXIT

commit=$(git -C "$top" rev-parse --verify "$rev^{commit}")
git clone -q --no-hardlinks "$top" "$work/src"
cd "$work/src"
git checkout -q --detach "$commit"
echo "measuring $(git rev-parse --short HEAD) in $work/src on cores $cores with JOBS=$jobs"

# A compiler cache in the environment would measure the cache, not the build.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

# make runs each recipe command through $(SHELL); this one times the command and all it starts.
steps=$work/steps.log
cat >"$work/timed-shell" <<EOF
#!/bin/bash
command=\$*
exec /usr/bin/time -a -o "$steps" -f "%e s wall, %U s user, %S s system: \${command//%/%%}" \\
  /bin/sh "\$@"
EOF
chmod +x "$work/timed-shell"

log=$work/make-test.log
start=$(date +%s)
status=0
taskset -c "$cores" make test JOBS="$jobs" SHELL="$work/timed-shell" >"$log" 2>&1 || status=$?
total=$(($(date +%s) - start))

# Phase times as `make test` prints them (lines "phase <name>: <seconds> s").
echo
echo "== phases"
grep -E '^phase ' "$log" || echo "(this tree's make test prints no phases)"

# Commands that ran a second or more, each as it ended (a command's times include those of the
# commands it ran).
echo
echo "== recipe commands (wall, user, system)"
awk -F' s wall' '$1 >= 1' "$steps" | cut -c1-200

# Build steps from ninja's own log: columns start, end (ms), mtime, output, hash.
slowest_steps() {
  local dir=$1
  [[ -f $dir/.ninja_log ]] || return 0
  echo
  echo "== slowest build steps in ${dir#"$work/src/"}"
  awk -F'\t' 'NR > 1 { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$dir/.ninja_log" |
    sort -rn | awk 'NR <= 10'
  awk -F'\t' 'NR > 1 { if (min == "" || $1 < min) min = $1; if ($2 > max) max = $2; sum += $2 - $1 }
    END { printf "wall %.0f s, summed steps %.0f s\n", (max - min) / 1000, sum / 1000 }' \
    "$dir/.ninja_log"
}
slowest_steps build/test
slowest_steps build/tsan

# Tests from ctest's record of each run's times (name, runs, average seconds; the failed tests
# follow a line "---"). A fresh clone ran each test once.
slowest_tests() {
  local dir=$1
  local costs=$dir/Testing/Temporary/CTestCostData.txt
  [[ -f $costs ]] || return 0
  echo
  echo "== slowest tests in ${dir#"$work/src/"}"
  awk '/^---/ { exit } NF == 3 { printf "%8.1f s  %s\n", $3, $1 }' "$costs" | sort -rn |
    awk 'NR <= 10'
}
slowest_tests build/test
slowest_tests build/tsan

echo
grep -E 'tests passed|tests failed|Total Test time' "$log" || true
echo
echo "make test: exit $status, ${total} s wall on cores $cores (budget 2700 s)"
if [[ $status -ne 0 ]]; then
  echo "last lines of the log:"
  tail -n 30 "$log"
  keep=1
fi
exit "$status"
