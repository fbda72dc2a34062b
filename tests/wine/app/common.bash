# shellcheck shell=bash
# What the installer's end-to-end tests (tests/wine/app_*.sh) share. Sourced
# by each with its three arguments:
#   source "$SOURCE_DIR/tests/wine/app/common.bash" "$WINDOWS_BUILD_DIR" "$NATIVE_BIGPATCH" "$SOURCE_DIR"
#
# Sets WIN_BUILD, BIGPATCH, SRC, SETUP_EXE, DRIVER, WORK (a fresh temporary
# folder, removed at exit unless KEEP_WORK=1) and ARTIFACTS (screenshots and
# logs kept after the run: $BIGPATCH_ARTIFACTS, or artifacts/NAME in the
# current folder, which is the build's test folder under ctest).

set -euo pipefail

WIN_BUILD=$(cd "${1:?windows build folder}" && pwd)
BIGPATCH=$(cd "$(dirname "${2:?native bigpatch}")" && pwd)/$(basename "$2")
SRC=$(cd "${3:?source folder}" && pwd)
TEST_NAME=$(basename "$0" .sh)

SETUP_EXE="$WIN_BUILD/app/setup.exe"
DRIVER="$WIN_BUILD/tests/win32/app/setup_driver.exe"
ART_DIR="$WIN_BUILD/res/art"
for f in "$SETUP_EXE" "$DRIVER" "$BIGPATCH"; do
    [ -e "$f" ] || { echo "missing: $f" >&2; exit 1; }
done

ARTIFACTS=${BIGPATCH_ARTIFACTS:-$PWD/artifacts}/$TEST_NAME
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bigpatch-$TEST_NAME.XXXXXX")

FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }
# expect_eq WHAT GOT WANTED
expect_eq() {
    if [ "$2" == "$3" ]; then pass "$1 = $3"; else fail "$1: got [$2], wanted [$3]"; fi
}

source "$SRC/tools/wine-env.sh"

app_cleanup() {
    wine_env_stop
    if [ "${KEEP_WORK:-0}" != 1 ]; then rm -rf "$WORK"; else echo "kept $WORK" >&2; fi
}

app_start_env() {
    wine_env_start "$WORK/env"
    trap app_cleanup EXIT
}

# The driver's output of the last `drive` call, and one field of it.
DRIVE_OUT=
drive() {
    local rc=0
    DRIVE_OUT=$(wine "$DRIVER" "$@" 2>/dev/null | tr -d '\r') || rc=$?
    echo "$DRIVE_OUT" | sed "s/^/    [$1] /" >&2
    return $rc
}
field() { echo "$DRIVE_OUT" | sed -n "s/^$1=//p" | head -n 1; }

# Sets (or, with no folder, removes) the registry value that names the game.
set_game_folder() {
    if [ $# -eq 0 ]; then
        wine reg delete 'HKLM\Software\EA SPORTS\FIFA 2005' /f >/dev/null 2>&1 || true
    else
        wine reg add 'HKLM\Software\EA SPORTS\FIFA 2005' /v 'Install Dir' /d "$1" /f >/dev/null 2>&1
    fi
    wine_env_settle
}

# demo_game_in_prefix [DEMO OPTION...]: the demo game (made with the
# options given) where a real one would be, $GAME = C:\Games\FIFA 2005 of
# the prefix, named by the registry; its pack in $PACK_DIR, a folder of its
# own the way a pack author ships it. The made demo stays in $WORK/demo.
demo_game_in_prefix() {
    "$BIGPATCH" demo "$@" "$WORK/demo" >/dev/null || { fail "the demo game is not made"; return 1; }
    PACK_DIR="$WORK/pack"
    mkdir -p "$PACK_DIR"
    cp "$WORK/demo/pack/files.data" "$PACK_DIR/"
    GAME="$WINEPREFIX/drive_c/Games/FIFA 2005"
    mkdir -p "$(dirname "$GAME")"
    cp -r "$WORK/demo/game" "$GAME"
    set_game_folder 'C:\Games\FIFA 2005'
}

# Starts setup.exe from FOLDER (its current folder, where files.data lies),
# as a copy of the program beside the pack, the way a pack author ships it;
# any further arguments are its command line.
SETUP_PID=
start_setup() {
    local folder=$1
    shift
    cp "$SETUP_EXE" "$folder/setup.exe"
    (cd "$folder" && exec wine setup.exe "$@" >"$WORK/setup-$(date +%s%N).log" 2>&1) &
    SETUP_PID=$!
}

# Starts setup.exe copied into PROGRAM_FOLDER with CURRENT_FOLDER as its
# current folder, as a shortcut or a launcher may start it.
start_setup_elsewhere() {
    local program=$1 current=$2
    cp "$SETUP_EXE" "$program/setup.exe"
    (cd "$current" && exec wine "$program/setup.exe" >"$WORK/setup-$(date +%s%N).log" 2>&1) &
    SETUP_PID=$!
}

# A folder as the driver prints it in a box's text: Wine's Z: drive,
# backslashes doubled, ending in one (doubled).
driver_folder() {
    printf 'Z:%s\\\\' "$(printf '%s' "$1" | sed 's|/|\\\\|g')"
}

# Waits for setup.exe to end; its exit status in SETUP_RC. (In this shell,
# never in a $(...): a subshell is not setup's parent, and its wait can miss
# the status of a program that ended meanwhile.)
SETUP_RC=
wait_setup() {
    SETUP_RC=0
    wait "$SETUP_PID" || SETUP_RC=$?
    SETUP_PID=
}

# Writes an install script: each argument is one record NAME|TARGET|INTOARCHIVE|OPERATION.
make_script() {
    local out=$1
    shift
    python3 - "$out" "$@" <<'PY'
import sys
out = sys.argv[1]
data = bytearray()
for record in sys.argv[2:]:
    name, target, into, op = record.split("|")
    rec = bytearray(402)
    n, t = name.encode("latin-1"), target.encode("latin-1")
    rec[0:len(n)] = n
    rec[200:200 + len(t)] = t
    rec[400], rec[401] = int(into), int(op)
    data += rec
open(out, "wb").write(data)
PY
}

# A log of setup.exe in $PACK_DIR as lines, without the CR of each line end.
log_lines() { tr -d '\r' <"$PACK_DIR/$1"; }
has_line() {
    if log_lines "$1" | grep -qxF -- "$2"; then pass "$1 has [$2]"; else fail "$1 lacks [$2]: $(log_lines "$1" | head -n 20)"; fi
}

# Runs setup.exe with ARGS and waits for it; sets rc to its exit status, and
# checks meanwhile that none of its windows ever shows.
silent_run() {
    wine "$DRIVER" nowindow setup.exe 120000 >"$WORK/watch.out" 2>/dev/null &
    local watcher=$!
    sleep 1
    start_setup "$PACK_DIR" "$@"
    rc=0
    wait "$SETUP_PID" || rc=$?
    SETUP_PID=
    wait "$watcher" || true
    tr -d '\r' <"$WORK/watch.out" | sed 's/^/    [nowindow] /' >&2
    if grep -q '^visible_windows=0' "$WORK/watch.out"; then
        pass "$*: no window shown"
    else
        fail "$*: a window showed: $(tr -d '\r' <"$WORK/watch.out")"
    fi
}

screenshot() {
    wine_env_screenshot "$ARTIFACTS/$1.png" && echo "screenshot: $ARTIFACTS/$1.png" >&2
}

finish() {
    if [ "$FAILURES" -ne 0 ]; then
        echo "$FAILURES check(s) failed; artifacts in $ARTIFACTS" >&2
        exit 1
    fi
    echo "all checks passed; artifacts in $ARTIFACTS"
    exit 0
}
