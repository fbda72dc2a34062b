#!/usr/bin/env bash
# setup.exe under Wine with LANG=en_US.UTF-8 (ANSI code page 1252) and the
# game in a folder that code page cannot spell, C:\Игры\FIFA 2005\ and
# C:\日本語\FIFA 2005\: the registry value is read whole, a press installs
# the pack there exactly as the command line's install of the same pack, and
# a box that names a file in that folder shows the name as it is spelled
# (its text read back as the system holds it, in UTF-16).
#
#   bash app_host_paths.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/app/common.bash" "$@"
source "$SRC/tests/locales.bash"
need_locale en_US.UTF-8 "$WORK" || { echo "FAIL: no locale en_US.UTF-8" >&2; exit 1; }
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
app_start_env

"$BIGPATCH" demo "$WORK/demo" >/dev/null
PACK_DIR="$WORK/pack"
mkdir -p "$PACK_DIR"
cp "$WORK/demo/pack/files.data" "$PACK_DIR/"

# UTF-16 code units in hex, as the driver prints a box's text.
utf16_hex() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16BE | od -An -v -tx1 | tr -d ' \n'; }

# One run of the window: a press, its box, Esc. Leaves the box's fields.
# With "again": the pack is installed already, and Yes to the question.
run_setup() {
    local what=$1
    start_setup "$PACK_DIR"
    drive main 60000 >/dev/null || { fail "$what: no main window"; return 1; }
    drive press >/dev/null
    if [ "${2:-}" = again ]; then
        drive box 60000 >/dev/null && [ "$(field yes_no_buttons)" = 1 ] && drive answer yes >/dev/null ||
            fail "$what: no question whether to install the pack again"
    fi
    drive box 180000 || { fail "$what: no box after the press"; return 1; }
    BOX_TEXT=$(field text)
    BOX_TEXT16=$(field text_utf16)
    drive dismiss >/dev/null
    drive esc >/dev/null
    drive gone 20000 >/dev/null || fail "$what: Esc did not close the window"
    wait_setup >/dev/null
}

n=0
for folder in 'Игры\FIFA 2005' '日本語\FIFA 2005'; do
    n=$((n + 1))
    game="$WINEPREFIX/drive_c/${folder//\\//}"
    mkdir -p "$(dirname "$game")"
    cp -r "$WORK/demo/game" "$game"
    cp -r "$WORK/demo/game" "$WORK/reference$n"
    set_game_folder "C:\\$folder\\"

    if run_setup "C:\\$folder"; then
        expect_eq "C:\\$folder: box" "$BOX_TEXT" "Setup complete"
    fi
    "$BIGPATCH" install --game "$WORK/reference$n" --pack "$PACK_DIR/files.data" >/dev/null 2>"$WORK/cli.log" ||
        fail "CLI install: $(cat "$WORK/cli.log")"
    if diff -r --exclude=bigpatch-backup "$game" "$WORK/reference$n" >"$WORK/diff.log" 2>&1; then
        pass "C:\\$folder: game identical to the command line's install"
    else
        fail "C:\\$folder: game differs from the command line's install: $(head -n 5 "$WORK/diff.log")"
    fi
    "$BIGPATCH" fat verify --game "$game" >"$WORK/verify.log" 2>&1 && pass "C:\\$folder: fat verify" ||
        fail "C:\\$folder: fat verify: $(tail -n 3 "$WORK/verify.log")"

    # A folder where the pack's loose file goes: the file error's box names
    # it under the game folder as the registry spells that.
    rm -f "$game/readme_demo_pack.txt"
    mkdir "$game/readme_demo_pack.txt"
    if run_setup "C:\\$folder, a folder in the way" again; then
        wanted=$(utf16_hex "A file error occurred with C:\\$folder\\readme_demo_pack.txt:")000a
        case $BOX_TEXT16 in
        "$wanted"*) pass "C:\\$folder: the box names C:\\$folder\\readme_demo_pack.txt as spelled" ;;
        *) fail "C:\\$folder: the box reads [$BOX_TEXT] ($BOX_TEXT16), wanted it to start with $wanted" ;;
        esac
    fi
    rmdir "$game/readme_demo_pack.txt"
done

finish
