#!/usr/bin/env bash
# Starts what `make run` shows: the demonstration of the solver library on a recorded motion clip.
# Its files go to build/demo-output/, emptied first so that it holds this run's files only.
set -euo pipefail
build_dir=${1:-build/release}
output="$build_dir/../demo-output"
rm -rf "$output"
exec "$build_dir/tools/demo/ckdemo" --output "$output" "${@:2}"
