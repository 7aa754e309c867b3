#!/usr/bin/env bash
# Runs one phase of `make test` and prints its wall time and the processor time of all it ran, as
# "phase <name>: <seconds> s (user <seconds> s, system <seconds> s)", whether the phase passed or
# failed; the exit status is the command's. scripts/test-budget.sh reads the lines.
#
#   scripts/phase.sh <name> <command> [arguments...]
set -uo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 <name> <command> [arguments...]" >&2
  exit 2
fi
name=$1
shift
# bash's own timer counts the processor time of every process the command waited for.
TIMEFORMAT="phase $name: %0R s (user %0U s, system %0S s)"
status=0
time "$@" || status=$?
exit $status
