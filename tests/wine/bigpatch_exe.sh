#!/bin/bash
# bigpatch.exe, the Windows build, under Wine: it needs no DLL beyond the
# system's, and lists, extracts and creates archives exactly as the native
# build does.
# Usage: bash tests/wine/bigpatch_exe.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
set -u

WIN_BUILD=$(realpath "${1:?usage: bigpatch_exe.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR}")
NATIVE=$(realpath "${2:?native bigpatch missing}")
SOURCE_DIR=$(realpath "${3:?source folder missing}")
EXE=$WIN_BUILD/cli/bigpatch.exe

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

[ -f "$EXE" ] || { echo "FAIL: $EXE is missing" >&2; exit 1; }

# --- Imports: system DLLs only ------------------------------------------------

OBJDUMP=$(command -v i686-w64-mingw32-objdump || command -v objdump)
dlls=$("$OBJDUMP" -p "$EXE" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
echo "imports: $(echo "$dlls" | tr '\n' ' ')"
echo "$dlls" | grep -qx 'kernel32.dll' || fail "no KERNEL32 import found: is this a PE file?"
for dll in $dlls; do
    case $dll in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shlwapi.dll | shell32.dll | comctl32.dll | \
        comdlg32.dll | ole32.dll | oleaut32.dll | msvcrt.dll | ntdll.dll | version.dll | ws2_32.dll) ;;
    *) fail "bigpatch.exe imports $dll, which Windows does not provide" ;;
    esac
done
[ $failures -eq 0 ] && ok "bigpatch.exe imports only system DLLs"

# --- A fresh prefix -------------------------------------------------------------

WORK=$(mktemp -d /tmp/bigpatch-wine-exe-XXXXXX)
cleanup() {
    type wine_env_stop >/dev/null 2>&1 && wine_env_stop
    rm -rf "$WORK"
}
trap cleanup EXIT
# Wine spells host file names in the locale's character set, so it must be
# UTF-8 as the native build's are; under this locale the prefix's ANSI code
# page is 1252, which the native runs are given as well.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

if [ -f "$SOURCE_DIR/tools/wine-env.sh" ]; then
    # shellcheck source=/dev/null
    source "$SOURCE_DIR/tools/wine-env.sh"
    wine_env_start "$WORK/env" || { echo "FAIL: no Wine prefix" >&2; exit 1; }
    trap cleanup EXIT  # wine_env_start installed its own; ours also removes WORK
else
    export WINEPREFIX=$WORK/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >"$WORK/wineboot.log" 2>&1 || { echo "FAIL: wineboot -i" >&2; tail "$WORK/wineboot.log" >&2; exit 1; }
fi

cd "$WORK" || exit 1
# runw OUTFILE ARGS...: bigpatch.exe with stdout (line ends made Unix) in
# OUTFILE and stderr in OUTFILE.err; returns its exit status.
runw() {
    local out=$1; shift
    wine "$EXE" "$@" >"$out.raw" 2>"$out.err"
    local status=$?
    tr -d '\r' <"$out.raw" >"$out"
    return $status
}
runn() {
    local out=$1; shift
    "$NATIVE" --codepage 1252 "$@" >"$out" 2>"$out.err"
}

# --- Fixture: nested folders, an empty file, binary bytes, a name in 1252 --------

mkdir -p tree/data/sub tree/Movies
printf 'abc' >tree/a.txt
printf '' >tree/empty.bin
head -c 70000 /dev/urandom >tree/data/sub/random.bin
printf 'x\0y\r\nz' >tree/data/binary.dat
printf 'menu' >"tree/Movies/$(printf 'caf\xc3\xa9').txt"

runn native.big.out big create native.big --from tree || fail "native create: $(cat native.big.out.err)"

# --- create ---------------------------------------------------------------------

if runw create.out big create wine.big --from tree; then
    cmp -s native.big wine.big && ok "create --from gives the same archive" ||
        fail "create --from differs: $(cmp native.big wine.big 2>&1)"
else
    fail "bigpatch.exe big create: $(cat create.out.err)"
fi
if runw create2.out big create files.big tree/a.txt 'tree\data\binary.dat'; then
    runn ncreate2.out big create nfiles.big tree/a.txt tree/data/binary.dat
    cmp -s files.big nfiles.big && ok "create FILE... gives the same archive" || fail "create FILE... differs"
else
    fail "bigpatch.exe big create FILE...: $(cat create2.out.err)"
fi

# --- list ---------------------------------------------------------------------

runn nlist.txt big list native.big
if runw wlist.txt big list native.big; then
    # Output that goes to no console is UTF-8 on every system.
    diff -u nlist.txt wlist.txt >list.diff && ok "list prints what the native build prints" ||
        fail "list differs: $(cat list.diff)"
else
    fail "bigpatch.exe big list: $(cat wlist.txt.err)"
fi
runn njson.txt big list native.big --json
if runw wjson.txt big list native.big --json; then
    diff -u njson.txt wjson.txt >json.diff && ok "list --json prints what the native build prints" ||
        fail "list --json differs: $(cat json.diff)"
else
    fail "bigpatch.exe big list --json: $(cat wjson.txt.err)"
fi

# --- extract --------------------------------------------------------------------

runn nextract.out big extract native.big -C out-native || fail "native extract: $(cat nextract.out.err)"
if runw wextract.out big extract native.big -C out-wine; then
    diff -r out-native out-wine >extract.diff && diff -r tree out-wine >>extract.diff &&
        ok "extract writes the same files and bytes" || fail "extract differs: $(cat extract.diff)"
else
    fail "bigpatch.exe big extract: $(cat wextract.out.err)"
fi
if runw wname.out big extract native.big 'DATA\SUB\RANDOM.BIN' -C out-name; then
    cmp -s tree/data/sub/random.bin out-name/data/sub/random.bin &&
        [ "$(find out-name -type f | wc -l)" -eq 1 ] && ok "extract NAME ignores case" || fail "extract NAME"
else
    fail "bigpatch.exe big extract NAME: $(cat wname.out.err)"
fi

# --- failures ---------------------------------------------------------------------

runw missing.out big list no-such.big
status=$?
[ $status -eq 1 ] && grep -q 'no-such.big' missing.out.err && ok "a missing archive: exit 1, named" ||
    fail "missing archive: status $status, $(cat missing.out.err)"

# A pipe named like an archive, which a read would wait on forever, and a
# device: refused at once, named.
mkfifo pipe.big
for name in pipe.big 'Z:\dev\null' NUL; do
    timeout 60 wine "$EXE" big list "$name" >/dev/null 2>pipe.err
    status=$?
    [ $status -eq 1 ] && grep -qF "$name: cannot open: not a regular file" pipe.err &&
        ok "$name is no archive: exit 1, named" || fail "$name as an archive: status $status, $(cat pipe.err)"
done

# An entry whose name leads out of the folder on Windows: refused, nothing written.
{
    printf 'BIGF\x2a\0\0\0\0\0\0\x01\0\0\0\x29'  # 42 bytes, 1 entry, header length 41
    printf '\0\0\0\x29\0\0\0\x01.. \\evil\0'  # offset 41, size 1, ".. \evil"
    printf 'L253\0\0\0\0X'
} >evil.big
mkdir -p jail/inside
(cd jail/inside && wine "$EXE" big extract ../../evil.big >/dev/null 2>"$WORK/evil.err")
status=$?
[ $status -eq 1 ] && [ -z "$(find jail -mindepth 1 ! -path jail/inside)" ] && [ ! -e "$WORK/evil" ] &&
    ok "an entry leading out of the folder is refused" ||
    fail "evil entry: status $status, $(find jail) $(cat evil.err)"

# Names stored as absolute paths land below the folder, the prefix removed;
# on Windows "C:\x" would otherwise be the drive's own root.
{
    printf 'BIGF\x50\0\0\0\0\0\0\x02\0\0\0\x43'  # 80 bytes, 2 entries, header length 67
    printf '\0\0\0\x43\0\0\0\x05/test/hello.txt\0'  # offset 67, size 5
    printf '\0\0\0\x48\0\0\0\x07C:\\abs.txt\0'    # offset 72, size 7
    printf 'L253\0\0\0\0hellopayload'
} >foreign.big
mkdir -p jail2/inside
(cd jail2/inside && wine "$EXE" big extract ../../foreign.big >/dev/null 2>"$WORK/foreign.err")
status=$?
[ $status -eq 0 ] && [ "$(cat jail2/inside/test/hello.txt 2>/dev/null)" = hello ] &&
    [ "$(cat jail2/inside/abs.txt 2>/dev/null)" = payload ] && [ "$(grep -c 'removing leading' "$WORK/foreign.err")" -eq 2 ] &&
    ok "names stored as absolute paths extract below the folder" ||
    fail "foreign names: status $status, $(find jail2) $(cat "$WORK/foreign.err")"

# A download given as the pack: bigpatch.exe reads none, and says so in one
# sentence; the Linux tool reads it (tests/cli/pack_download.sh).
python3 -c "import zipfile; zipfile.ZipFile('download.zip', 'w').writestr('files.data', 'BIGF')"
runw zip.out install --game . --pack download.zip
status=$?
[ $status -eq 1 ] && grep -q 'download.zip is a zip archive: bigpatch.exe takes extracted folders only, so extract it' zip.out.err &&
    [ ! -d bigpatch-backup ] && ok "a zip download is refused, extracted folders only" ||
    fail "a zip as --pack: status $status, $(cat zip.out.err)"

runw usage.out big
status=$?
[ $status -eq 2 ] && ok "a usage error exits 2" || fail "usage error exited $status"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
