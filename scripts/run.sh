#!/usr/bin/env bash
# Installs what is needed, builds Tavorin and runs it on the built-in sample project.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVORIN_BUILD_TESTS=OFF
cmake --build build

sample="build/sample.tvrn"
build/src/cli/tavorin-cli sample -o "$sample"
build/src/cli/tavorin-cli validate "$sample" || true
build/src/cli/tavorin-cli report "$sample"
