#!/usr/bin/env bash
# The picture button under Wine: its test program (result codes, pixels,
# image placement, messages, handle release), then the button on screen,
# normal, hovered and pressed, with the real mouse: once as the test
# program's own copy of the installer's settings, once in setup.exe's main
# window when the Windows build has it. Screenshots are kept as artifacts and
# checked: hovering changes nothing that shows, and pressing moves the face by
# 1,1 and uncovers a black top row and left column.
#
#   bash button.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
#
# Artifacts: $BIGPATCH_ARTIFACTS/button, or artifacts/button in the current
# folder (the build's test folder under ctest).

set -euo pipefail

WIN_BUILD=$(cd "${1:?windows build folder}" && pwd)
SRC=$(cd "${3:?source folder}" && pwd)
TEST_EXE="$WIN_BUILD/tests/win32/button/button_test.exe"
SETUP_EXE="$WIN_BUILD/app/setup.exe"
[ -e "$TEST_EXE" ] || { echo "missing: $TEST_EXE" >&2; exit 1; }

ARTIFACTS=${BIGPATCH_ARTIFACTS:-$PWD/artifacts}/button
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bigpatch-button.XXXXXX")

FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }

source "$SRC/tools/wine-env.sh"
cleanup() {
    wine_env_stop
    rm -rf "$WORK"
}
wine_env_start "$WORK/env"
trap cleanup EXIT

# --- The test program -------------------------------------------------------

if wine "$TEST_EXE" 2>/dev/null | tr -d '\r' | tee "$ARTIFACTS/button-test.log"; then
    pass "button test program"
else
    fail "button test program (see above)"
fi

# --- On screen --------------------------------------------------------------

# Waits until FILE holds a line "button L T R B"; sets LEFT TOP RIGHT BOTTOM.
read_rect() {
    local file=$1 i line
    for ((i = 0; i < 200; i++)); do
        line=$(tr -d '\r' <"$file" 2>/dev/null | grep '^button ' | head -n 1 || true)
        if [ -n "$line" ]; then
            read -r _ LEFT TOP RIGHT BOTTOM <<<"$line"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# crop PNG X Y W H OUT
crop() { convert "$1" -crop "$4x$5+$2+$3" +repage "$6"; }
# Number of pixels that differ between two images of one size.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | sed 's/[^0-9].*//' || true; }
# The pixels of a one-pixel-wide or -high image, one "r,g,b" per line.
pixels() {
    convert "$1" -alpha off -depth 8 txt:- |
        sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# Shoots and checks the button at LEFT TOP RIGHT BOTTOM as NAME-{normal,hovered,pressed}.
shoot_button() {
    local name=$1
    local w=$((RIGHT - LEFT)) h=$((BOTTOM - TOP))
    local cx=$(((LEFT + RIGHT) / 2)) cy=$(((TOP + BOTTOM) / 2))
    [ "$w" -eq 88 ] && [ "$h" -eq 28 ] && pass "$name: button is 88 by 28" ||
        fail "$name: button is $w by $h, not 88 by 28"

    xdotool mousemove 795 595
    sleep 1
    wine_env_screenshot "$ARTIFACTS/$name-normal.png"
    xdotool mousemove "$cx" "$cy"
    sleep 1
    wine_env_screenshot "$ARTIFACTS/$name-hovered.png"
    xdotool mousedown 1
    sleep 1
    wine_env_screenshot "$ARTIFACTS/$name-pressed.png"
    # Off the button before letting go: no click.
    xdotool mousemove 795 595
    sleep 0.5
    xdotool mouseup 1
    sleep 0.5

    local state
    for state in normal hovered pressed; do
        crop "$ARTIFACTS/$name-$state.png" "$LEFT" "$TOP" "$w" "$h" "$WORK/$name-$state.png"
    done
    local n
    n=$(differing "$WORK/$name-normal.png" "$WORK/$name-hovered.png")
    [ "$n" = 0 ] && pass "$name: hovering changes nothing that shows" ||
        fail "$name: hovered differs from normal in ${n:-?} pixels"
    n=$(differing "$WORK/$name-normal.png" "$WORK/$name-pressed.png")
    [ "${n:-0}" -gt 0 ] && pass "$name: pressing shows ($n pixels change)" ||
        fail "$name: pressed looks like normal"

    # Pressed: the face moved by 1,1 ...
    crop "$ARTIFACTS/$name-normal.png" "$LEFT" "$TOP" $((w - 1)) $((h - 1)) "$WORK/$name-face.png"
    crop "$ARTIFACTS/$name-pressed.png" $((LEFT + 1)) $((TOP + 1)) $((w - 1)) $((h - 1)) "$WORK/$name-moved.png"
    n=$(differing "$WORK/$name-face.png" "$WORK/$name-moved.png")
    [ "$n" = 0 ] && pass "$name: pressed face is the normal face moved by 1,1" ||
        fail "$name: pressed face differs from the moved normal face in ${n:-?} pixels"
    # ... over a black top row and left column.
    crop "$ARTIFACTS/$name-pressed.png" "$LEFT" "$TOP" "$w" 1 "$WORK/$name-top.png"
    crop "$ARTIFACTS/$name-pressed.png" "$LEFT" "$TOP" 1 "$h" "$WORK/$name-left.png"
    local others
    others=$( (pixels "$WORK/$name-top.png"; pixels "$WORK/$name-left.png") | grep -vc '^0,0,0$' || true)
    local total
    total=$( (pixels "$WORK/$name-top.png"; pixels "$WORK/$name-left.png") | wc -l)
    [ "$total" -eq $((w + h)) ] && [ "$others" = 0 ] &&
        pass "$name: pressed top row and left column are black" ||
        fail "$name: pressed top row and left column: $others of $total pixels not black"
}

# The test program's own window: the installer's settings on a face drawn in code.
wine "$TEST_EXE" --show >"$WORK/show.out" 2>/dev/null &
show_pid=$!
if read_rect "$WORK/show.out"; then
    sleep 1
    shoot_button show
else
    fail "the show window did not come up"
fi
kill "$show_pid" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wait "$show_pid" 2>/dev/null || true

# setup.exe's main window, from an empty folder: the button is never let go
# over, so no install starts.
if [ -e "$SETUP_EXE" ]; then
    mkdir -p "$WORK/folder"
    cp "$SETUP_EXE" "$WORK/folder/setup.exe"
    (cd "$WORK/folder" && exec wine setup.exe >/dev/null 2>&1) &
    setup_pid=$!
    found=
    for ((i = 0; i < 100; i++)); do
        if wine "$TEST_EXE" --locate 'Pelotrix|FIFA 2005' >"$WORK/locate.out" 2>/dev/null; then
            found=1
            break
        fi
        sleep 0.2
    done
    if [ -n "$found" ] && read_rect "$WORK/locate.out"; then
        sleep 1
        shoot_button setup
    else
        fail "setup.exe's window did not come up"
    fi
    wineserver -k 2>/dev/null || true
    wait "$setup_pid" 2>/dev/null || true
else
    echo "no setup.exe in $WIN_BUILD: its button is not shot" >&2
fi

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed; artifacts in $ARTIFACTS" >&2
    exit 1
fi
echo "all checks passed; artifacts in $ARTIFACTS"
