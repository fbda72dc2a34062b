#!/usr/bin/env bash
# setup.exe /S and /LOG=FILE under Wine: with /S the demo pack installs with
# no window of the program ever made visible, the exit status says how it
# went, and the log names the game, the pack, each record, every box and
# the result; the switches in other spellings; failures (no game, an
# unknown switch, a log that cannot be made) end with status 1 and leave
# the game as it was; /LOG without /S logs the window's run, and an unknown
# switch without /S still gives the window.
#
#   bash app_silent_install.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/app/common.bash" "$@"
app_start_env

demo_game_in_prefix

silent_run /S /LOG=silent.log
expect_eq "/S: exit status" "$rc" 0
if "$BIGPATCH" fat verify --game "$GAME" >"$WORK/verify.log" 2>&1; then
    pass "/S: the game passes fat verify"
else
    fail "/S: fat verify: $(tail -n 3 "$WORK/verify.log")"
fi
has_line silent.log 'game: C:\Games\FIFA 2005\'
# The pack by its full name, as Wine names the folder outside the prefix.
pack_line=$(log_lines silent.log | sed -n 2p)
case "$pack_line" in
'pack: Z:'*'\pack\files.data') pass "silent.log names the pack: $pack_line" ;;
*) fail "silent.log's second line is not the pack: [$pack_line]" ;;
esac
has_line silent.log "box: Setup complete"
# No box is seen under /S, and the log says so; the install it recorded and
# the pack by its SHA-256, as sha256sum prints it.
has_line silent.log 'box (silent): caption "ok", icon information'
expect_eq "/S: no box logged as shown" "$(log_lines silent.log | grep -c '^box shown:' || true)" 0
has_line silent.log "installed as: 0001"
has_line silent.log "pack sha256: $(sha256sum "$PACK_DIR/files.data" | cut -d' ' -f1)"
has_line silent.log "result: complete"
has_line silent.log "exit status: 0"
done_lines=$(log_lines silent.log | grep -c '^record [0-9]*/[0-9]* done: ' || true)
records_line=$(log_lines silent.log | sed -n 's/^records: //p')
expect_eq "/S: one line per record done" "$done_lines" "$records_line"
[ "${records_line:-0}" -gt 0 ] || fail "/S: no record in the log"
expect_eq "/S: the log's last line" "$(log_lines silent.log | tail -n 1)" "exit status: 0"

# Other spellings of the switches (-again: the pack is installed already);
# a log named with a letter beyond ASCII, written in UTF-8 under that name.
silent_run -s -again "-log=журнал.log"
expect_eq "-s -log=: exit status" "$rc" 0
if [ -f "$PACK_DIR/журнал.log" ]; then
    has_line журнал.log "result: complete"
else
    fail "no log named журнал.log: $(ls "$PACK_DIR")"
fi

# An unknown switch with /S: nothing installed, status 1, and the log says why.
snapshot() { (cd "$GAME" && find . -type f -not -path './bigpatch-backup/*' -exec md5sum {} + | sort); }
before=$(snapshot)
silent_run /S /Q "/LOG=unknown.log"
expect_eq "/S /Q: exit status" "$rc" 1
has_line unknown.log "unknown switch: /Q"
has_line unknown.log "result: failed (unknown switch)"
has_line unknown.log "exit status: 1"
expect_eq "/S /Q: the game unchanged" "$(snapshot)" "$before"

# A log that cannot be made: status 1 before anything is touched.
silent_run /S '/LOG=no such folder\x.log'
expect_eq "/S with an unwritable log: exit status" "$rc" 1
expect_eq "/S with an unwritable log: the game unchanged" "$(snapshot)" "$before"

# No game: the box's text in the log, status 1.
set_game_folder
silent_run /S /LOG=nogame.log
expect_eq "/S without a game: exit status" "$rc" 1
has_line nogame.log "game: (not found)"
has_line nogame.log "box: error! fifa not found!!"
has_line nogame.log "result: failed"
has_line nogame.log "exit status: 1"
# A registry value left behind by a game moved away: the same box, with its cause.
set_game_folder 'C:\Games\FIFA 2004'
silent_run /S /LOG=moved.log
expect_eq "/S with the game moved: exit status" "$rc" 1
has_line moved.log "box: error! fifa not found!!"
log_lines moved.log | grep -qF 'the folder the registry names does not exist: the game was moved or uninstalled (C:\Games\FIFA 2004\)' &&
    pass "/S with the game moved: the cause" || fail "/S with the game moved: $(log_lines moved.log)"
set_game_folder 'C:\Games\FIFA 2005'

# A write that fails while the install stages its files (a file larger
# than the process may write, 8 MiB, as a full disk would refuse it): the records
# staged before the failing one are logged as done, that one and the later
# ones are not, the file error is logged, and the game is as it was.
STAGING_DIR="$WORK/staging-pack"
mkdir -p "$STAGING_DIR/files"
printf 'first' >"$STAGING_DIR/files/first.txt"
printf 'second' >"$STAGING_DIR/files/second.txt"
head -c 12000000 /dev/zero | tr '\0' 'b' >"$STAGING_DIR/files/large.bin"
printf 'last' >"$STAGING_DIR/files/last.txt"
make_script "$STAGING_DIR/files/install.exec" 'first.txt||0|0' 'second.txt||0|0' 'large.bin||0|0' 'last.txt||0|0'
(cd "$STAGING_DIR/files" && "$BIGPATCH" big create ../files.data install.exec first.txt second.txt large.bin last.txt >/dev/null) ||
    fail "the staging pack is not made"
before=$(snapshot)
# The limit and the ignored signal are inherited by setup.exe alone: the
# watcher and the prefix's own processes are running already.
shown_pack_dir=$PACK_DIR
PACK_DIR=$STAGING_DIR
trap '' XFSZ
ulimit -S -f 8192
silent_run /S /LOG=staging.log
ulimit -S -f unlimited
trap - XFSZ
expect_eq "/S failing while staging: exit status" "$rc" 1
has_line staging.log "records: 4"
has_line staging.log "record 1/4 done: copy first.txt to the game folder"
has_line staging.log "record 2/4 done: copy second.txt to the game folder"
expect_eq "/S failing while staging: the records logged as done" \
    "$(log_lines staging.log | grep -c ' done: ' || true)" 2
has_line staging.log "box (silent): file error, icon stop"
has_line staging.log "result: failed"
if log_lines staging.log | grep -q '^box: .*large.bin'; then
    pass "staging.log names the file that could not be written"
else
    fail "staging.log does not name large.bin: $(log_lines staging.log)"
fi
expect_eq "/S failing while staging: the game unchanged" "$(snapshot)" "$before"
PACK_DIR=$shown_pack_dir

# /LOG without /S, with a switch it does not know: the window of every day,
# and the log of its run.
start_setup "$PACK_DIR" /Q /LOG=window.log
drive main 60000 || fail "no main window with /Q /LOG"
drive press
# The pack is installed already: the window asks, Yes installs it again.
drive box 60000 && [ "$(field yes_no_buttons)" = 1 ] && drive answer yes ||
    fail "window run: no question whether to install the pack again"
if drive box 180000; then
    expect_eq "window run: box text" "$(field text)" "Setup complete"
    drive dismiss
else
    fail "window run: no box after the press"
fi
drive main 10000 >/dev/null || fail "main window gone after the box"
drive esc
drive gone 20000 || fail "Esc did not close the window"
wait_setup
rc=$SETUP_RC
expect_eq "window run: exit status" "$rc" 0
has_line window.log "unknown switch: /Q"
has_line window.log 'game: C:\Games\FIFA 2005\'
has_line window.log "box: Setup complete"
has_line window.log 'box shown: caption "ok", icon information'
log_lines window.log | grep -q '^installed as: 000[0-9]$' && pass "window.log names the install" ||
    fail "window.log names no install: $(log_lines window.log)"
has_line window.log "result: complete"

finish
