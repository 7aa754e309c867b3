#!/usr/bin/env bash
# Starts what `make run` shows: the demonstration of the solver library on a recorded motion clip,
# writing its files under the build folder.
set -euo pipefail
build_dir=${1:-build/release}
exec "$build_dir/solver/demo/ckdemo" --output "$build_dir/../demo-output" "${@:2}"
