#!/usr/bin/env bash
# The installer's window end to end under Wine: with the game's registry value
# set and the demo pack beside setup.exe, the window opens centred at its
# fixed size with the button over its face on the backdrop; a press installs
# the pack and ends with "Setup complete"; the game then passes the index
# check and holds exactly what the command line's install of the same pack
# gives; a second press, answered Yes to the question whether to install
# the pack again, runs again from an empty record list; Esc ends it.
#
#   bash app_window_install.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/app/common.bash" "$@"
app_start_env

# The game where a real one would be, named without its trailing backslash.
demo_game_in_prefix
cp -r "$WORK/demo/game" "$WORK/reference"

# The window's initialisation from inside (icons, game folder with the
# backslash the lookup adds, button, sizes, records).
if wine "$WIN_BUILD/tests/win32/app/installer_window_test.exe" 'C:\Games\FIFA 2005\' 2>/dev/null | tr -d '\r'; then
    pass "main window initialisation in-process"
else
    fail "main window initialisation in-process"
fi

start_setup "$PACK_DIR"
drive main 60000 || fail "no main window"
outer=$(field outer); client=$(field client); work=$(field work); button=$(field button)
IFS=, read -r ox oy ow oh <<<"$outer"
IFS=, read -r wx wy ww wh <<<"$work"
expect_eq "outer size" "$ow,$oh" "265,195"
expect_eq "button place and size" "$button" "95,89,88,28"
# Centred on the work area, as integer division puts it.
dx=$(( ox - (wx + (ww - ow) / 2) )); dy=$(( oy - (wy + (wh - oh) / 2) ))
if [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]; then pass "centred at $ox,$oy"; else fail "not centred: $outer in $work"; fi
expect_eq "button owner-drawn" "$(field button_ownerdraw)" 1
expect_eq "focus on the button" "$(field focus_is_button)" 1
expect_eq "window without owner" "$(field owner)" 0

# The first paint may take a moment to reach the screen: look again a few
# times before calling it wrong.
shown=0
for _ in 1 2 3 4 5; do
    sleep 1
    screenshot main-window
    convert "$ARTIFACTS/main-window.png" "$WORK/main-window.ppm"
    if python3 "$SRC/tests/wine/app/check_backdrop.py" "$WORK/main-window.ppm" "$ART_DIR/backdrop.bmp" \
            "$ART_DIR/face.bmp" "$client" "$button"; then
        shown=1
        break
    fi
done
if [ "$shown" = 1 ]; then
    pass "backdrop around the button, button over its face"
else
    fail "the screen does not show the backdrop and face where they belong"
fi

# One install from the button: its box, then the game against the CLI's.
# press_and_expect_complete WHAT [yes]: with yes, the pack is installed
# already and the question before the run is answered Yes.
press_and_expect_complete() {
    local what=$1
    drive press
    if [ "${2:-}" = yes ]; then
        if drive box 60000 && [ "$(field yes_no_buttons)" = 1 ]; then
            drive answer yes || fail "$what: no Yes button"
        else
            fail "$what: no question whether to install the pack again"
        fi
    fi
    if drive box 180000; then
        expect_eq "$what: box text" "$(field text)" "Setup complete"
        expect_eq "$what: box caption" "$(field caption)" "ok"
        expect_eq "$what: box icon" "$(field icon)" "information"
        expect_eq "$what: progress window gone under the box" "$(field progress_window)" 0
    else
        fail "$what: no box after the press"
    fi
}

compare_with_cli() {
    local what=$1
    if "$BIGPATCH" fat verify --game "$GAME" >"$WORK/verify.log" 2>&1; then
        pass "$what: fat verify"
    else
        fail "$what: fat verify: $(tail -n 3 "$WORK/verify.log")"
    fi
    if diff -r --exclude=bigpatch-backup "$GAME" "$WORK/reference" >"$WORK/diff.log" 2>&1; then
        pass "$what: game identical to the command line's install"
    else
        fail "$what: game differs from the command line's install: $(head -n 5 "$WORK/diff.log")"
    fi
}

press_and_expect_complete "first press"
screenshot setup-complete-box
drive dismiss
"$BIGPATCH" install --game "$WORK/reference" --pack "$PACK_DIR/files.data" >/dev/null 2>"$WORK/cli.log" ||
    fail "CLI install: $(cat "$WORK/cli.log")"
# The window's run is over once its box is gone.
drive main 10000 >/dev/null || fail "main window gone after the box"
compare_with_cli "first press"

# The second press, once Yes says the pack is to be installed again,
# applies it once more, not the first run's records again as well: the same
# as a second CLI install with --again.
press_and_expect_complete "second press" yes
drive dismiss
"$BIGPATCH" install --game "$WORK/reference" --pack "$PACK_DIR/files.data" --again >/dev/null 2>"$WORK/cli.log" ||
    fail "second CLI install: $(cat "$WORK/cli.log")"
drive main 10000 >/dev/null || true
compare_with_cli "second press"

# Esc closes the window and the program ends.
drive esc
drive gone 20000 || fail "Esc did not close the window"
wait_setup
rc=$SETUP_RC
expect_eq "setup.exe exit status" "$rc" 0

finish
