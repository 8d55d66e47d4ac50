#!/usr/bin/env bash
# Installs every Debian package Tavorin needs to build, test and run.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev
  qt6-websockets-dev
  libgl-dev libgl1-mesa-dri libxkbcommon-dev libxcb1-dev libxcb-shm0-dev
  libyuv-dev libpng-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation2
  clang-14 libclang-rt-14-dev
  xvfb xauth
  ccache
  python3
  chromium
  scdoc dpkg-dev file lintian appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
