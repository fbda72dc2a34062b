#!/usr/bin/env bash
# The pack manager while another bigpatch holds the game: the lock held
# without sharing, as a running bigpatch holds it, with that bigpatch's
# record beside it. A checkbox's action waits on its worker: the status line
# names the holder, the window keeps answering, the list is greyed and the
# Stop waiting button stands where the bar was. Stop waiting gives up with a
# box naming the lock and the holder, the game unchanged; a holder that lets
# go lets the action run, the game then byte for byte as bigpatch disable
# leaves a copy of it.
#
#   bash manager_lock.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/manager/common.bash" "$@"
app_start_env
ID_STOP_WAITING=2014 VK_SPACE=32
LOCKER=$WIN_BUILD/tests/win32/locker/locker.exe
[ -e "$LOCKER" ] || { echo "missing: $LOCKER" >&2; exit 1; }

game_in_prefix installed
checks() { mdrive checks && echo "$DRIVE_OUT" | sed -n 's/^check=//p' | tr '\n' ' '; }
backups="$GAME/bigpatch-backup"

# hold: the locker holds bigpatch-backup\lock without sharing, and a record
# names the command line as its holder.
now=$(date +%s)
since=$(date -d "@$now" +%H:%M)
named="bigpatch (process 4321, since $since: install --pack C:\\packs\\kits.data)"
# As the driver prints it: each backslash doubled.
esc() { printf '%s' "${1//\\/\\\\}"; }
hold() {
    touch "$backups/lock"
    printf 'bigpatch lock holder 1\nprogram: bigpatch\nprocess: 4321\nsince: %s\naction: install --pack C:\\packs\\kits.data\n' \
        "$now" >"$backups/lock-holder"
    rm -f "$WORK/ready" "$WORK/stop"
    wine "$LOCKER" 'C:\Games\FIFA 2005\bigpatch-backup\lock' "$(winepath -w "$WORK/ready")" \
        "$(winepath -w "$WORK/stop")" &
    locker_pid=$!
    for _ in $(seq 1 300); do [ -e "$WORK/ready" ] && return 0; sleep 0.1; done
    fail "the locker never held the lock"
}
# let_go: the holder ends, and takes its record and lock file with it.
let_go() {
    touch "$WORK/stop"
    wait "$locker_pid"
    rm -f "$backups/lock-holder" "$backups/lock"
}

# A long wait: only Stop waiting, or the holder letting go, ends it.
export BIGPATCH_LOCK_WAIT_MS=120000
start_manager
mdrive main 60000 || fail "no main window"
expect_eq "every installed row checked" "$(checks)" "0001|checked 0002|checked 0003|checked "
game_sums "$GAME" >"$WORK/before.txt"

started=$(date +%s%N)
hold
mdrive select 0002
mdrive key $VK_SPACE
if mdrive waiting 30000; then
    expect_eq "the status line names the holder" "$(field status)" \
        "$(esc "Waiting for another install to finish... held by $named. Stop waiting gives up; nothing is changed.")"
    expect_eq "the list is greyed while it waits" "$(field list_enabled)" 0
    expect_eq "Stop waiting can be pressed" "$(field stop_enabled)" 1
    expect_eq "the window answered all the while" "$(field unanswered)" 0
else
    fail "no wait shown: $DRIVE_OUT"
fi
sleep 1
mdrive main 2000
expect_eq "still waiting a second later" "$(field status)" \
    "$(esc "Waiting for another install to finish... held by $named. Stop waiting gives up; nothing is changed.")"
mdrive press $ID_STOP_WAITING
if mdrive box 20000; then
    expect_eq "Stop waiting: a box naming the lock and the holder" "$(field text)" \
        "$(esc 'A file error occurred with C:\Games\FIFA 2005\bigpatch-backup\lock:')\nanother install or restore is working on this game, held by $(esc "$named"); the wait for it was cancelled"
    mdrive answer ok
else
    fail "Stop waiting: no box"
fi
mdrive idle 30000 || fail "Stop waiting: still busy"
same_sums "Stop waiting"
expect_eq "Stop waiting: every row as it was" "$(checks)" "0001|checked 0002|checked 0003|checked "
[ "$(cat "$backups/lock-holder" 2>/dev/null | sed -n 's/^process: //p')" = 4321 ] &&
    pass "the waiter left the holder's record alone" || fail "the record changed"
echo "figure: the wait shown and given up in $(( ($(date +%s%N) - started) / 1000000 )) ms"

# The same wait, and then the holder lets go: the disable runs.
copy_game
rm -f "$WORK/copy/bigpatch-backup/lock" "$WORK/copy/bigpatch-backup/lock-holder"
mdrive select 0002
mdrive key $VK_SPACE
mdrive waiting 30000 || fail "the second wait not shown"
let_go
mdrive idle 60000 || fail "after the holder let go: still busy"
same_as_copy "disable 0002 once the holder let go" disable 2
expect_eq "the disable ran: the boxes" "$(checks)" "0001|checked 0002|unchecked 0003|checked "
[ ! -e "$backups/lock" ] && [ ! -e "$backups/lock-holder" ] && pass "the manager's lock and record went with it" ||
    fail "left in the backup folder: $(ls "$backups")"

# F5 while the game is held: the list is read as every reader of the
# history reads it, after the lock; the window waits on its worker, then
# shows the rows once the holder lets go.
hold
mdrive key $VK_F5
if mdrive waiting 30000; then
    expect_eq "F5 while held: the status line names the holder" "$(field status)" \
        "$(esc "Waiting for another install to finish... held by $named. Stop waiting gives up; nothing is changed.")"
    expect_eq "F5 while held: the window answered all the while" "$(field unanswered)" 0
else
    fail "F5 while held: no wait shown"
fi
let_go
mdrive idle 60000 || fail "F5: still busy once the holder let go"
expect_eq "F5: the rows read once the holder let go" "$(checks)" "0001|checked 0002|unchecked 0003|checked "

mdrive close
mdrive gone 20000 || fail "the window does not close"
wait_manager
[ "$MANAGER_RC" = 0 ] && pass "the manager ends with status 0" || fail "the manager's exit status"
finish
