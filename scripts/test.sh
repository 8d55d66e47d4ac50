#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test twice: a normal optimised build
# and one with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
source scripts/cmake-launcher.sh

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DTAVORIN_WERROR=ON "${CMAKE_LAUNCHER_ARGS[@]}" "$@"
    cmake --build "$dir"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure --timeout 300 -j2
}

run_suite build-ci -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-ci-sanitize -DCMAKE_BUILD_TYPE=Debug -DTAVORIN_SANITIZE=ON -DTAVORIN_BUILD_BENCH=OFF
