#!/usr/bin/env bash
# What `make run` shows: TellurKinodePro with the suit simulator's Drivara hub (17 sensors and the
# spare, looping the CMU clip 01_01 after the T, A and S calibration postures) on a pseudo-terminal.
# The program runs with a settings home of its own, build/run-home: its settings name the
# pseudo-terminal as a serial port to probe ("Settings/Advanced/ExtraSerialPorts") and keep the
# quick-start guide ("UILayout3/EnableWizardShow") and the welcome dialog
# ("TELLUR_PRO_UILayout/EnableWelcomeShow") off, so that the actor is the first thing shown;
# TELLUR_KINODE_CONNECT_FIRST=1 connects the first hub found, and TELLUR_KINODE_CALIBRATE_FIRST
# calibrates its actor while the simulator holds the postures, at the times the simulator prints.
# Each posture is held three seconds longer on either side than calibration needs: the hub's actor
# comes some two seconds after its connect (the hub's sensors are collected first), and a busy
# machine must still start each pose within its hold.
# The simulator is stopped, by the process id started here, when the program exits.
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it runs the headless road instead:
# the hub, kinode-capture for a few seconds, the files it wrote, then the solver demonstration.
# With --demo it runs the solver demonstration alone (`make demo`), its files in build/demo-output.
#
#   scripts/run.sh [--demo] [BUILD_DIR [ARGUMENTS...]]
# BUILD_DIR defaults to build/release; the arguments go to the program (a recording to open) or to
# the demonstration.
set -euo pipefail

demo_only=0
if [[ ${1:-} == --demo ]]; then
  demo_only=1
  shift
fi
build_dir=${1:-build/release}
shift || true
top=$(cd "$build_dir/.." && pwd)
suitsim=$build_dir/tools/suitsim/suitsim
program=$build_dir/bin/TellurKinodePro
capture_seconds=5
extra=("$@")

# The solver demonstration; its files go to build/demo-output, emptied first.
run_demo() {
  local output=$top/demo-output
  rm -rf "$output"
  "$build_dir/tools/demo/ckdemo" --output "$output" "${extra[@]}"
}

hub_pid=
hub_log=
stop_hub() {
  if [[ -n $hub_pid ]]; then
    kill "$hub_pid" 2>/dev/null || true
    wait "$hub_pid" 2>/dev/null || true
    hub_pid=
  fi
  if [[ -n $hub_log ]]; then rm -f "$hub_log"; fi
}
trap stop_hub EXIT

# Starts the simulated hub and sets hub_path to its pseudo-terminal (the first line it prints).
start_hub() {
  hub_log=$(mktemp "${TMPDIR:-/tmp}/suitsim-hub.XXXXXX")
  # --compass-sweep: each sensor's compass samples cover the sphere, for the compass calibration.
  "$suitsim" --device drivara --spare --loop --postures T,A,S --hold-margin 288 --compass-sweep \
    >"$hub_log" 2>&1 &
  hub_pid=$!
  hub_path=
  for _ in $(seq 300); do
    hub_path=$(head -n 1 "$hub_log")
    if [[ -n $hub_path ]]; then break; fi
    if ! kill -0 "$hub_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [[ -z $hub_path || $hub_path != /* ]]; then
    echo "The suit simulator did not start:" >&2
    cat "$hub_log" >&2
    exit 1
  fi
  echo "Simulated Drivara hub (17 sensors and the spare, clip 01_01) on $hub_path"
}

# The hub's second line: when it holds each calibration posture, as the program's switch takes
# them ("T@3.00,A@11.04,S@19.08"); empty when it prints none within a second.
hub_postures() {
  local postures=
  for _ in $(seq 10); do
    postures=$(sed -n 's/^calibration postures: //p' "$hub_log")
    if [[ -n $postures ]]; then break; fi
    sleep 0.1
  done
  echo "$postures"
}

# Sets key=value in [section] of an INI file, keeping everything else (the file QSettings writes).
set_ini_value() {
  local file=$1 section=$2 key=$3 value=$4
  touch "$file"
  awk -v section="[$section]" -v key="$key" -v value="$value" '
    BEGIN { inside = 0; done = 0 }
    /^\[/ {
      if (inside && !done) { print key "=" value; done = 1 }
      inside = ($0 == section)
    }
    inside && index($0, key "=") == 1 { if (!done) { print key "=" value; done = 1 } next }
    { print }
    END {
      if (!done) {
        if (!inside) print section
        print key "=" value
      }
    }' "$file" >"$file.new"
  mv "$file.new" "$file"
}

run_program() {
  local home=$top/run-home
  mkdir -p "$home/config/Orvane" "$home/data" "$home/cache" "$home/documents"
  # Documents (the motion files) under the home too.
  echo "XDG_DOCUMENTS_DIR=\"$home/documents\"" >"$home/config/user-dirs.dirs"
  local settings="$home/config/Orvane/Tellur Kinode Pro.conf"
  set_ini_value "$settings" Settings 'Advanced\ExtraSerialPorts' "$hub_path"
  set_ini_value "$settings" UILayout3 EnableWizardShow false
  set_ini_value "$settings" TELLUR_PRO_UILayout EnableWelcomeShow false
  local postures
  postures=$(hub_postures)
  echo "Starting TellurKinodePro (settings in $home)"
  local status=0
  XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    TELLUR_KINODE_CONNECT_FIRST=1 TELLUR_KINODE_CALIBRATE_FIRST=$postures \
    "$program" "${extra[@]}" || status=$?
  return $status
}

run_headless() {
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running the headless road instead; run \`make run\` in a desktop session to see the application."
  start_hub
  local capture=
  for candidate in "$build_dir/bin/kinode-capture" "$build_dir/tools/capture/kinode-capture"; do
    if [[ -x $candidate ]]; then
      capture=$candidate
      break
    fi
  done
  if [[ -n $capture ]]; then
    local output=$top/capture-output
    rm -rf "$output"
    mkdir -p "$output"
    "$capture" --port "$hub_path" --seconds "$capture_seconds" --out "$output"
    echo "Files written by kinode-capture in $output:"
    ls -l "$output"
  else
    echo "kinode-capture is not part of this build: the capture step is skipped."
  fi
  stop_hub
  extra=()
  run_demo
}

if [[ $demo_only == 1 ]]; then
  run_demo
elif [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  run_headless
else
  start_hub
  run_program
fi
