#!/usr/bin/env bash
# The main window answers throughout a full-size install under Wine: a
# driver sends it WM_NULL with a 100 ms time-out, one after another, from
# the press to the final box, and none goes unanswered; the bar moves on
# past the records while the index is rebuilt. Esc and the close box during
# the run do not end it: the run still ends with "Setup complete", and the
# window closes by its close box once the run is over.
#
#   bash app_window_answers.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/app/common.bash" "$@"
app_start_env

demo_game_in_prefix --scale 1

start_setup "$PACK_DIR"
drive main 60000 || fail "no main window"

# From just before the press until the box is up.
wine "$DRIVER" ping 300000 >"$WORK/ping.out" 2>/dev/null &
pinger=$!
sleep 1
drive press
wait "$pinger" || fail "the ping driver failed"
tr -d '\r' <"$WORK/ping.out" >"$ARTIFACTS/ping.txt"
sed 's/^/    [ping] /' "$ARTIFACTS/ping.txt" >&2
ping_field() { sed -n "s/^$1=//p" "$ARTIFACTS/ping.txt"; }
expect_eq "the run ended in a box" "$(ping_field box)" 1
expect_eq "pings unanswered within 100 ms" "$(ping_field misses)" 0
[ "$(ping_field pings)" -gt 10 ] || fail "too few pings to tell: $(ping_field pings)"
echo "longest time without an answer: $(ping_field longest_ms) ms" >&2

# The bar as the pings saw it: range N+4; half the index read is N+2, which
# stands while the second half is read.
bar=$(ping_field bar)
range=$(echo "$bar" | tr ' ' '\n' | sed -n 's/.*\/\([0-9]*\)$/\1/p' | tail -n 1)
if [ -n "$range" ] && echo "$bar" | grep -q ":$((range - 2))/$range"; then
    pass "the bar stood at $((range - 2)) of $range during the index rebuild"
else
    fail "the bar was never seen at N+2 during the rebuild: $bar"
fi

if drive box 10000; then
    expect_eq "first run: box text" "$(field text)" "Setup complete"
    drive dismiss
else
    fail "first run: no box"
fi

# Esc and the close box while the second run goes on change nothing. (The
# pack is installed already: Yes to installing it again.)
drive press
drive box 60000 && [ "$(field yes_no_buttons)" = 1 ] && drive answer yes ||
    fail "second run: no question whether to install the pack again"
drive progress 60000 || fail "second run: no progress window"
drive esc
drive close
if drive box 300000; then
    expect_eq "second run, after Esc and the close box: box text" "$(field text)" "Setup complete"
    drive dismiss
else
    fail "second run: no box"
fi
drive main 10000 >/dev/null || fail "the main window went away with the run"
if "$BIGPATCH" fat verify --game "$GAME" >"$WORK/verify.log" 2>&1; then
    pass "fat verify after both runs"
else
    fail "fat verify: $(tail -n 3 "$WORK/verify.log")"
fi

# Between runs the close box ends the program again.
drive close
drive gone 20000 || fail "the close box did not close the window after the run"
wait_setup
rc=$SETUP_RC
expect_eq "setup.exe exit status" "$rc" 0

finish
