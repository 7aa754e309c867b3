#!/usr/bin/env bash
# Compares the files of two demonstration sessions (ckdemo --output DIR) byte for byte.
# File names carry the session's time, so files are matched by their name without it; in raw
# recordings the 8 bytes from offset 11 hold the recording's start time and are not compared.
# usage: scripts/compare-demo.sh REFERENCE_DIR NEW_DIR
set -u
if [ $# -ne 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
  echo "usage: $0 REFERENCE_DIR NEW_DIR" >&2
  exit 2
fi

stem() { basename "$1" | sed -E 's/_?[0-9]{4}(-[0-9]{2}){5}//'; }

find_match() {
  local want=$1 dir=$2 f
  for f in "$dir"/*; do
    [ -f "$f" ] && [ "$(stem "$f")" = "$want" ] && { echo "$f"; return 0; }
  done
  return 1
}

status=0
count=0
for ref in "$1"/*; do
  [ -f "$ref" ] || continue
  name=$(stem "$ref")
  if ! new=$(find_match "$name" "$2"); then
    echo "missing: $name"
    status=1
    continue
  fi
  count=$((count + 1))
  if [ "$(stat -c %s "$ref")" != "$(stat -c %s "$new")" ]; then
    echo "differs (size): $name"
    status=1
  elif [[ "$name" == *.raw ]]; then
    # cmp -l numbers bytes from 1: the time is bytes 12..19 (offsets 11..18).
    if cmp -l "$ref" "$new" | awk '$1 < 12 || $1 > 19 { bad = 1 } END { exit bad }'; then
      echo "same: $name (time bytes skipped)"
    else
      echo "differs: $name"
      status=1
    fi
  elif cmp -s "$ref" "$new"; then
    echo "same: $name"
  else
    echo "differs: $name"
    status=1
  fi
done
[ "$count" -gt 0 ] || { echo "no files in $1"; status=1; }
exit $status
