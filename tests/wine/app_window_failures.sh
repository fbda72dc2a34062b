#!/usr/bin/env bash
# The installer's failures as the window shows them under Wine: each case
# starts setup.exe, presses the button (a click, or Enter on it) and reads
# the one box that follows (text, caption, icon), with the progress window
# gone before it shows; the game is left as it was; Esc or the close box
# then ends the program.
#
#   bash app_window_failures.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/app/common.bash" "$@"
app_start_env

"$BIGPATCH" demo "$WORK/demo" >/dev/null
GAME="$WINEPREFIX/drive_c/Games/FIFA 2005"
mkdir -p "$(dirname "$GAME")"
cp -r "$WORK/demo/game" "$GAME"
cp -r "$WORK/demo/game" "$WORK/pristine"

# Packs, one folder each, the way a pack author ships them.
mkdir -p "$WORK/files" "$WORK/no-pack" "$WORK/no-script" "$WORK/missing-entry" "$WORK/no-folder" "$WORK/no-game"
echo "a readme" >"$WORK/files/readme.txt"
cp "$WORK/demo/pack/files.data" "$WORK/no-game/"
"$BIGPATCH" big create "$WORK/no-script/files.data" "$WORK/files/readme.txt" >/dev/null
make_script "$WORK/files/install.exec" 'missing.txt||0|0'
"$BIGPATCH" big create "$WORK/missing-entry/files.data" "$WORK/files/readme.txt" "$WORK/files/install.exec" >/dev/null
make_script "$WORK/files/install.exec" 'readme.txt|nofolder\|0|0'
"$BIGPATCH" big create "$WORK/no-folder/files.data" "$WORK/files/readme.txt" "$WORK/files/install.exec" >/dev/null

# case|pack folder|registry value (empty: none)|box text|caption|icon|start|end
# start: press (a click), or keys to the focused control (tab enter: the
# focus moves onto the button, which makes it the default push button, and
# Enter then clicks it); end: esc (the Esc key) or close (the close box).
# Texts as the driver prints them: a line feed is \n, a backslash \\; a
# final * stands for any rest.
cases=(
  'no game|no-game||error! fifa not found!!|setup|none|tab enter|close'
  'no files.data|no-pack|C:\Games\FIFA 2005|error #0|setup|none|enter|esc'
  'no install.exec|no-script|C:\Games\FIFA 2005|error #1|setup|none|press|esc'
  'entry missing from the pack|missing-entry|C:\Games\FIFA 2005|error #1\nFile no found in files.data!!!|setup|none|press|esc'
  'loose file into a missing folder|no-folder|C:\Games\FIFA 2005\|A file error occurred with C:\\Games\\FIFA 2005\\nofolder\\readme.txt:\n*|setup|stop|press|close'
)

for entry in "${cases[@]}"; do
    IFS='|' read -r what folder registry text caption icon start end <<<"$entry"
    echo "--- $what"
    if [ -n "$registry" ]; then set_game_folder "$registry"; else set_game_folder; fi
    start_setup "$WORK/$folder"
    drive main 60000 || { fail "$what: no main window"; continue; }
    for step in $start; do drive "$step"; done
    if drive box 60000; then
        got=$(field text)
        # A wanted text ending in * is a prefix (the system's cause follows).
        if [[ "$text" == *'*' ]]; then text=${text%'*'}; got=${got:0:${#text}}; fi
        expect_eq "$what: box text" "$got" "$text"
        expect_eq "$what: caption" "$(field caption)" "$caption"
        expect_eq "$what: icon" "$(field icon)" "$icon"
        expect_eq "$what: progress window gone under the box" "$(field progress_window)" 0
        [ "$folder" = missing-entry ] && screenshot error-box
        drive dismiss
    else
        fail "$what: no box"
    fi
    drive main 10000 >/dev/null || fail "$what: the window did not survive the failure"
    drive "$end"
    drive gone 20000 || fail "$what: $end did not close the window"
    expect_eq "$what: exit status" "$(wait_setup)" 0
    # Nothing of the game changed; a safety copy of what the run meant to
    # change may be left beside it.
    if diff -r --exclude=bigpatch-backup "$GAME" "$WORK/pristine" >"$WORK/diff.log" 2>&1; then
        pass "$what: game unchanged"
    else
        fail "$what: game changed: $(head -n 5 "$WORK/diff.log")"
    fi
done

finish
