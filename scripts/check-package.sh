#!/usr/bin/env bash
# Checks a built Debian package the way the distribution would, and that it works:
# lintian with no error and no warning; its AppStream metadata (appstreamcli, pedantic) and
# desktop entry (desktop-file-validate); every file it must hold; both programs run from a
# throwaway root the package is unpacked into (dpkg -x), finding the package's own libraries.
#
#   bash scripts/check-package.sh build-package/tavorin_0.1.0_amd64.deb
set -euo pipefail
deb=${1:?usage: bash scripts/check-package.sh PACKAGE.deb}

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

echo "== appstreamcli"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/com.quenlow.tavorin.metainfo.xml"
echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/tavorin.desktop"

echo "== files"
for path in \
    usr/bin/tavorin usr/bin/tavorin-cli \
    usr/lib/tavorin/libtavorin_decklink_sim.so usr/lib/tavorin/libtavorin-shared-frames.so.1 \
    usr/share/applications/tavorin.desktop usr/share/mime/packages/tavorin.xml \
    usr/share/icons/hicolor/scalable/apps/tavorin.svg usr/share/icons/hicolor/48x48/apps/tavorin.png \
    usr/share/man/man1/tavorin.1.gz usr/share/man/man1/tavorin-cli.1.gz \
    usr/share/bash-completion/completions/tavorin-cli \
    usr/lib/systemd/user/tavorin-play@.service \
    usr/share/doc/tavorin/copyright usr/share/doc/tavorin/changelog.gz; do
    [ -e "$root/$path" ] || { echo "check-package.sh: the package lacks /$path" >&2; exit 1; }
done

echo "== programs from the unpacked package"
version=$(dpkg-deb --field "$deb" Version)
expect_line() {  # expect_line EXPECTED COMMAND...
    local expected=$1; shift
    local actual
    actual=$("$@")
    if [ "$actual" != "$expected" ]; then
        echo "check-package.sh: $* printed '$actual', not '$expected'" >&2
        exit 1
    fi
    echo "$actual"
}
expect_line "tavorin-cli $version" "$root/usr/bin/tavorin-cli" --version
expect_line "tavorin $version" env QT_QPA_PLATFORM=offscreen "$root/usr/bin/tavorin" --version
# The package's Shared Frames library and simulated SDI driver load from where it put them.
TAVORIN_SYPHON_PATH="$root/usr/lib/tavorin" "$root/usr/bin/tavorin-cli" frames list >/dev/null
TAVORIN_DECKLINK_DRIVER="$root/usr/lib/tavorin/libtavorin_decklink_sim.so" \
    "$root/usr/bin/tavorin-cli" devices --json | grep -q '"sdi_output"' ||
    { echo "check-package.sh: the simulated SDI driver of the package shows no card" >&2; exit 1; }
echo "check-package.sh: $deb is fine"
