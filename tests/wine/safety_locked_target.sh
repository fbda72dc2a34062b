#!/bin/bash
# bigpatch.exe under Wine installs while another process holds a file of the
# game open without sharing (as the running game or a virus scanner would).
# The index, which the install replaces but never reads: the replace retries
# for about a second, then the install fails cleanly, every file as before,
# the box naming the file. An archive it must read: "error opening big!!!",
# nothing changed. Once the file is let go, the install goes through.
# Usage: bash tests/wine/safety_locked_target.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
set -u

WIN_BUILD=$(realpath "${1:?usage: safety_locked_target.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR}")
NATIVE=$(realpath "${2:?native bigpatch missing}")
SOURCE_DIR=$(realpath "${3:?source folder missing}")
EXE=$WIN_BUILD/cli/bigpatch.exe
LOCKER=$WIN_BUILD/tests/win32/locker/locker.exe

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
[ -f "$EXE" ] || { echo "FAIL: $EXE is missing" >&2; exit 1; }
[ -f "$LOCKER" ] || { echo "FAIL: $LOCKER is missing" >&2; exit 1; }

WORK=$(mktemp -d /tmp/bigpatch-wine-lock-XXXXXX)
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
game=$(winepath -w "$WORK/d/game")
pack=$(winepath -w "$WORK/d/pack/files.data")
sums() { (cd d/game && find . -path ./bigpatch-backup -prune -o -type f -print | sort | xargs md5sum); }
sums >before.txt

# lock FILE: starts the locker on d/game/FILE and waits until it holds it.
lock() {
    rm -f "$WORK/ready" "$WORK/stop"
    wine "$LOCKER" "$(winepath -w "$WORK/d/game/$1")" "$(winepath -w "$WORK/ready")" \
        "$(winepath -w "$WORK/stop")" &
    locker_pid=$!
    for _ in $(seq 1 300); do [ -e "$WORK/ready" ] && return 0; sleep 0.1; done
    fail "the locker never held $1"
    return 1
}
unlock() {
    touch "$WORK/stop"
    wait "$locker_pid"
}
install() { wine "$EXE" install --game "$game" --pack "$pack" >out.txt 2>err.txt; }

if lock data/fifa.fat; then
    start=$(date +%s%N)
    install
    status=$?
    elapsed=$((($(date +%s%N) - start) / 1000000))
    unlock
    tr -d '\r' <err.txt >err.unix
    [ $status -eq 1 ] && ok "install with a held index fails (after ${elapsed} ms)" ||
        fail "install with a held index: status $status"
    grep -q "A file error occurred with .*fifa.fat" err.unix && ok "the box names the index" ||
        fail "box: $(cat err.unix)"
    sums | cmp -s - before.txt && ok "every file as before" || fail "the game changed: $(sums | diff before.txt -)"
fi

if lock data/zdata_02.big; then
    install
    status=$?
    unlock
    tr -d '\r' <err.txt >err.unix
    [ $status -eq 1 ] && grep -qx "error opening big!!!" err.unix && ok "a held archive: error opening big!!!" ||
        fail "held archive: status $status, $(cat err.unix)"
    sums | cmp -s - before.txt && ok "every file as before" || fail "the game changed"
fi

install && grep -q "Setup complete" out.txt && ok "with nothing held the install completes" ||
    fail "install: $(tr -d '\r' <err.txt)"
"$NATIVE" --codepage 1252 fat verify --game d/game >/dev/null && ok "the index matches the archives" ||
    fail "fat verify after the install"

[ $failures -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
