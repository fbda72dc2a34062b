#!/usr/bin/env bash
# The pack manager's window answers throughout an install and a remove of
# the full-size demo pack: a driver sends it WM_NULL with a 100 ms time-out,
# one after another, from the press to the end, and none goes unanswered
# (but while Wine's message server leaves the driver's own window
# unanswered too, a stall no window could answer in: counted apart);
# the bar moves during the install. The close box during the remove does
# not cut it: the window closes once it has ended, the game as it was.
#
#   bash manager_answers.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/manager/common.bash" "$@"
app_start_env

demo_game_in_prefix --scale 1
game_sums "$GAME" >"$WORK/before.txt"

start_manager
mdrive main 60000 || fail "no main window"

# ping_report NAME: the ping driver's output $WORK/NAME.out kept and shown;
# ping_field NAME KEY: one of its fields.
ping_report() {
    tr -d '\r' <"$WORK/$1.out" >"$ARTIFACTS/$1.txt"
    sed 's/^/    [ping] /' "$ARTIFACTS/$1.txt" >&2
}
ping_field() { sed -n "s/^$2=//p" "$ARTIFACTS/$1.txt"; }

# The install, from the press of Install pack... to the run's box.
mdrive press $ID_INSTALL
mdrive open "$(winepath -w "$PACK_DIR")\\files.data" 20000 || fail "no file dialog"
wine "$MDRIVER" ping 300000 >"$WORK/ping-install.out" 2>/dev/null
ping_report ping-install
# Until the bar is taken down: the run's result box that follows is the
# system's, made on the window's thread before it answers again.
expect_eq "install: pings unanswered within 100 ms" "$(ping_field ping-install run_misses)" 0
echo "install: $(ping_field ping-install misses) pings unanswered up to the box" >&2
expect_eq "install: ended in a box" "$(ping_field ping-install box)" 1
[ "$(ping_field ping-install bar | wc -w)" -gt 2 ] && pass "install: the bar moved" ||
    fail "install: the bar did not move"
echo "install: longest time without an answer: $(ping_field ping-install longest_ms) ms," \
    "$(ping_field ping-install stalls) pings in stalls of the message server" >&2
mdrive box 10000 && expect_eq "install: box" "$(field text)" "Setup complete"
mdrive answer ok
mdrive idle 60000
if "$BIGPATCH" fat verify --game "$GAME" >"$WORK/verify.log" 2>&1; then
    pass "fat verify after the install"
else
    fail "fat verify: $(tail -n 3 "$WORK/verify.log")"
fi

# The remove, with the close box pressed while it runs.
mdrive select 0001
mdrive press $ID_REMOVE
mdrive box 10000 || fail "remove: no question"
mdrive answer yes
wine "$MDRIVER" ping 300000 >"$WORK/ping-remove.out" 2>/dev/null &
pinger=$!
sleep 0.2
mdrive close
wait "$pinger"
ping_report ping-remove
expect_eq "remove: pings unanswered within 100 ms" "$(ping_field ping-remove misses)" 0
expect_eq "remove: the window was busy" "$(ping_field ping-remove saw_busy)" 1
echo "remove: longest time without an answer: $(ping_field ping-remove longest_ms) ms," \
    "$(ping_field ping-remove stalls) pings in stalls of the message server" >&2
mdrive gone 300000 || fail "the window did not close once the remove had ended"
wait_manager
expect_eq "bigpatch-manager.exe exit status" "$MANAGER_RC" 0
same_sums "remove of the only install"
[ ! -e "$GAME/bigpatch-backup" ] && pass "no backup folder is left" || fail "bigpatch-backup is left: $(ls "$GAME/bigpatch-backup")"

finish
