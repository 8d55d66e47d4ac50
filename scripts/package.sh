#!/usr/bin/env bash
# Builds the Debian package tavorin_<version>_<arch>.deb with CPack and prints its path as the
# last line of standard output (everything else goes to standard error).
#
# It builds what the package holds in build-package/ (without tests and benchmarks), or in the
# build folder TAVORIN_PACKAGE_BUILD_DIR names, made before (CI passes build-ci, which the tests
# have built already, so nothing is compiled twice). Either way the folder is configured for
# the prefix /usr, where the package installs and where the programs look for their libraries.
#
#   bash scripts/package.sh [--check]
#
# --check then runs scripts/check-package.sh on it: lintian, appstreamcli, desktop-file-validate
# and the programs run from the package unpacked into a throwaway root.
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2

check=0
for argument in "$@"; do
    case $argument in
        --check) check=1 ;;
        *) echo "usage: bash scripts/package.sh [--check]" >&2; exit 2 ;;
    esac
done

bash scripts/install-deps.sh
source scripts/cmake-launcher.sh

dir=${TAVORIN_PACKAGE_BUILD_DIR:-build-package}
if [ -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_INSTALL_PREFIX=/usr
else
    cmake -S . -B "$dir" -G Ninja -DTAVORIN_WERROR=ON "${CMAKE_LAUNCHER_ARGS[@]}" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
        -DTAVORIN_BUILD_TESTS=OFF -DTAVORIN_BUILD_BENCH=OFF
fi
cmake --build "$dir"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
deb="$PWD/$dir/tavorin_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$dir" && cpack -G DEB)
[ -f "$deb" ] || { echo "package.sh: CPack did not write $deb" >&2; exit 1; }

if [ "$check" = 1 ]; then
    bash scripts/check-package.sh "$deb"
fi
echo "$deb" >&3
