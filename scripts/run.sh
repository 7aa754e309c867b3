#!/usr/bin/env bash
# Starts what `make run` shows: the solver library's demonstration program.
set -euo pipefail
build_dir=${1:-build/release}
exec "$build_dir/solver/demo/ckinfo"
