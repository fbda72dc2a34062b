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

# Packs, one folder each, the way a pack author ships them; and a program
# without its pack, started from another folder or, as Windows does with a
# program opened inside a compressed folder, copied alone to the temporary
# folder.
mkdir -p "$WORK/files" "$WORK/no-pack" "$WORK/no-script" "$WORK/missing-entry" "$WORK/no-folder" "$WORK/no-game" \
    "$WORK/lonely" "$WORK/elsewhere"
TEMP_FOLDER=$(winepath -u "$(wine cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')")
mkdir -p "$TEMP_FOLDER/Temp1_pack.zip"
folder_of() { case "$1" in temp) echo "$TEMP_FOLDER/Temp1_pack.zip" ;; *) echo "$WORK/$1" ;; esac; }
echo "a readme" >"$WORK/files/readme.txt"
cp "$WORK/demo/pack/files.data" "$WORK/no-game/"
"$BIGPATCH" big create "$WORK/no-script/files.data" "$WORK/files/readme.txt" >/dev/null
make_script "$WORK/files/install.exec" 'missing.txt||0|0'
"$BIGPATCH" big create "$WORK/missing-entry/files.data" "$WORK/files/readme.txt" "$WORK/files/install.exec" >/dev/null
make_script "$WORK/files/install.exec" 'readme.txt|nofolder\|0|0'
"$BIGPATCH" big create "$WORK/no-folder/files.data" "$WORK/files/readme.txt" "$WORK/files/install.exec" >/dev/null

# case|program folder[>current folder, when another]|registry value (empty:
# none)|box text|caption|icon|start|end
# start: press (a click), or keys to the focused control (tab enter: the
# focus moves onto the button, which makes it the default push button, and
# Enter then clicks it); end: esc (the Esc key) or close (the close box).
# Texts as the driver prints them: a line feed is \n, a backslash \\; a
# final * stands for any rest. Every box but the file error's ends in an
# empty line and its cause.
cases=(
  'no game|no-game||error! fifa not found!!\n\nHKEY_LOCAL_MACHINE\\SOFTWARE\\EA SPORTS\\FIFA 2005 has no value "Install Dir" that a 32-bit program can read*|setup|none|tab enter|close'
  "no files.data|no-pack|C:\\Games\\FIFA 2005|error #0\\n\\nfiles.data: not found in $(driver_folder "$WORK/no-pack") (the current folder)|setup|none|enter|esc"
  "no files.data, started elsewhere|lonely>elsewhere|C:\\Games\\FIFA 2005|error #0\\n\\nfiles.data: not found in $(driver_folder "$WORK/elsewhere") (the current folder) nor in $(driver_folder "$WORK/lonely") (beside setup.exe)|setup|none|press|esc"
  'opened inside a compressed folder|temp|C:\Games\FIFA 2005|error #0\n\nfiles.data is not beside setup.exe: extract the whole folder first|setup|none|press|esc'
  'no install.exec|no-script|C:\Games\FIFA 2005|error #1\n\nfiles.data has no entry "install.exec"|setup|none|press|esc'
  'entry missing from the pack|missing-entry|C:\Games\FIFA 2005|error #1\nFile no found in files.data!!!\n\nfiles.data has no entry "missing.txt" to copy into the game folder as "missing.txt"|setup|none|press|esc'
  'loose file into a missing folder|no-folder|C:\Games\FIFA 2005\|A file error occurred with C:\\Games\\FIFA 2005\\nofolder\\readme.txt:\n*|setup|stop|press|close'
)

for entry in "${cases[@]}"; do
    IFS='|' read -r what folder registry text caption icon start end <<<"$entry"
    echo "--- $what"
    if [ -n "$registry" ]; then set_game_folder "$registry"; else set_game_folder; fi
    if [[ "$folder" == *'>'* ]]; then
        start_setup_elsewhere "$(folder_of "${folder%>*}")" "$(folder_of "${folder#*>}")"
    else
        start_setup "$(folder_of "$folder")"
    fi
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
    wait_setup
    expect_eq "$what: exit status" "$SETUP_RC" 0
    # Nothing of the game changed; a safety copy of what the run meant to
    # change may be left beside it.
    if diff -r --exclude=bigpatch-backup "$GAME" "$WORK/pristine" >"$WORK/diff.log" 2>&1; then
        pass "$what: game unchanged"
    else
        fail "$what: game changed: $(head -n 5 "$WORK/diff.log")"
    fi
done

# A pack beside the program is installed whatever the current folder.
echo "--- pack beside the program, started elsewhere"
set_game_folder 'C:\Games\FIFA 2005'
mkdir -p "$WORK/shipped"
cp "$WORK/demo/pack/files.data" "$WORK/shipped/"
start_setup_elsewhere "$WORK/shipped" "$WORK/elsewhere"
drive main 60000 || fail "beside: no main window"
drive press
if drive box 180000; then
    expect_eq "beside: box text" "$(field text)" "Setup complete"
    expect_eq "beside: caption" "$(field caption)" "ok"
    drive dismiss
else
    fail "beside: no box"
fi
drive main 10000 >/dev/null || true
drive esc
drive gone 20000 || fail "beside: Esc did not close the window"
wait_setup
expect_eq "beside: exit status" "$SETUP_RC" 0
diff -r --exclude=bigpatch-backup -q "$GAME" "$WORK/pristine" >/dev/null && fail "beside: the game is unchanged" ||
    pass "beside: the pack was installed"
"$BIGPATCH" fat verify --game "$GAME" >/dev/null && pass "beside: the index matches" || fail "beside: fat verify"

finish
