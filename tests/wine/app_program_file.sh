#!/usr/bin/env bash
# setup.exe as a file: it imports from the system's own DLLs only (so it
# runs from beside a pack on a bare Windows XP or later), is a 32-bit
# program with the common-controls manifest, and carries pictures of the
# sizes and depths the window is laid out for.
#
#   bash app_program_file.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

set -euo pipefail
WIN_BUILD=$(cd "$1" && pwd)
SRC=$(cd "$3" && pwd)
SETUP_EXE="$WIN_BUILD/app/setup.exe"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

objdump=i686-w64-mingw32-objdump
dump=$($objdump -p "$SETUP_EXE")
# (grep reads here-strings: an early exit of grep -q must not fail a pipe.)
grep -qi 'file format pei-i386' <<<"$dump" &&  grep -q 'PE32)' <<<"$dump" ||
    fail "not a 32-bit x86 program"
# What every Windows since XP ships in its system folder.
system_dlls=" kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll shlwapi.dll comctl32.dll msvcrt.dll "
imports=$(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || fail "no import table found"
for dll in $imports; do
    case "$system_dlls" in
        *" $dll "*) echo "ok: imports $dll" ;;
        *) fail "imports $dll, which is not a system DLL" ;;
    esac
done
# Subsystem 2 is the Windows GUI.
grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$dump" || fail "not a GUI program"

strings_found=$(strings -a "$SETUP_EXE")
for s in 'name="Microsoft.Windows.sarvent"' 'name="Microsoft.Windows.Common-Controls"' \
         'publicKeyToken="6595b64144ccf1df"' 'processorArchitecture="X86"'; do
    grep -qF "$s" <<<"$strings_found" && echo "ok: manifest has $s" || fail "manifest lacks $s"
done

python3 "$SRC/tests/wine/app/check_art.py" "$WIN_BUILD/res/art" || fail "pictures"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"
