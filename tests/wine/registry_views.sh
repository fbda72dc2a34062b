#!/bin/bash
# The game folder is read where the 32-bit installer reads it, by setup.exe's
# engine in bigpatch.exe and by the native tool alike. In a 64-bit prefix
# (the default for players, and Proton's) a 32-bit program's key is under
# Wow6432Node: a value in the 64-bit view only is "not found" for both, and
# the native tool says why; the same value in the 32-bit view is found by both.
# Usage: bash tests/wine/registry_views.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
WIN_BUILD=$(realpath "${1:?usage: registry_views.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR}")
source "${3:?source folder missing}/tests/cli/common.bash" "${2:?native bigpatch missing}"
EXE=$WIN_BUILD/cli/bigpatch.exe
[ -f "$EXE" ] || die "$EXE is missing"
command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ] || { echo "SKIP: no 64-bit Wine"; exit 0; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEPREFIX=$WORK/prefix64 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >"$WORK/wineboot.log" 2>&1 || die "wineboot -i of a 64-bit prefix: $(tail -3 "$WORK/wineboot.log")"
trap 'wineserver -k 2>/dev/null; rm -rf "$WORK"' EXIT
wineserver -w  # the registry reaches system.reg when the server ends
grep -q '^#arch=win64' "$WINEPREFIX/system.reg" || die "the prefix is not a 64-bit one"

"$BIGPATCH" demo d >/dev/null || die "demo"
mkdir -p "$WINEPREFIX/drive_c/Games" && mv d/game "$WINEPREFIX/drive_c/Games/FIFA 2005"
key='HKLM\Software\EA SPORTS\FIFA 2005'

# both KIND: plan with each program and no --game; each output in KIND.exe / KIND.native
both() {
    wineserver -w
    wine "$EXE" plan --pack d/pack/files.data >"$1.exe" 2>&1
    echo "exit $?" >>"$1.exe"
    "$BIGPATCH" plan --pack d/pack/files.data >"$1.native" 2>&1
    echo "exit $?" >>"$1.native"
}

wine reg add "$key" /v 'Install Dir' /d 'C:\Games\FIFA 2005\' /reg:64 /f >/dev/null 2>&1 || die "reg add /reg:64"
wineserver -w
both only64
grep -q 'error! fifa not found!!' only64.exe && grep -q 'exit 1' only64.exe ||
    fail "bigpatch.exe with the value in the 64-bit view only: $(tr -d '\r' <only64.exe | tail -3)"
grep -q 'error! fifa not found!!' only64.native && grep -q 'exit 1' only64.native ||
    fail "the native tool with the value in the 64-bit view only: $(tail -3 only64.native)"
grep -q '64-bit view only' only64.native || fail "the native tool does not say why: $(cat only64.native)"

wine reg add "$key" /v 'Install Dir' /d 'C:\Games\FIFA 2005\' /reg:32 /f >/dev/null 2>&1 || die "reg add /reg:32"
wineserver -w
both both32
grep -q 'exit 0' both32.exe || fail "bigpatch.exe with the value in the 32-bit view: $(tr -d '\r' <both32.exe | tail -3)"
grep -q 'exit 0' both32.native || fail "the native tool with the value in the 32-bit view: $(tail -3 both32.native)"

# where: bigpatch.exe reads Windows' one registry; the native tool the prefix
# WINEPREFIX names, or, without it, this very prefix found as Proton's.
wine "$EXE" where >where.exe 2>&1
status=$?
[ $status -eq 0 ] && tr -d '\r' <where.exe | grep -qx 'game: C:\\Games\\FIFA 2005\\' &&
    tr -d '\r' <where.exe | grep -q '^  Windows .*EA SPORTS.FIFA 2005: the game' &&
    ok "bigpatch.exe where reads the registry" || fail "bigpatch.exe where: status $status, $(tr -d '\r' <where.exe)"
"$BIGPATCH" where >where.native 2>&1 && grep -qxF "prefix: $WINEPREFIX" where.native &&
    ok "where with WINEPREFIX" || fail "where with WINEPREFIX: $(cat where.native)"
mkdir -p home/.local/share/Steam/steamapps/compatdata/2005
ln -s "$WINEPREFIX" home/.local/share/Steam/steamapps/compatdata/2005/pfx
pfx=$WORK/home/.local/share/Steam/steamapps/compatdata/2005/pfx
env -u WINEPREFIX HOME="$WORK/home" "$BIGPATCH" plan --pack d/pack/files.data >steam.native 2>&1
status=$?
[ $status -eq 0 ] && grep -qxF "game: found in the Wine prefix $pfx" steam.native &&
    ok "a 64-bit prefix made by Wine is found as Proton's" || fail "the prefix as Proton's: status $status, $(cat steam.native)"
finish
