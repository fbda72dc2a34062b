#!/usr/bin/env bash
# setup.exe /? under Wine: in the window's run a box lists the switches and
# nothing is installed; under /S nothing shows at all (a silent run never
# waits for an answer), the log holds the switches, status 0 either way,
# and the game is as it was.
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
    for switch in '/S' '/LOG=FILE' '/?'; do
        grep -qF -- "$switch\\t" <<<"$(field text)" && pass "/?: the box lists $switch" ||
            fail "/?: the box does not list $switch: $(field text)"
    done
else
    fail "/?: no box"
fi
rc=$(wait_setup)
expect_eq "/?: exit status" "$rc" 0
has_line help.log "result: nothing installed (/? shows the switches)"
expect_eq "/?: the game unchanged" "$(snapshot)" "$before"

silent_run /S -? /LOG=silent-help.log
expect_eq "/S /?: exit status" "$rc" 0
has_line silent-help.log "switches: setup.exe [/S] [/LOG=FILE] [/?]"
has_line silent-help.log "exit status: 0"
expect_eq "/S /?: the game unchanged" "$(snapshot)" "$before"

finish
