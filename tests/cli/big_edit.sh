#!/bin/bash
# bigpatch big add | replace | delete | rename: an archive changed in place,
# atomically, with its header file kept true; an archive of a game folder is
# refused (nothing changed) with the way to make the change as a pack.
source "$(dirname "$0")/common.bash" "$1"

mkdir -p files
printf 'one' >files/one.txt
printf 'two!' >files/two.txt
head -c 3000 /dev/zero | tr '\0' 'k' >files/kit.fsh
"$BIGPATCH" big create a.big files/one.txt files/two.txt --bh >/dev/null || die "big create"
names() { "$BIGPATCH" big list "$1" --json | python3 -c 'import json,sys; print(" ".join(e["name"] for e in json.load(sys.stdin)["entries"]))'; }
bh_matches() { python3 - "$1" <<'PY'
import struct, sys
big = open(sys.argv[1], "rb").read()
bh = open(sys.argv[1][:-4] + ".bh", "rb").read()
count = struct.unpack(">I", big[8:12])[0]
pos, want = 16, []
for _ in range(count):
    want.append(big[pos:pos + 8]); pos = big.index(b"\0", pos + 8) + 1
assert bh[:4] == b"BINF" and struct.unpack(">I", bh[8:12])[0] == count, "count"
assert [bh[16 + 8 * i:24 + 8 * i] for i in range(count)] == want, "offsets and sizes"
PY
}

"$BIGPATCH" big add a.big files/kit.fsh --name data/kits/kit.fsh >/dev/null || fail "big add --name"
"$BIGPATCH" big add a.big files/kit.fsh --name 'data\kits\packed.fsh' --compress >/dev/null || fail "big add --compress"
[ "$(names a.big)" = 'one.txt two.txt data\kits\kit.fsh data\kits\packed.fsh' ] || fail "after add: $(names a.big)"
"$BIGPATCH" big list a.big | grep 'packed.fsh' | grep -q RefPack || fail "--compress stored it raw"
bh_matches a.big || fail "the header file after add"
"$BIGPATCH" big add a.big files/one.txt >/dev/null 2>err.txt || fail "add of a name already there"
grep -q 'already holds "one.txt"' err.txt || fail "no warning for a second one.txt: $(cat err.txt)"

"$BIGPATCH" big replace a.big ONE.TXT files/two.txt >/dev/null || fail "big replace"
"$BIGPATCH" big extract a.big one.txt -C out >/dev/null && [ "$(cat out/one.txt)" = 'two!' ] || fail "replace did not take"
"$BIGPATCH" big rename a.big data/kits/kit.fsh 'data\kits\home.fsh' >/dev/null || fail "big rename"
"$BIGPATCH" big rename a.big two.txt one.txt >/dev/null 2>err.txt && fail "rename onto a name that is taken"
grep -q 'already holds "one.txt"' err.txt || fail "rename onto a taken name: $(cat err.txt)"
"$BIGPATCH" big delete a.big '*.txt' >/dev/null || fail "big delete of a pattern"
# Of the two one.txt a name chooses the first, as a lookup does; the second
# is the one.txt now.
[ "$(names a.big)" = 'data\kits\home.fsh data\kits\packed.fsh one.txt' ] || fail "after rename and delete: $(names a.big)"
"$BIGPATCH" big delete a.big one.txt >/dev/null || fail "big delete of the second one.txt"
[ "$(names a.big)" = 'data\kits\home.fsh data\kits\packed.fsh' ] || fail "after the last delete: $(names a.big)"
bh_matches a.big || fail "the header file after delete"
cp a.big before.big
"$BIGPATCH" big delete a.big home.fsh 'nothing*' >/dev/null 2>err.txt && fail "delete of a name that matches nothing"
cmp -s a.big before.big || fail "a refused delete changed the archive"
"$BIGPATCH" big replace a.big missing.txt files/one.txt >/dev/null 2>&1 && fail "replace of a missing entry"
"$BIGPATCH" big extract a.big 'data/kits/home.fsh' -C out2 >/dev/null && cmp -s out2/data/kits/home.fsh files/kit.fsh ||
    fail "the renamed entry's bytes"

# An archive of a game: refused, nothing changed, the pack route named.
"$BIGPATCH" demo d --no-pack >/dev/null || die "demo"
sum=$(md5sum d/game/data/zdata_02.big d/game/data/fifa.fat)
for command in "add d/game/data/zdata_02.big files/one.txt" "delete d/game/data/zdata_02.big data/ini/foul_00060.ini" \
    "rename d/game/data/zdata_02.big data/ini/foul_00060.ini x" "replace d/game/data/zdata_02.big data/ini/foul_00060.ini files/one.txt" \
    "add a.big files/one.txt --game d/game"; do
    # shellcheck disable=SC2086
    "$BIGPATCH" big $command >/dev/null 2>err.txt && fail "big $command in a game"
    grep -q "is an archive of the game in .*pack build" err.txt || fail "big $command in a game: $(cat err.txt)"
done
[ "$(md5sum d/game/data/zdata_02.big d/game/data/fifa.fat)" = "$sum" ] || fail "a refused edit changed the game"
finish
