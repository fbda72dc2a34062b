#!/bin/bash
# bigpatch big add | replace | delete | rename: an archive changed in place,
# atomically, with its header file kept true; an archive of a game folder is
# changed as an install of its own: its header file and the index rebuilt,
# listed in history, undone byte for byte by restore, owned as a pack's
# records are.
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

# An archive of a game: each edit an install of its own.
"$BIGPATCH" demo d >/dev/null || die "demo"
cp -a d/game game-before
game=d/game
z2=$game/data/zdata_02.big
in_history() { "$BIGPATCH" history --game $game | grep -qF "$1"; }
game_sound() { "$BIGPATCH" fat verify --game $game >/dev/null && bh_matches $z2 && bh_matches $game/data/zdata_03.big; }
first_of() { "$BIGPATCH" big list "$1" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["entries"][0]["name"])'; }

"$BIGPATCH" big delete $z2 data/ini/foul_00060.ini >out.txt || fail "big delete in a game"
grep -qF 'made as install 0001' out.txt || fail "delete in a game: $(cat out.txt)"
names $z2 | grep -qF 'data\ini\foul_00060.ini' && fail "the deleted entry is still there"
in_history 'big delete data\zdata_02.big data/ini/foul_00060.ini' || fail "history of the delete: $("$BIGPATCH" history --game $game)"
game_sound || fail "index or header file after the delete"

"$BIGPATCH" big rename --game $game data/zdata_02.big anim/fans_00063.tvb 'anim\fans_renamed.tvb' >/dev/null ||
    fail "big rename with --game and the archive's path in the game"
"$BIGPATCH" big extract $z2 'anim/fans_renamed.tvb' -C renamed >/dev/null &&
    cmp -s renamed/anim/fans_renamed.tvb <("$BIGPATCH" big extract game-before/data/zdata_02.big anim/fans_00063.tvb -C was >/dev/null && cat was/anim/fans_00063.tvb) ||
    fail "the renamed entry's bytes"
in_history 'big rename data\zdata_02.big anim\fans_00063.tvb anim\fans_renamed.tvb' || fail "history of the rename"
# history --json gives each install's edits in the planner's words.
"$BIGPATCH" history --game $game --json | python3 -c '
import json, sys
installs = json.load(sys.stdin)["installs"]
assert [i["edits"] for i in installs] == [
    [{"kind": "delete", "archive": "data\\zdata_02.big", "entry": "data\\ini\\foul_00060.ini", "newName": None}],
    [{"kind": "rename", "archive": "data\\zdata_02.big", "entry": "anim\\fans_00063.tvb",
      "newName": "anim\\fans_renamed.tvb"}],
], installs
' || fail "history --json: the edits of the delete and the rename"

"$BIGPATCH" big add $z2 files/kit.fsh --name data/kits/kit.fsh >/dev/null || fail "big add in a game"
[ "$(names $z2 | tr ' ' '\n' | tail -1)" = 'data\kits\kit.fsh' ] || fail "the added entry is not last"
z3_first=$(first_of $game/data/zdata_03.big)
"$BIGPATCH" big replace --game $game $game/data/zdata_03.big "$z3_first" files/two.txt >/dev/null ||
    fail "big replace with --game and the archive's own path"
"$BIGPATCH" big extract $game/data/zdata_03.big "$z3_first" -C replaced >/dev/null &&
    [ "$(cat "replaced/$(echo "$z3_first" | tr '\\' /)")" = 'two!' ] || fail "the replaced entry's bytes"
game_sound || fail "index or header files after four edits"
[ "$(ls $game/bigpatch-backup | grep -c pack)" = 0 ] || fail "the pack made for an edit stayed behind: $(ls $game/bigpatch-backup)"

# A pack installed after an edit of the same entry meets it as a conflict.
"$BIGPATCH" big replace $z2 anim/volley_00061.tvb files/one.txt >/dev/null || fail "replace of the pack's entry"
"$BIGPATCH" install --game $game --pack d/pack/files.data >/dev/null || fail "the pack after the edits"
"$BIGPATCH" conflicts --game $game >conflicts.txt
grep -qF 'big replace data\zdata_02.big anim\volley_00061.tvb' conflicts.txt || fail "no conflict with the edit: $(cat conflicts.txt)"

# Taking out the first edit under all the later ones, then restoring the
# rest, gives the game back byte for byte.
"$BIGPATCH" restore 1 --game $game >/dev/null || fail "restore of the first edit under the later installs"
names $z2 | grep -qF 'data\ini\foul_00060.ini' || fail "restore 1 did not bring the deleted entry back"
game_sound || fail "index or header files after restore 1"
"$BIGPATCH" restore --all --game $game >/dev/null || fail "restore --all"
diff -r game-before $game >/dev/null || fail "the game after restoring every edit: $(diff -rq game-before $game)"

# A rename to the same name in other letters is a rename: the entry takes
# the new spelling, and restore gives the old one back.
"$BIGPATCH" big rename --game $game data/zdata_02.big anim/fans_00063.tvb 'ANIM\Fans_00063.TVB' >out.txt 2>err.txt ||
    fail "rename to the same name in other letters: $(cat err.txt)"
names $z2 | tr ' ' '\n' | grep -qxF 'ANIM\Fans_00063.TVB' || fail "the new spelling is not shown: $(names $z2)"
names $z2 | tr ' ' '\n' | grep -qxF 'anim\fans_00063.tvb' && fail "the old spelling is still listed"
in_history 'big rename data\zdata_02.big anim\fans_00063.tvb ANIM\Fans_00063.TVB' ||
    fail "history of the rename in other letters: $("$BIGPATCH" history --game $game)"
game_sound || fail "index or header file after the rename in other letters"
"$BIGPATCH" restore --game $game >/dev/null || fail "restore of the rename in other letters"
diff -r game-before $game >/dev/null || fail "the game after restoring the rename in other letters: $(diff -rq game-before $game)"

# What an edit cannot do is said, and nothing changes.
sum() { find $game -type f -exec md5sum {} + | sort; }
sum >sum.txt
for command in "delete $z2 nothing.ini" "rename $z2 nothing.ini x.ini" "replace $z2 nothing.ini files/one.txt" \
    "rename $z2 anim/volley_00061.tvb data/ini/foul_00060.ini" "delete $game/data/zdata_09.big x" \
    "add a.big files/one.txt --game $game"; do
    # shellcheck disable=SC2086
    "$BIGPATCH" big $command >/dev/null 2>err.txt; status=$?
    [ $status = 1 ] || fail "big $command in a game exits $status"
    grep -qE 'nothing.ini|already holds|zdata_09.big|no archive of the game' err.txt || fail "big $command in a game: $(cat err.txt)"
done
# The install that carries an edit has a script of its own: no entry of
# that name, in any letters, goes into a game's archive.
for name in install.exec INSTALL.EXEC Install.Exec; do
    "$BIGPATCH" big add $z2 files/one.txt --name $name >/dev/null 2>err.txt && fail "an entry named $name went into a game's archive"
    grep -q 'cannot go into an archive of a game' err.txt || fail "big add --name $name in a game: $(cat err.txt)"
done
sum | cmp -s - sum.txt || fail "a refused edit changed the game"
[ -e $game/bigpatch-backup ] && fail "a refused edit left a backup folder"

# The archive's own path spelt with the game folder in other letters, and a
# data folder spelt DATA on disk (as a copy from a CD has it): the archive
# is still the game's, and the edit an install of its own.
"$BIGPATCH" big delete --game $game "$(echo $game | tr a-z A-Z)/data/zdata_02.big" data/ini/foul_00060.ini >out.txt 2>err.txt ||
    fail "big delete --game with the game's path in other letters: $(cat err.txt)"
grep -qF 'made as install 0001' out.txt || fail "the game's path in other letters: $(cat out.txt)"
"$BIGPATCH" restore --game $game >/dev/null || fail "restore of the edit named in other letters"
mv $game/data $game/DATA
"$BIGPATCH" big delete $game/DATA/zdata_02.big data/ini/foul_00060.ini >out.txt 2>err.txt ||
    fail "big delete in a data folder spelt DATA: $(cat err.txt)"
grep -qF 'made as install 0001' out.txt || fail "an archive under DATA is not taken for the game's: $(cat out.txt)"
in_history 'big delete DATA\zdata_02.big data/ini/foul_00060.ini' ||
    fail "history of the delete under DATA: $("$BIGPATCH" history --game $game)"
"$BIGPATCH" restore --game $game >/dev/null || fail "restore of the edit under DATA"
mv $game/DATA $game/data
diff -r game-before $game >/dev/null || fail "the game after the edits named in other letters: $(diff -rq game-before $game)"
finish
