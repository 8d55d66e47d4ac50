#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test twice: a normal optimised build
# (whose Debian package is then made and checked) and one with AddressSanitizer and
# UndefinedBehaviorSanitizer (the fuzz corpus is replayed in both). With TAVORIN_CI_TSAN=1 it then also builds the output engine and session tests with
# ThreadSanitizer and runs them; that third build is left out by default because it would take
# the whole run past an hour on a two-core machine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
source scripts/cmake-launcher.sh

# run_suite DIR [CMAKE-ARGS...]; TARGETS and TESTS (a ctest -R pattern) narrow it down.
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DTAVORIN_WERROR=ON "${CMAKE_LAUNCHER_ARGS[@]}" "$@"
    # shellcheck disable=SC2086
    cmake --build "$dir" ${TARGETS:+--target $TARGETS}
    # A test that fails is run once more, and fails the run only if it fails again: on a loaded
    # two-core machine a rare failure that is not the code's (seen: LeakSanitizer counting 152
    # bytes inside Qt's core library, once in hundreds of runs of a test that never
    # reproduced it) must not fail the whole run. Its first failure stays in the log.
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure --timeout 300 -j2 \
        --repeat until-pass:2 ${TESTS:+-R "$TESTS"}
}

# Configured for the prefix the Debian package installs to, so that scripts/package.sh makes the
# package from this build without compiling anything again.
run_suite build-ci -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
# The Debian package made from that build, and its checks (lintian, appstreamcli,
# desktop-file-validate, the programs run from the unpacked package).
TAVORIN_PACKAGE_BUILD_DIR=build-ci bash scripts/package.sh --check
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-ci-sanitize -DCMAKE_BUILD_TYPE=Debug -DTAVORIN_SANITIZE=ON -DTAVORIN_BUILD_BENCH=OFF

if [ "${TAVORIN_CI_TSAN:-0}" = 1 ]; then
    TARGETS="ndi_loader_tests ndi_output_tests session_tests" TESTS="NDI|Session|CompositeFrameCache" \
    TSAN_OPTIONS=halt_on_error=1 \
        run_suite build-ci-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVORIN_TSAN=ON -DTAVORIN_BUILD_BENCH=OFF
fi
