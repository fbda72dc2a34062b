#!/bin/bash
# bigpatch.exe fat rebuild under Wine, on one core and on several: the
# Windows build's threads and waits (XP's, with events of their own) give
# the same index and the same warnings in the same order as the native
# build, on a demo game whose damaged RefPack entries warn.
# Usage: bash tests/wine/fat_rebuild_threads.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
set -u

WIN_BUILD=$(realpath "${1:?usage: fat_rebuild_threads.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR}")
NATIVE=$(realpath "${2:?native bigpatch missing}")
SOURCE_DIR=$(realpath "${3:?source folder missing}")
EXE=$WIN_BUILD/cli/bigpatch.exe
[ -f "$EXE" ] || { echo "FAIL: $EXE is missing" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

WORK=$(mktemp -d /tmp/bigpatch-wine-rebuild-XXXXXX)
cleanup() {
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

"$NATIVE" demo demo --no-pack >/dev/null || { echo "FAIL: native demo" >&2; exit 1; }
# Every fifth RefPack entry of the first two archives gets a changed byte
# in its commands or in its declared size.
python3 - demo/game/data <<'PY' || { echo "FAIL: damaging the demo" >&2; exit 1; }
import struct, sys
damaged = 0
for number in (1, 2):
    with open("%s/zdata_%02d.big" % (sys.argv[1], number), "r+b") as f:
        head = f.read(16)
        count, header = struct.unpack(">II", head[8:16])
        d = head + f.read(header - 16)
        pos, packed = 16, 0
        for _ in range(count):
            off, size = struct.unpack(">II", d[pos:pos + 8])
            pos = d.index(b"\0", pos + 8) + 1
            f.seek(off)
            first = f.read(2)
            if size < 64 or len(first) < 2 or first[0] & 0xFE != 0x10 or first[1] != 0xFB:
                continue
            packed += 1
            if packed % 5:
                continue
            f.seek(off + (size // 2 if damaged % 2 == 0 else 4))
            f.write(bytes([0xC3 + damaged % 7]))
            damaged += 1
print(damaged, file=sys.stderr)
PY

"$NATIVE" fat rebuild --game demo/game -o native.fat >native.out 2>native.err ||
    { echo "FAIL: native rebuild: $(cat native.err)" >&2; exit 1; }
grep -v 'records$' native.out >native.warnings
[ -s native.warnings ] || fail "the damaged demo gives no warning"

cores=$(nproc --all)
for list in 0 0-1 0-2 0-7; do
    last=${list#*-}
    [ "$last" -lt "$cores" ] || continue
    taskset -c "$list" wine "$EXE" fat rebuild --game demo/game -o "wine-$list.fat" >"wine-$list.raw" 2>"wine-$list.err"
    status=$?
    tr -d '\r' <"wine-$list.raw" | grep -v 'records$' >"wine-$list.warnings"
    if [ $status -ne 0 ]; then
        fail "cores $list: bigpatch.exe fat rebuild exited with $status: $(cat "wine-$list.err")"
        continue
    fi
    cmp -s native.fat "wine-$list.fat" && ok "cores $list: the same index" || fail "cores $list: the index differs"
    diff -u native.warnings "wine-$list.warnings" >"wine-$list.diff" && ok "cores $list: the same warnings" ||
        fail "cores $list: the warnings differ: $(head -20 "wine-$list.diff")"
done
[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
