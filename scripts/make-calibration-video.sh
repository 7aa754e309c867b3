#!/usr/bin/env bash
# make-calibration-video.sh <frame generator> <gst-launch-1.0> <output.mp4>
# Encodes the frames the generator writes (raw RGBx, size and rate from its --describe) as H.264
# in MP4, through a temporary file that replaces the output only once it is whole.
set -euo pipefail
generator=$1 launch=$2 output=$3
# A sanitized build's generator: Qt's offscreen platform never frees its screen.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
read -r width height rate frames < <("$generator" --describe)
temporary="$output.part.mp4"
trap 'rm -f "$temporary"' EXIT
"$generator" | "$launch" -q fdsrc fd=0 \
  ! rawvideoparse width="$width" height="$height" format=rgbx framerate="$rate/1" \
  ! videoconvert ! video/x-raw,format=I420 \
  ! x264enc speed-preset=medium key-int-max=$((rate * 2)) ! video/x-h264,profile=main \
  ! mp4mux ! filesink location="$temporary"
[[ -s "$temporary" ]] || { echo "make-calibration-video: nothing encoded" >&2; exit 1; }
echo "$frames frames at $rate per second: $((frames / rate)) s"
mv -f "$temporary" "$output"
trap - EXIT
