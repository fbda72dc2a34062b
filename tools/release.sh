#!/usr/bin/env bash
# Makes what a release ships, from builds made already:
#   OUT/bigpatch_VERSION_ARCH.deb          the Linux tool, its manual page and
#                                          its bash and zsh completion (where
#                                          dpkg-deb is installed)
#   OUT/bigpatch-windows-VERSION.zip       setup.exe, bigpatch.exe (and
#                                          bigpatch-manager.exe where the
#                                          Windows build has it), with a README
#                                          for pack authors
# The version is the one the tool prints (git describe at build time).
# Usage: tools/release.sh [BUILD [BUILD_WIN32 [OUT]]], after building both
#   defaults: build, build-win32, out/release; a Windows build that is not
#   there is passed over with a word on stderr.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
win=${2:-build-win32}
out=${3:-out/release}
mkdir -p "$out"
out=$(realpath "$out")

[ -x "$build/cli/bigpatch" ] && [ -f "$build/cli/bigpatch.1" ] ||
    { echo "release.sh: build $build first (cmake --build $build), with help2man installed" >&2; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >/dev/null

version=$("$stage/root/usr/bin/bigpatch" --version)
version=${version#bigpatch }
# A Debian version: digits first, then only letters, digits and . + ~ -.
debversion=$(printf '%s' "$version" | tr -c 'A-Za-z0-9.+~-' '+')
case "$debversion" in [0-9]*) ;; *) debversion="0+$debversion" ;; esac
if command -v dpkg-deb >/dev/null && command -v dpkg >/dev/null; then
    arch=$(dpkg --print-architecture)

    doc="$stage/root/usr/share/doc/bigpatch"
    mkdir -p "$doc" "$stage/root/DEBIAN"
    cp "$here/../README.md" "$doc/README.md"
    size=$(du -sk "$stage/root/usr" | cut -f1)
    cat >"$stage/root/DEBIAN/control" <<CONTROL
Package: bigpatch
Version: $debversion
Architecture: $arch
Maintainer: bigpatch developers <bigpatch@localhost>
Installed-Size: $size
Depends: libc6, libstdc++6, libgcc-s1, libnettle8, libarchive13
Section: games
Priority: optional
Homepage: https://localhost/bigpatch
Description: installs FIFA 2005 content packs, under Wine or Proton too
 bigpatch puts content packs (files.data, a BIG archive with an install
 script) into the PC game FIFA 2005, finds the game in Wine, Steam (Proton),
 Lutris, Bottles and PlayOnLinux prefixes, keeps the history of every
 install so that any can be restored, and works with the game's BIG
 archives, its file index and RefPack data.
CONTROL
    deb="$out/bigpatch_${debversion}_${arch}.deb"
    dpkg-deb --root-owner-group -Zxz --build "$stage/root" "$deb" >/dev/null
    echo "$deb"
else
    echo "release.sh: dpkg-deb is not installed (Debian's package tools): no .deb made" >&2
fi

if [ -f "$win/app/setup.exe" ] && [ -f "$win/cli/bigpatch.exe" ]; then
    zipdir="$stage/bigpatch-windows-$debversion"
    mkdir -p "$zipdir"
    cp "$win/app/setup.exe" "$win/cli/bigpatch.exe" "$zipdir/"
    manager=$(find "$win" -name bigpatch-manager.exe -type f -print -quit)
    [ -n "$manager" ] && cp "$manager" "$zipdir/"
    # Notepad of Windows XP reads only CR LF line ends.
    sed 's/$/\r/' "$here/README-pack-authors.txt" >"$zipdir/README.txt"
    zip="$out/bigpatch-windows-$debversion.zip"
    rm -f "$zip"
    (cd "$stage" && zip -q -r -X "$zip" "$(basename "$zipdir")")
    echo "$zip"
else
    echo "release.sh: no Windows build in $win (setup.exe, bigpatch.exe): no zip made" >&2
fi
