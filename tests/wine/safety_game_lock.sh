#!/bin/bash
# bigpatch.exe under Wine, one install at a time per game folder. While
# another process holds bigpatch-backup\lock open without sharing, an
# install waits, says so, and fails naming the lock, every file as before;
# a holder that is killed blocks nothing. Two installs started at once both
# land whole: the index matches, history lists both, restore --all gives the
# game back as it was, its folder too.
# Usage: bash tests/wine/safety_game_lock.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
set -u

WIN_BUILD=$(realpath "${1:?usage: safety_game_lock.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR}")
NATIVE=$(realpath "${2:?native bigpatch missing}")
SOURCE_DIR=$(realpath "${3:?source folder missing}")
EXE=$WIN_BUILD/cli/bigpatch.exe
LOCKER=$WIN_BUILD/tests/win32/locker/locker.exe

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
[ -f "$EXE" ] || { echo "FAIL: $EXE is missing" >&2; exit 1; }
[ -f "$LOCKER" ] || { echo "FAIL: $LOCKER is missing" >&2; exit 1; }

WORK=$(mktemp -d /tmp/bigpatch-wine-gamelock-XXXXXX)
cleanup() {
    touch "$WORK/stop" 2>/dev/null
    type wine_env_stop >/dev/null 2>&1 && wine_env_stop
    rm -rf "$WORK"
}
trap cleanup EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# shellcheck source=/dev/null
source "$SOURCE_DIR/tools/wine-env.sh"
wine_env_start "$WORK/env" || { echo "FAIL: no Wine prefix" >&2; exit 1; }
trap cleanup EXIT
cd "$WORK" || exit 1

"$NATIVE" --codepage 1252 demo d >/dev/null || { echo "FAIL: demo" >&2; exit 1; }
# A second pack over the same archive as the demo's.
mkdir -p files second
printf 'second pack' >files/second.txt
printf 'second readme' >files/readme.txt
python3 - files/install.exec 'second.txt|data\zdata_01.big|1|0' 'readme.txt||0|0' <<'PY'
import os, sys
with open(sys.argv[1], "wb") as out:
    for record in sys.argv[2:]:
        name, target, into, op = os.fsencode(record).split(b"|")
        out.write(name.ljust(200, b"\0") + target.ljust(200, b"\0") + bytes([int(into), int(op)]))
PY
"$NATIVE" big create second/files.data files/install.exec files/second.txt files/readme.txt >/dev/null ||
    { echo "FAIL: second pack" >&2; exit 1; }
game=$(winepath -w "$WORK/d/game")
packs=("$(winepath -w "$WORK/d/pack/files.data")" "$(winepath -w "$WORK/second/files.data")")
sums() { (cd d/game && find . -type f -print | sort | xargs md5sum); }
sums >before.txt

# hold: the locker holds d/game/bigpatch-backup/lock, as another install would.
hold() {
    mkdir -p d/game/bigpatch-backup && touch d/game/bigpatch-backup/lock
    rm -f "$WORK/ready" "$WORK/stop"
    wine "$LOCKER" "$(winepath -w "$WORK/d/game/bigpatch-backup/lock")" "$(winepath -w "$WORK/ready")" \
        "$(winepath -w "$WORK/stop")" &
    locker_pid=$!
    for _ in $(seq 1 300); do [ -e "$WORK/ready" ] && return 0; sleep 0.1; done
    fail "the locker never held the lock"
    return 1
}
# install N OUT: pack N into the game, stdout and stderr into OUT.out, OUT.err.
install() { wine "$EXE" install --game "$game" --pack "${packs[$1]}" >"$2.out" 2>"$2.err"; }

if hold; then
    BIGPATCH_LOCK_WAIT_MS=500 install 0 held
    status=$?
    touch "$WORK/stop"
    wait "$locker_pid"
    tr -d '\r' <held.err >held.unix
    [ $status -eq 1 ] && ok "an install while the game is held fails" || fail "install while held: status $status"
    grep -qxF "Waiting for another install to finish... held by an unknown program" held.unix &&
        ok "it said it was waiting, for a holder that left no record" ||
        fail "no waiting notice: $(cat held.unix)"
    grep -qF "A file error occurred with $game\\bigpatch-backup\\lock:" held.unix && ok "the box names the lock" ||
        fail "box: $(cat held.unix)"
    grep -q "Setup complete" held.out && fail "it said Setup complete"
    rm -f d/game/bigpatch-backup/lock && rmdir d/game/bigpatch-backup
    sums | cmp -s - before.txt && ok "every file as before" || fail "the game changed: $(sums | diff before.txt -)"
fi

# A holder killed outright leaves its file, and no lock.
if hold; then
    kill -9 "$locker_pid"
    wait "$locker_pid" 2>/dev/null
    # Wine's server lets go of a dead process's files as it notices the death.
    BIGPATCH_LOCK_WAIT_MS=5000 install 0 killed && grep -q "Setup complete" killed.out &&
        ok "a killed holder blocks nothing" || fail "after a killed holder: $(tr -d '\r' <killed.err)"
    [ ! -e d/game/bigpatch-backup/lock ] && ok "the lock file goes with the run" ||
        fail "the lock file is left: $(ls d/game/bigpatch-backup)"
    "$NATIVE" --codepage 1252 restore --all --game d/game >/dev/null || fail "restore after the killed holder"
    sums | cmp -s - before.txt && [ ! -e d/game/bigpatch-backup ] && ok "restored as before" ||
        fail "not restored: $(ls d/game)"
fi

# Two installs at once, the second started a moment after the first.
for trial in 1 2 3 4; do
    install 0 "a$trial" &
    first=$!
    sleep "0.0$((RANDOM % 10))"
    install 1 "b$trial"
    second_status=$?
    wait "$first"
    first_status=$?
    [ $first_status -eq 0 ] && [ $second_status -eq 0 ] && grep -q "Setup complete" "a$trial.out" &&
        grep -q "Setup complete" "b$trial.out" && ok "trial $trial: both installs complete" ||
        fail "trial $trial: status $first_status and $second_status: $(tr -d '\r' <"a$trial.err" "b$trial.err")"
    "$NATIVE" --codepage 1252 fat verify --game d/game >/dev/null && ok "trial $trial: the index matches" ||
        fail "trial $trial: fat verify"
    done_count=$(wine "$EXE" history --game "$game" 2>/dev/null | tr -d '\r' | grep -c "  done  ")
    [ "$done_count" -eq 2 ] && ok "trial $trial: history lists both" || fail "trial $trial: history lists $done_count"
    wine "$EXE" restore --all --game "$game" >restore.out 2>restore.err || fail "trial $trial: restore --all"
    sums | cmp -s - before.txt && [ ! -e d/game/bigpatch-backup ] && ok "trial $trial: restored as before" ||
        fail "trial $trial: not as before: $(sums | diff before.txt -; ls d/game)"
done

echo "two installs at once: $(cat a?.err b?.err | grep -c "Waiting for another install") of 4 trials had one wait"
# Whoever waited read the holder's record the other bigpatch.exe wrote (or,
# in the moment between its lock and its record, found none).
named=$(cat a?.err b?.err | tr -d '\r' | grep -cE "^Waiting for another install to finish\.\.\. held by bigpatch \(process [0-9]+, since [0-9]{2}:[0-9]{2}: install --game .* --pack .*\)$")
others=$(cat a?.err b?.err | tr -d '\r' | grep "^Waiting for another install" |
    grep -vE "held by (bigpatch \(process [0-9]+, since [0-9]{2}:[0-9]{2}: install --game .* --pack .*\)|an unknown program)$")
[ -z "$others" ] && ok "each waiting notice names the other install, or an unknown holder ($named named it)" ||
    fail "waiting notices: $others"

[ $failures -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
