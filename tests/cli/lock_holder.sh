#!/bin/bash
# A command that finds the game held by another says by whom, from the
# holder's record beside the lock: in its waiting notice and in the error
# it gives up with, --json or not. A record that is missing, a link, a pipe
# or no record at all is a holder unknown, read without waiting on it; a
# waiter changes nothing, and a command that holds the lock leaves no record
# behind.
source "$(dirname "$0")/common.bash" "$1"
command -v flock >/dev/null || { echo "flock is missing"; exit 77; }

"$BIGPATCH" demo d >/dev/null || die "demo"
"$BIGPATCH" install --game d/game --pack d/pack/files.data >/dev/null 2>&1 || die "install"
backups=d/game/bigpatch-backup
sums() { (cd d/game && find . -type f ! -name lock ! -name lock-holder -print | sort | xargs md5sum); }
sums >before.txt
[ ! -e $backups/lock-holder ] && ok "a finished command leaves no record" || fail "a record is left: $(ls $backups)"

# The lock held as another bigpatch holds it (an flock on the file), until
# the file "stop" is there.
hold() {
    rm -f stop
    flock $backups/lock sh -c 'while [ ! -e stop ]; do sleep 0.05; done' &
    holder=$!
    for _ in $(seq 1 100); do flock -n $backups/lock true 2>/dev/null || return 0; sleep 0.05; done
    die "the lock was never held"
}
let_go() { touch stop; wait "$holder"; rm -f $backups/lock-holder; }
now=$(date +%s)
record() {
    printf 'bigpatch lock holder 1\nprogram: bigpatch-manager\nprocess: 4321\nsince: %s\naction: disable install 1\n' \
        "$now"
}
since=$(date -d "@$now" +%H:%M)
named="bigpatch-manager (process 4321, since $since: disable install 1)"
lock=$backups/lock

# waiting OUT COMMAND...: COMMAND with a short wait, its output in OUT.out and OUT.err.
waiting() {
    local out=$1
    shift
    BIGPATCH_LOCK_WAIT_MS=300 timeout 20 "$BIGPATCH" "$@" >"$out.out" 2>"$out.err"
}

hold
record >$backups/lock-holder
for json in "" --json; do
    waiting "held$json" history $json --game d/game
    status=$?
    [ $status -eq 1 ] && ok "history $json: fails while the game is held" || fail "history $json: status $status"
    grep -qxF "Waiting for another install to finish... held by $named" "held$json.err" &&
        ok "history $json: the notice names the holder" || fail "history $json notice: $(cat "held$json.err")"
    grep -qxF "another install or restore is working on this game, held by $named, still after 0.3 seconds of waiting; try again when it has finished" "held$json.err" &&
        ok "history $json: the error names the holder" || fail "history $json error: $(cat "held$json.err")"
    [ ! -s "held$json.out" ] && ok "history $json: nothing on stdout" || fail "history $json: $(cat "held$json.out")"
done
waiting install install --game d/game --pack d/pack/files.data
grep -qF "held by $named" install.err && grep -qF "A file error occurred with $lock:" install.err &&
    ok "install: names the holder and the lock" || fail "install: $(cat install.err)"
echo "--- with the holder's record:"; cat install.err; echo "---"
record | cmp -s - $backups/lock-holder && ok "a waiter leaves the record as it was" || fail "the record changed"

# What else may stand where the record goes: each a holder unknown.
printf 'bigpatch lock holder 1\nprogram: evil\n' >outside-half
record >outside
plant() {
    rm -rf $backups/lock-holder
    case $1 in
    none) ;;
    half) cp outside-half $backups/lock-holder ;;
    garbage) head -c 5000 /dev/urandom >$backups/lock-holder ;;
    link) ln -s "$PWD/outside" $backups/lock-holder ;;
    pipe) mkfifo $backups/lock-holder ;;
    folder) mkdir $backups/lock-holder ;;
    esac
}
for kind in none half garbage link pipe folder; do
    plant $kind
    start=$(date +%s%N)
    waiting "$kind" history --game d/game
    status=$?
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    grep -qxF "Waiting for another install to finish... held by an unknown program" "$kind.err" &&
        grep -qF "working on this game, held by an unknown program, still after 0.3 seconds" "$kind.err" &&
        [ $status -eq 1 ] && [ $ms -lt 5000 ] && ok "a record that is $kind: holder unknown ($ms ms)" ||
        fail "a record that is $kind: status $status, $ms ms: $(cat "$kind.err")"
done
echo "--- without a record:"; cat none.err; echo "---"
rm -rf $backups/lock-holder

# The holder changes while a command waits: the notice names the new one,
# and once the lock is free the command runs.
record >$backups/lock-holder
BIGPATCH_LOCK_WAIT_MS=20000 timeout 30 "$BIGPATCH" history --game d/game >changed.out 2>changed.err &
waiter=$!
sleep 0.5
printf 'bigpatch lock holder 1\nprogram: setup\nprocess: 99\nsince: %s\naction: install\n' "$now" >next
mv next $backups/lock-holder
sleep 0.5
let_go
wait $waiter
status=$?
[ $status -eq 0 ] && grep -qxF "Waiting for another install to finish... held by $named" changed.err &&
    grep -qxF "Waiting for another install to finish... held by setup (process 99, since $since: install)" changed.err &&
    grep -q "0001" changed.out && ok "a new holder is named, and the command runs once it lets go" ||
    fail "holder changed: status $status: $(cat changed.err changed.out)"

sums | cmp -s - before.txt && ok "every file as before" || fail "the game changed: $(sums | diff before.txt -)"
"$BIGPATCH" history --game d/game >history.out 2>&1 && ok "history once the holder is gone" ||
    fail "history after: $(cat history.out)"
[ ! -e $backups/lock-holder ] && [ ! -e $backups/lock ] && ok "nothing of the lock is left" ||
    fail "left: $(ls $backups)"
finish
