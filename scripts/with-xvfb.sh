#!/usr/bin/env bash
# Runs a program on a display of its own: a fresh Xvfb on a free display number that the server
# picks itself (-displayfd), so that programs started side by side never share or race for one.
# The program's exit status is the script's; the server stops with it.
#
#   scripts/with-xvfb.sh [--screen WxHxD] program [arguments...]
set -euo pipefail

screen=1280x1024x24
if [[ ${1:-} == --screen ]]; then
  screen=$2
  shift 2
fi
if [[ $# -eq 0 ]]; then
  echo "usage: $0 [--screen WxHxD] program [arguments...]" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")
xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# The server writes its display number once it accepts connections.
if ! read -r -t 60 number <"$work/display" || [[ -z $number ]]; then
  echo "$0: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit $status
