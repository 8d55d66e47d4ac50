#!/usr/bin/env bash
# Installs what is needed, builds Tavorin and runs it on the built-in sample project: the
# desktop application when a display is available, otherwise tavorin-cli playing the project.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
source scripts/cmake-launcher.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVORIN_BUILD_TESTS=OFF "${CMAKE_LAUNCHER_ARGS[@]}"
cmake --build build

sample="build/sample.tvrn"
build/src/cli/tavorin-cli sample -o "$sample"
build/src/cli/tavorin-cli validate "$sample" || true

# Without a driver for real SDI cards, the sample's SDI output plays on a simulated card.
export TAVORIN_DECKLINK_DRIVER="${TAVORIN_DECKLINK_DRIVER:-$PWD/build/lib/tavorin/libtavorin_decklink_sim.so}"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/src/app/tavorin "$sample"
fi
echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are unset): playing the sample with tavorin-cli." >&2
live_sample="build/sample-live.tvrn"
sed 's/"is_live": false/"is_live": true/' "$sample" > "$live_sample"
echo "Playing its outputs live (SDI card driver: $TAVORIN_DECKLINK_DRIVER); Ctrl+C stops." >&2
exec build/src/cli/tavorin-cli play "$live_sample"
