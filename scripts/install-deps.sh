#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need.
# Quick when everything is present: apt runs only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config lld clang-format clang-tidy
  qtbase5-dev libqt5opengl5-dev qtmultimedia5-dev libqt5serialport5-dev
  qttools5-dev qttools5-dev-tools libqt5svg5-dev libqt5multimedia5-plugins
  libprotobuf-dev protobuf-compiler zlib1g-dev
  libqwt-qt5-dev libeigen3-dev libspdlog-dev libfmt-dev nettle-dev
  libopenscenegraph-dev libassimp-dev assimp-utils assimp-testmodels
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core socat locales
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
  gstreamer1.0-tools
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
