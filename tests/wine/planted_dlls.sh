#!/usr/bin/env bash
# A DLL left beside setup.exe, bigpatch.exe or bigpatch-manager.exe under
# the name of a system DLL
# never runs. A marker DLL, built here, that appends its own path to a file
# when it is loaded lies beside each program under every name either loads
# during a whole install, and Wine is told to prefer a DLL found on the
# search path to its own for those names (as Windows does for every name
# that is not a KnownDLL). setup.exe installs the demo pack by its button and
# bigpatch.exe installs it too, as they always did; the marker file stays
# absent, and each program's loads, traced, come from the system folder.
# A name loaded that is not planted fails the test, so the list keeps up.
#
#   bash planted_dlls.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/app/common.bash" "$@"

# Every DLL the three programs load under Wine 8 during an install, their own
# imports and what those import in turn.
PLANTED="advapi32 bcrypt combase comctl32 comdlg32 compstui crypt32 dwmapi gdi32 imm32 msimg32 ole32 oleaut32 rpcrt4
rsaenh sechost shcore shell32 shlwapi ucrtbase user32 uxtheme version win32u winex11.drv winspool.drv zlib1"
# Not planted: KnownDLLs, which Windows always takes from the system folder,
# and Wine's core. Wine has no KnownDLLs: planted, a kernel32 would stop Wine
# itself and an msvcrt (the programs' other static import) would load.
# ole32, combase, rpcrt4 and msimg32, which Wine's imm32 and comctl32 load
# through delay imports of their own that look in the program's folder
# first, are planted: setup.exe loads them from the system folder at start.
# rsaenh, the SHA-256 provider CryptoAPI loads for a pack's hash, and the
# crypt32 it imports, are planted too.
NEVER_PLANTED="ntdll kernelbase kernel32 msvcrt"

BIGPATCH_EXE="$WIN_BUILD/cli/bigpatch.exe"
MANAGER_EXE="$WIN_BUILD/manager/bigpatch-manager.exe"
MDRIVER="$WIN_BUILD/tests/win32/manager/manager_driver.exe"
for f in "$BIGPATCH_EXE" "$MANAGER_EXE" "$MDRIVER"; do [ -e "$f" ] || { echo "missing: $f" >&2; exit 1; }; done

i686-w64-mingw32-gcc -O1 -shared -nostdlib -e _MarkerMain@12 -o "$WORK/marker.dll" \
    "$SRC/tests/wine/dll/marker.c" -lkernel32 || { echo "FAIL: the marker DLL does not build" >&2; exit 1; }

app_start_env

demo_game_in_prefix

# Each program in a folder of its own, beside the pack and the marker under
# every planted name.
plant() {
    local folder=$1 name
    mkdir -p "$folder"
    cp "$WORK/demo/pack/files.data" "$folder/"
    for name in $PLANTED; do cp "$WORK/marker.dll" "$folder/$name.dll"; done
}
SETUP_DIR="$WORK/setup-folder"
TOOL_DIR="$WORK/tool-folder"
MANAGER_DIR="$WORK/manager-folder"
plant "$SETUP_DIR"
plant "$TOOL_DIR"
plant "$MANAGER_DIR"
cp "$BIGPATCH_EXE" "$TOOL_DIR/bigpatch.exe"
cp "$MANAGER_EXE" "$MANAGER_DIR/bigpatch-manager.exe"

MARKER="$WORK/marker.log"
export BIGPATCH_MARKER
BIGPATCH_MARKER=$(winepath -w "$MARKER")
# A program that a planted DLL breaks ends there, without a debugger waiting.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d;$(echo $PLANTED | tr ' ' ',')=n,b"
export WINEDEBUG=+loaddll

# setup.exe: a press of its button installs the pack.
start_setup "$SETUP_DIR"
if drive main 60000; then
    drive press
    if drive box 180000; then
        expect_eq "setup.exe: box text" "$(field text)" "Setup complete"
        drive dismiss
    else
        fail "setup.exe: no box after the press"
    fi
    drive esc
    drive gone 20000 || fail "setup.exe: Esc did not close the window"
else
    fail "setup.exe: no main window"
    wineserver -k 2>/dev/null || true
fi
wait_setup
expect_eq "setup.exe exit status" "$SETUP_RC" 0
cp "$WORK"/setup-*.log "$ARTIFACTS/setup.log"

# bigpatch.exe: the same pack into the same game once more.
rc=0
(cd "$TOOL_DIR" && timeout 300 wine bigpatch.exe install --again --game 'C:\Games\FIFA 2005' --pack files.data) \
    >"$ARTIFACTS/bigpatch.out" 2>"$ARTIFACTS/bigpatch.log" || rc=$?
expect_eq "bigpatch.exe install exit status" "$rc" 0

# bigpatch-manager.exe: the pack beside it installed by way of the file
# dialog (which brings the common dialogs and the shell's folder views),
# the game checked, the window closed.
export WINEDEBUG=-all
mdrive() {
    DRIVE_OUT=$(wine "$MDRIVER" "$@" 2>/dev/null | tr -d '\r') || return 1
    echo "$DRIVE_OUT" | sed "s/^/    [$1] /" >&2
}
export WINEDEBUG=+loaddll
(cd "$MANAGER_DIR" && exec wine bigpatch-manager.exe) >"$ARTIFACTS/bigpatch-manager.out" 2>"$ARTIFACTS/bigpatch-manager.log" &
manager=$!
export WINEDEBUG=-all
if mdrive main 60000; then
    mdrive press 2001
    mdrive open "$(winepath -w "$MANAGER_DIR")\\files.data" 20000 || fail "bigpatch-manager.exe: no file dialog"
    if mdrive box 30000 && grep -q "installed already" <<<"$DRIVE_OUT"; then
        mdrive answer yes
        mdrive box 300000 || fail "bigpatch-manager.exe: no box after the install"
    fi
    grep -q "text=Setup complete" <<<"$DRIVE_OUT" && pass "bigpatch-manager.exe: the pack installed" ||
        fail "bigpatch-manager.exe: $DRIVE_OUT"
    mdrive answer ok
    mdrive idle 60000
    mdrive press 2005
    mdrive box 120000 || fail "bigpatch-manager.exe: no box after Check game"
    mdrive answer ok
    mdrive idle 60000
    mdrive close
    mdrive gone 20000 || fail "bigpatch-manager.exe: the window did not close"
else
    fail "bigpatch-manager.exe: no main window"
fi
wait "$manager" || fail "bigpatch-manager.exe exit status"

if "$BIGPATCH" fat verify --game "$GAME" >"$WORK/verify.log" 2>&1; then
    pass "the game passes the index check after both installs"
else
    fail "fat verify: $(tail -n 3 "$WORK/verify.log")"
fi

if [ -e "$MARKER" ]; then
    fail "a planted DLL ran: $(tr -d '\r' <"$MARKER" | sort -u | tr '\n' ' ')"
else
    pass "no planted DLL ran"
fi

# What each program loaded and from where: the lines of its own process
# (the one that loaded the program), not of the Wine services it started.
for program in setup bigpatch bigpatch-manager; do
    loads="$ARTIFACTS/$program-loads.txt"
    tr -d '\r' <"$ARTIFACTS/$program.log" >"$WORK/$program.trace"
    process=$(grep -m 1 "trace:loaddll:.* Loaded L\".*\\\\$program\.exe\"" "$WORK/$program.trace" | cut -d: -f1)
    grep "^${process:-none}:" "$WORK/$program.trace" |
        sed -n 's/.*trace:loaddll:[a-z_]* Loaded L"\(.*\)" at [0-9A-Fa-f]*: \(.*\)$/\1 \2/p' |
        sed 's/\\\\/\\/g' | sort -u >"$loads"
    [ -s "$loads" ] || fail "$program: the trace shows no DLL loaded"
    echo "$program loads:" && sed 's/^/    /' "$loads"
    while read -r path how; do
        name=$(basename "${path//\\//}" | tr 'A-Z' 'a-z')
        name=${name%.dll}
        case $path in
        *.exe | *.EXE) continue ;;
        'C:\windows\system32\'* | 'C:\windows\winsxs\'*) ;;
        *) fail "$program loaded $path ($how) from outside the system folders" ;;
        esac
        if ! echo " $PLANTED $NEVER_PLANTED " | tr '\n' ' ' | grep -q " $name "; then
            fail "$program loads $name, which this test does not plant: add it to PLANTED"
        fi
    done <"$loads"
done

finish
