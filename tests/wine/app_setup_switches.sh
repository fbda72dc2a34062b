#!/usr/bin/env bash
# setup.exe's switches under Wine. /?: in the window's run a box lists the
# switches and nothing is installed; under /S nothing shows at all (a silent
# run never waits for an answer), the log holds the switches, status 0
# either way, and the game is as it was. A pack installed already: /S
# refuses it (status 1, nothing changed, the log names the install it is)
# unless /AGAIN; the window asks Yes/No, No changes nothing, Yes installs it
# again.
#
#   bash app_setup_switches.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/app/common.bash" "$@"
app_start_env

demo_game_in_prefix
snapshot() { (cd "$GAME" && find . -type f -exec md5sum {} + | sort); }
before=$(snapshot)

start_setup "$PACK_DIR" /? /LOG=help.log
if drive lonebox 60000; then
    expect_eq "/?: the box's caption" "$(field caption)" "setup.exe"
    expect_eq "/?: the box's icon" "$(field icon)" "information"
    for switch in /S /LOG=FILE /AGAIN '/?'; do
        grep -qF -- "$switch\\t" <<<"$(field text)" && pass "/?: the box lists $switch" ||
            fail "/?: the box does not list $switch: $(field text)"
    done
else
    fail "/?: no box"
fi
wait_setup
rc=$SETUP_RC
expect_eq "/?: exit status" "$rc" 0
has_line help.log "result: nothing installed (/? shows the switches)"
expect_eq "/?: the game unchanged" "$(snapshot)" "$before"

silent_run /S -? /LOG=silent-help.log
expect_eq "/S /?: exit status" "$rc" 0
has_line silent-help.log "switches: setup.exe [/S] [/LOG=FILE] [/AGAIN] [/?]"
has_line silent-help.log "exit status: 0"
expect_eq "/S /?: the game unchanged" "$(snapshot)" "$before"

# The same pack twice.
silent_run /S /LOG=first.log
expect_eq "/S: exit status" "$rc" 0
has_line first.log "installed as: 0001"
before=$(snapshot)
silent_run /S /LOG=refused.log
expect_eq "/S of a pack installed already: exit status" "$rc" 1
log_lines refused.log | grep -qE '^installed already: install 0001 \(.*files\.data\) is this pack, byte for byte$' &&
    pass "refused.log names the install" || fail "refused.log: $(log_lines refused.log)"
has_line refused.log "pack sha256: $(sha256sum "$PACK_DIR/files.data" | cut -d' ' -f1)"
has_line refused.log "result: not installed (installed already)"
has_line refused.log "exit status: 1"
expect_eq "/S of a pack installed already: no box" "$(log_lines refused.log | grep -c '^box' || true)" 0
expect_eq "/S of a pack installed already: the game unchanged" "$(snapshot)" "$before"
silent_run /S /AGAIN /LOG=again.log
expect_eq "/S /AGAIN: exit status" "$rc" 0
has_line again.log "installed as: 0002"
has_line again.log "result: complete"

# The window asks; No is nothing done, Yes the install once more.
before=$(snapshot)
start_setup "$PACK_DIR" /LOG=window.log
drive main 60000 || fail "no main window"
for answer in no yes; do
    drive press
    if drive box 60000; then
        expect_eq "window, $answer: a Yes/No box" "$(field yes_no_buttons)" 1
        expect_eq "window, $answer: its icon" "$(field icon)" "question"
        grep -q 'installed already: install 0002 (.*) is this pack, byte for byte.*Install it again?' <<<"$(field text)" &&
            pass "window, $answer: the question names the install" || fail "window, $answer: $(field text)"
        drive answer $answer || fail "window: no $answer button"
    else
        fail "window, $answer: no question"
    fi
    if [ $answer = no ]; then
        drive main 5000 >/dev/null || fail "no main window after No"
        expect_eq "window, No: the game unchanged" "$(snapshot)" "$before"
    fi
done
if drive box 180000; then
    expect_eq "window, Yes: the box" "$(field text)" "Setup complete"
    drive dismiss
else
    fail "window, Yes: no box after the install"
fi
drive esc
drive gone 20000 || fail "Esc did not close the window"
wait_setup
expect_eq "window: exit status" "$SETUP_RC" 0
has_line window.log "asked: install it again? no"
has_line window.log "asked: install it again? yes"
has_line window.log "installed as: 0003"
expect_eq "window: installed once" "$(log_lines window.log | grep -c '^installed as:' || true)" 1

finish
