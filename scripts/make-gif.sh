#!/usr/bin/env bash
# Joins pictures into a looping animated GIF with ImageMagick's convert: Qt reads GIF but cannot
# write it. A development tool: the animations it made are kept in resources/, so the build never
# runs it (install ImageMagick to use it: apt-get install imagemagick).
#
#   scripts/make-gif.sh [--size WxH] [--delay CENTISECONDS] OUTPUT PICTURE...
#
# The pictures become the frames in the order given, each shown for the delay (default 8, that is
# 80 ms), scaled to the size when one is given. A pixel that is less than half opaque becomes the
# GIF's one transparent colour; every other is opaque.
#
# How the animations of resources/ were made:
#   loading.gif (64 x 64, twelve frames, about one turn a second):
#     tk_resource_maker --loading-frames FRAMES
#     scripts/make-gif.sh --size 64x64 --delay 8 resources/application/movie/loading.gif \
#       FRAMES/loading-*.png
#   search.gif (45 x 45, twelve frames, a magnifier circling beside the device picker's OK):
#     tk_resource_maker --search-frames FRAMES
#     scripts/make-gif.sh --size 45x45 --delay 8 resources/application/movie/search.gif \
#       FRAMES/search-*.png
set -euo pipefail

size=
delay=8
while [[ $# -gt 0 ]]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "$0: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [[ $# -lt 2 ]]; then
  echo "usage: $0 [--size WxH] [--delay CENTISECONDS] OUTPUT PICTURE..." >&2
  exit 2
fi
output=$1
shift
if ! command -v convert >/dev/null; then
  echo "$0: ImageMagick's convert is missing (apt-get install imagemagick)" >&2
  exit 1
fi

scale=()
if [[ -n $size ]]; then scale=(-resize "$size!"); fi
mkdir -p "$(dirname "$output")"
convert -delay "$delay" -loop 0 -dispose background "$@" "${scale[@]}" \
  -channel A -threshold 50% +channel "$output"
echo "$output: $# frames"
