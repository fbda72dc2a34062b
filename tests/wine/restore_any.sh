#!/bin/bash
# bigpatch.exe under Wine with several packs in one game: each install keeps
# its pack (a hard link where Wine's disk has them), restore N takes the
# middle one out and the game ends as installing the others natively gives,
# conflicts names who wrote what, prune drops the older restore data and
# restore --all then ends at the game as the pruned installs left it.
# Usage: bash tests/wine/restore_any.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
set -u

WIN_BUILD=$(realpath "${1:?usage: restore_any.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR}")
NATIVE=$(realpath "${2:?native bigpatch missing}")
SOURCE_DIR=$(realpath "${3:?source folder missing}")
EXE=$WIN_BUILD/cli/bigpatch.exe

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
[ -f "$EXE" ] || { echo "FAIL: $EXE is missing" >&2; exit 1; }

WORK=$(mktemp -d /tmp/bigpatch-wine-restore-XXXXXX)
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

bp() { wine "$EXE" --codepage 1252 "$@" 2>err.txt | tr -d '\r'; return "${PIPESTATUS[0]}"; }
native() { "$NATIVE" --codepage 1252 "$@"; }
sums() { (cd "$1" && find . -path ./bigpatch-backup -prune -o -type f -print | sort | xargs md5sum); }

native demo d --no-pack >/dev/null || { echo "FAIL: demo" >&2; exit 1; }
cp -r d/game original
game=$(winepath -w "$WORK/d/game")
mkdir -p p && echo "A foul" > p/a.ini && echo "B foul" > p/b.ini && echo "C" > p/c.txt
printf 'name "Kit A"\nversion 1.0\nreplace data\\ini\\foul_00060.ini data\\zdata_02.big a.ini\ncopy kit.txt "" c.txt\n' > p/manifest-a.txt
printf 'name "Kit B"\nversion 2.0\nreplace data\\ini\\foul_00060.ini data\\zdata_02.big b.ini\nadd data\\ini\\b.ini data\\zdata_03.big b.ini\n' > p/manifest-b.txt
printf 'name Faces\nversion 3\ncopy kit.txt "" b.ini\nadd data\\ini\\c.ini data\\zdata_02.big c.txt\n' > p/manifest-c.txt
for k in a b c; do native pack build p/manifest-$k.txt -o $k.data >/dev/null || fail "build $k"; done

for k in a b c; do
    bp install --game "$game" --pack "$(winepath -w "$WORK/$k.data")" >out.txt || fail "install $k: $(cat err.txt)"
done
# A copy of its own, never a second name of the player's download.
links=$(stat -c %h a.data b.data c.data | sort -u)
[ "$links" = 1 ] && cmp -s a.data d/game/bigpatch-backup/0001/pack && cmp -s c.data d/game/bigpatch-backup/0003/pack &&
    ok "each install keeps a copy of its pack" || fail "kept packs: link counts $links"

bp conflicts --game "$game" >out.txt || fail "conflicts: $(cat err.txt)"
grep -q "^  install 0002 (Kit B 2.0): replace, read by the game$" out.txt && grep -q "^kit.txt$" out.txt &&
    ok "conflicts names who wrote what" || fail "conflicts: $(cat out.txt)"

bp restore 2 --game "$game" >out.txt || fail "restore 2: $(cat err.txt)"
grep -qx "restored install 0002 (Kit B 2.0); made again without it: install 0003 (Faces 3)" out.txt ||
    fail "restore 2: $(cat out.txt)"
cp -r original reference
native install --game reference --pack a.data >/dev/null && native install --game reference --pack c.data >/dev/null ||
    fail "the native reference installs"
sums d/game | cmp -s - <(sums reference) && ok "restore 2 gives the game Kit A and Faces give" ||
    fail "restore 2 differs from installing Kit A and Faces: $(diff <(sums d/game) <(sums reference))"
native fat verify --game d/game >/dev/null || fail "the index after restore 2"

rm -rf reference && cp -r d/game reference && rm -rf reference/bigpatch-backup
bp install --game "$game" --pack "$(winepath -w "$WORK/b.data")" >/dev/null || fail "install Kit B again: $(cat err.txt)"
bp prune --keep 1 --yes --game "$game" >out.txt || fail "prune: $(cat err.txt)"
grep -qE "^freed [0-9.]+ (bytes|KB|MB): install 0001 \(Kit A 1\.0\), install 0003 \(Faces 3\) can no longer be restored$" out.txt ||
    fail "prune: $(cat out.txt)"
bp restore --all --game "$game" >/dev/null || fail "restore --all after prune: $(cat err.txt)"
sums d/game | cmp -s - <(sums reference) && ok "restore --all after prune ends at the game as the pruned installs left it" ||
    fail "restore --all after prune"
# Nothing forgotten: what stays is the pruned installs' records, and no more.
[ "$(cd d/game/bigpatch-backup && find . -type f | sort | tr '\n' ' ')" = "./0001/journal ./0003/journal " ] ||
    fail "the backup folder after everything is restored holds more than the pruned records: $(find d/game/bigpatch-backup)"

# The backup folder copied back in other letters (by an archiver, or from a
# FAT disk): Windows finds each kept copy whatever its case, and so does the
# restore's check of them.
# (Kit A's pruned record still names it as installed: --again; the new
# install is numbered past the records, 0004.)
bp install --again --game "$game" --pack "$(winepath -w "$WORK/a.data")" >/dev/null || fail "install Kit A once more: $(cat err.txt)"
mv d/game/bigpatch-backup/0004/old d/game/bigpatch-backup/0004/OLD || fail "no kept copies in 0004/old"
bp restore --game "$game" >out.txt || fail "restore with the kept copies in OLD: $(cat err.txt)"
sums d/game | cmp -s - <(sums reference) && ok "restore with the kept copies in OLD gives back the game" ||
    fail "restore with the kept copies in OLD: $(diff <(sums d/game) <(sums reference))"

[ $failures -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
