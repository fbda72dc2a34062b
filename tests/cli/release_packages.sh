#!/bin/bash
# What tools/release.sh makes: a zip of the Windows programs where the build
# has them, and a .deb that dpkg installs into a root of its own (an empty
# package database there, no container), whose tool then runs from it and
# whose Depends names the package of every library the tool loads. Skipped
# (status 77) with its reason where Debian's package tools are missing.
source "$(dirname "$0")/common.bash" "$1"

build=$(dirname "$(dirname "$BIGPATCH")")
[ -f "$build/CMakeCache.txt" ] || die "no build folder above $BIGPATCH"
win=$(sed -n 's/^BIGPATCH_WINDOWS_BUILD_DIR:PATH=//p' "$build/CMakeCache.txt")
"$SOURCE_DIR/tools/release.sh" "$build" "${win:-none}" "$WORK/release" >release.out 2>release.err ||
    die "release.sh: $(cat release.out release.err)"

if [ -n "$win" ] && [ -f "$win/app/setup.exe" ]; then
    zip=$(grep '\.zip$' release.out)
    unzip -Z1 "$zip" >zip.list 2>&1 && grep -q '/setup.exe$' zip.list && grep -q '/bigpatch.exe$' zip.list &&
        grep -q '/README.txt$' zip.list && ok "the Windows zip: $(tr '\n' ' ' <zip.list)" ||
        fail "the Windows zip: $(cat zip.list release.err)"
fi

for tool in dpkg dpkg-deb; do
    if ! command -v $tool >/dev/null; then
        [ "$FAILURES" -eq 0 ] || finish
        echo "SKIP: $tool is not installed (Debian's package tools): no .deb to make or install here"
        exit 77
    fi
done

deb=$(grep '\.deb$' release.out)
[ -f "$deb" ] || die "release.sh made no .deb: $(cat release.out release.err)"
dpkg-deb --info "$deb" >info || fail "dpkg-deb --info"
grep -qx " Package: bigpatch" info && grep -q "^ Version: [0-9]" info || fail "control: $(cat info)"

# dpkg's own install into an empty root: its database says installed, and
# the tool it put there runs. Its dependencies are the host's, not the
# root's: --force-depends.
root=$WORK/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >dpkg.out 2>&1 ||
    die "dpkg --root -i: $(cat dpkg.out)"
dpkg --root="$root" -s bigpatch 2>&1 | grep -qx "Status: install ok installed" &&
    ok "dpkg --root installs $(basename "$deb")" || fail "dpkg -s in the root: $(dpkg --root="$root" -s bigpatch 2>&1)"
"$root/usr/bin/bigpatch" --version >out 2>err && grep -qxF "$("$BIGPATCH" --version)" out &&
    ok "the installed tool: $(cat out)" || fail "the installed tool's --version: [$(cat out err)]"
"$root/usr/bin/bigpatch" demo "$WORK/d" >/dev/null &&
    "$root/usr/bin/bigpatch" install --game "$WORK/d/game" --pack "$WORK/d/pack/files.data" >/dev/null 2>&1 &&
    ok "the installed tool installs the demo pack" || fail "the installed tool's install"
for f in usr/share/man/man1/bigpatch.1 usr/share/bash-completion/completions/bigpatch \
         usr/share/zsh/vendor-completions/_bigpatch usr/share/doc/bigpatch/README.md; do
    dpkg --root="$root" -L bigpatch | grep -qx "/$f" || fail "the .deb lacks $f"
done

# Every library the tool itself loads (those its libraries load are their
# packages' business) comes from a package its Depends names (but
# a sanitizer's runtime, which a build for the sanitizers loads and no
# release is built with).
sanitizers=$(sed -n 's/^BIGPATCH_SANITIZE:STRING=//p' "$build/CMakeCache.txt")
depends=$(dpkg-deb -f "$deb" Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
readelf -d "$root/usr/bin/bigpatch" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >needed.txt
ldd "$root/usr/bin/bigpatch" | awk 'NR == FNR { needed[$1] = 1; next } $2 == "=>" && $1 in needed && $3 ~ /^\// { print $3 }' needed.txt - |
    while read -r lib; do
    pkg=$(dpkg -S "$(realpath "$lib")" 2>/dev/null | head -n 1 | cut -d: -f1) ||
        pkg=$(dpkg -S "$lib" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$pkg" ] || pkg=$(dpkg -S "$lib" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$pkg" ] || { echo "no package holds $lib"; continue; }
    [ -n "$sanitizers" ] && [[ ${lib##*/} =~ ^lib(asan|ubsan|tsan|lsan) ]] && continue
    grep -qx "$pkg" <<<"$depends" || echo "$lib is in $pkg, which Depends does not name"
done >deps.out
[ -s deps.out ] && fail "Depends: $(cat deps.out)" || ok "Depends names every library's package: $(echo $depends)"
finish
