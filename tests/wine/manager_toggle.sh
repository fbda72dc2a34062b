#!/usr/bin/env bash
# The pack manager's checkboxes and Move to top under Wine: Space on an
# installed row disables it, Space on a disabled row enables it, Move to top
# moves the selected install up; each leaves the game byte for byte as
# bigpatch disable, enable and top leave a copy of it, with the same words in
# the status line. A move the engine refuses is a box naming the cause, and
# changes nothing.
#
#   bash manager_toggle.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/manager/common.bash" "$@"
app_start_env
ID_TOP=2013 VK_SPACE=32

game_in_prefix installed
checks() { mdrive checks && echo "$DRIVE_OUT" | sed -n 's/^check=//p' | tr '\n' ' '; }
status() { mdrive main 2000 && echo "$DRIVE_OUT" | sed -n 's/^status=//p'; }

start_manager
mdrive main 60000 || fail "no main window"
expect_eq "every installed row checked" "$(checks)" "0001|checked 0002|checked 0003|checked "

# Space on Kit B: disabled, as bigpatch disable 2.
copy_game
mdrive select 0002
mdrive key $VK_SPACE
mdrive idle 60000 || fail "disable: still busy"
same_as_copy "disable 0002" disable 2
expect_eq "disable: the status line" "$(status)" \
    "Disabled install 0002 (Kit B 2.0): made again without it: install 0003 (Faces 3); its pack is kept."
expect_eq "disable: the boxes" "$(checks)" "0001|checked 0002|unchecked 0003|checked "
mdrive rows
expect_eq "disable: the state cell" "$(echo "$DRIVE_OUT" | sed -n 's/^row=0002|//p' | cut -d'|' -f6)" disabled

# Space again: enabled, on top, as bigpatch enable 2; the run's box first.
copy_game
mdrive select 0002
mdrive key $VK_SPACE
mdrive box 60000 && expect_eq "enable: the run's box" "$(field text)" "Setup complete" || fail "enable: no box"
mdrive answer ok
mdrive idle 60000 || fail "enable: still busy"
same_as_copy "enable 0002" enable 2
expect_eq "enable: the status line" "$(status)" "Enabled install 0002 (Kit B 2.0): installed again on top, as 0004."
expect_eq "enable: the boxes" "$(checks)" "0001|checked 0003|checked 0004|checked "

# Move to top with Faces selected: as bigpatch top 3.
copy_game
mdrive select 0003
mdrive press $ID_TOP
mdrive box 60000 && expect_eq "top: the run's box" "$(field text)" "Setup complete" || fail "top: no box"
mdrive answer ok
mdrive idle 60000 || fail "top: still busy"
same_as_copy "top 0003" top 3
grep -q "^Moved install 0003 (Faces 3) to the top: taken out (made again without it: install 0004 (Kit B 2.0)), then installed again as 0005.$" <<<"$(status)" ||
    fail "top: the status line: $(status)"
expect_eq "top: the boxes" "$(checks)" "0001|checked 0004|checked 0005|checked "

# Kit A cannot move: Kit B replaces an entry only Kit A adds. A box says so,
# nothing changes.
game_sums "$GAME" >"$WORK/before.txt"
mdrive select 0001
mdrive press $ID_TOP
if mdrive box 60000; then
    grep -q "Nothing of install 0001 (Kit A 1.0) was moved; the game is as it was." <<<"$(field text)" &&
        grep -q "install 0004 (Kit B 2.0) cannot be made again without install 0001 (Kit A 1.0)" <<<"$(field text)" &&
        pass "top refused: a box naming the later install" || fail "top refused: $(field text)"
    mdrive answer ok
else
    fail "top refused: no box"
fi
mdrive idle 30000
same_sums "top refused"
expect_eq "top refused: the boxes" "$(checks)" "0001|checked 0004|checked 0005|checked "

# The mouse: a click on Faces's checkbox (on top now, as 0005) disables it,
# a second click enables it again, each as the command line does it.
# click_checkbox NO: a real click of the pointer, where the list says the
# row's checkbox is (the virtual desktop covers the screen at 0,0).
click_checkbox() {
    mdrive checkbox "$1" || { fail "row $1: no checkbox: $DRIVE_OUT"; return 1; }
    xdotool mousemove "$(field x)" "$(field y)" click 1
}
# A click on the row beside its checkbox (its number) only selects it.
mdrive checkbox 0005 && xdotool mousemove $(($(field x) + 24)) "$(field y)" click 1
sleep 0.5
mdrive idle 5000 || fail "a click beside the checkbox started an action"
expect_eq "a click beside the checkbox: the boxes" "$(checks)" "0001|checked 0004|checked 0005|checked "
copy_game
if click_checkbox 0005; then
    mdrive idle 60000 || fail "click: still busy"
    same_as_copy "a click on 0005's checkbox" disable 5
    expect_eq "click: the boxes" "$(checks)" "0001|checked 0004|checked 0005|unchecked "
fi
copy_game
if click_checkbox 0005; then
    mdrive box 60000 && expect_eq "second click: the run's box" "$(field text)" "Setup complete" ||
        fail "second click: no box"
    mdrive answer ok
    mdrive idle 60000 || fail "second click: still busy"
    same_as_copy "a second click on 0005's checkbox" enable 5
    expect_eq "second click: the boxes" "$(checks)" "0001|checked 0004|checked 0006|checked "
fi

mdrive close
mdrive gone 20000 || fail "the window does not close"
wait_manager
[ "$MANAGER_RC" = 0 ] && pass "the manager ends with status 0" || fail "the manager's exit status"
finish
