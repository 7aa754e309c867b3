#!/usr/bin/env bash
# scripts/run.sh against a build folder of stand-in programs that note how they were started: the
# headless road without a display, the program's start with its settings home and the hub's
# pseudo-terminal with one, and the demonstration alone. Each case checks what the script did, and
# that it stopped the simulated hub it started.
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/run.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/run-script-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_contains() {  # file text what
  grep -qF -- "$2" "$1" || fail "$3: '$2' not in $1: $(cat "$1")"
}

# A build folder whose programs note their arguments (and the program its environment) in $notes.
make_build() {
  local build=$1/build/release notes=$1/notes
  mkdir -p "$build/tools/suitsim" "$build/tools/demo" "$build/bin" "$notes"
  cat >"$build/tools/suitsim/suitsim" <<STUB
#!/usr/bin/env bash
echo "\$@" >"$notes/suitsim.args"
echo "$1/pty"
echo "calibration postures: T@3.00,A@11.04"
trap 'echo stopped >"$notes/suitsim.stopped"; exit 0' TERM
while :; do sleep 0.05; done
STUB
  cat >"$build/tools/demo/ckdemo" <<STUB
#!/usr/bin/env bash
echo "\$@" >"$notes/ckdemo.args"
echo "demonstration figures"
STUB
  cat >"$build/bin/TellurKinodePro" <<STUB
#!/usr/bin/env bash
env | grep -E '^(XDG_[A-Z_]+|TELLUR_KINODE_(CONNECT|CALIBRATE)_FIRST)=' >"$notes/program.env"
echo "\$@" >"$notes/program.args"
cp "\$XDG_CONFIG_HOME/Orvane/Tellur Kinode Pro.conf" "$notes/program.conf"
test -e "$notes/suitsim.args" && echo running >"$notes/hub.at.start"
exit 7
STUB
  chmod +x "$build/tools/suitsim/suitsim" "$build/tools/demo/ckdemo" "$build/bin/TellurKinodePro"
}
add_capture() {
  local build=$1/build/release notes=$1/notes
  cat >"$build/bin/kinode-capture" <<STUB
#!/usr/bin/env bash
echo "\$@" >"$notes/capture.args"
while [[ \$# -gt 0 ]]; do
  if [[ \$1 == --out ]]; then touch "\$2/take.raw"; fi
  shift
done
STUB
  chmod +x "$build/bin/kinode-capture"
}

# Without a display: one line saying so, the hub, the capture and its files, the demonstration.
case_headless() {
  local dir=$work/headless
  make_build "$dir"
  add_capture "$dir"
  local status=0
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY "$script" build/release) >"$dir/out" 2>&1 ||
    status=$?
  [[ $status == 0 ]] || fail "headless road exit $status: $(cat "$dir/out")"
  head -n 1 "$dir/out" | grep -q "No display" || fail "headless road: first line $(head -n 1 "$dir/out")"
  expect_contains "$dir/notes/suitsim.args" "--device drivara --spare --loop" "hub options"
  expect_contains "$dir/notes/capture.args" "--port $dir/pty --seconds" "capture on the hub"
  expect_contains "$dir/notes/capture.args" "--out $dir/build/capture-output" "capture folder"
  expect_contains "$dir/out" "take.raw" "the capture's files listed"
  expect_contains "$dir/notes/ckdemo.args" "--output $dir/build/demo-output" "demonstration"
  expect_contains "$dir/out" "demonstration figures" "demonstration output"
  [[ -e $dir/notes/suitsim.stopped ]] || fail "headless road: the hub was not stopped"
}

# Without kinode-capture in the build the road still ends with the demonstration.
case_headless_without_capture() {
  local dir=$work/nocapture
  make_build "$dir"
  local status=0
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY "$script" build/release) >"$dir/out" 2>&1 ||
    status=$?
  [[ $status == 0 ]] || fail "headless road without capture exit $status"
  expect_contains "$dir/out" "kinode-capture is not part of this build" "capture missing"
  [[ -e $dir/notes/ckdemo.args ]] || fail "no demonstration without capture"
  [[ -e $dir/notes/suitsim.stopped ]] || fail "hub not stopped without capture"
}

# With a display: the program in its settings home, the pseudo-terminal named, the guide off, the
# first equipment connected and calibrated while the hub holds its postures; other settings stay;
# the hub stops when the program ends.
case_display() {
  local dir=$work/display home
  make_build "$dir"
  home=$dir/build/run-home
  mkdir -p "$home/config/Orvane"
  printf '[Settings]\nGeneral\\KinodeHostPort=7010\nAdvanced\\ExtraSerialPorts=/dev/old\n\n[UILayout3]\nEnableWizardShow=true\n' \
    >"$home/config/Orvane/Tellur Kinode Pro.conf"
  local status=0
  (cd "$dir" && DISPLAY=:99 "$script" build/release take.raw) >"$dir/out" 2>&1 || status=$?
  [[ $status == 7 ]] || fail "the script ends with the program's status, not $status"
  expect_contains "$dir/notes/program.env" "XDG_CONFIG_HOME=$home/config" "settings home"
  expect_contains "$dir/notes/program.env" "XDG_DATA_HOME=$home/data" "data home"
  expect_contains "$dir/notes/program.env" "TELLUR_KINODE_CONNECT_FIRST=1" "first equipment"
  expect_contains "$dir/notes/program.env" "TELLUR_KINODE_CALIBRATE_FIRST=T@3.00,A@11.04" \
    "calibration while the hub holds its postures"
  expect_contains "$dir/notes/suitsim.args" "--postures T,A,S --hold-margin 288" \
    "postures held long enough"
  expect_contains "$dir/notes/program.args" "take.raw" "the program's arguments"
  expect_contains "$dir/notes/program.conf" "Advanced\\ExtraSerialPorts=$dir/pty" "hub port"
  expect_contains "$dir/notes/program.conf" "EnableWizardShow=false" "guide off"
  expect_contains "$dir/notes/program.conf" "EnableWelcomeShow=false" "welcome dialog off"
  expect_contains "$dir/notes/program.conf" "General\\KinodeHostPort=7010" "other settings kept"
  [[ $(grep -c ExtraSerialPorts "$dir/notes/program.conf") == 1 ]] || fail "port named twice"
  [[ $(grep -c '^\[Settings\]' "$dir/notes/program.conf") == 1 ]] || fail "section doubled"
  [[ -e $dir/notes/hub.at.start ]] || fail "the hub did not run before the program"
  [[ -e $dir/notes/suitsim.stopped ]] || fail "the hub was not stopped after the program"
  expect_contains "$home/config/user-dirs.dirs" "XDG_DOCUMENTS_DIR=\"$home/documents\"" "documents"
  [[ ! -e $dir/notes/ckdemo.args ]] || fail "the demonstration ran beside the program"
}

# A fresh home gets both keys in their sections.
case_display_fresh_home() {
  local dir=$work/fresh
  make_build "$dir"
  (cd "$dir" && WAYLAND_DISPLAY=wayland-0 "$script" build/release) >"$dir/out" 2>&1 || true
  expect_contains "$dir/notes/program.conf" "[Settings]" "fresh settings section"
  expect_contains "$dir/notes/program.conf" "Advanced\\ExtraSerialPorts=$dir/pty" "fresh port"
  expect_contains "$dir/notes/program.conf" "[UILayout3]" "fresh layout section"
}

case_demo() {
  local dir=$work/demo
  make_build "$dir"
  local status=0
  (cd "$dir" && DISPLAY=:99 "$script" --demo build/release) >"$dir/out" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "demo exit $status"
  expect_contains "$dir/notes/ckdemo.args" "--output $dir/build/demo-output" "demo output folder"
  [[ ! -e $dir/notes/suitsim.args ]] || fail "the demonstration started the hub"
}

case_headless
case_headless_without_capture
case_display
case_display_fresh_home
case_demo
if [[ $failures != 0 ]]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "run.sh: all cases passed"
