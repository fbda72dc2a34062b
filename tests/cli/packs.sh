#!/bin/bash
# Several packs in one game: history names each by its identity, plan and
# conflicts name who wrote what, the same pack twice is refused unless
# --again, and restore N takes any install out, the game ending as installing
# the others on the original gives.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo d --no-pack >/dev/null || die "demo"
game=d/game
cp -r $game original
sums() { (cd "${1:-$game}" && find . -path ./bigpatch-backup -prune -o -type f -print | sort | xargs md5sum); }

# Kit A replaces a game entry and adds one; Kit B replaces both; Faces adds
# one of its own and copies a file over Kit A's.
mkdir -p a b c && echo "Kit A foul" > a/foul.ini && echo "Kit A kit" > a/kit.ini && echo "A readme" > a/readme.txt
echo "Kit B foul" > b/foul.ini && echo "Kit B kit" > b/kit.ini && echo "faces" > c/face.ini && echo "C readme" > c/readme.txt
cat > a/manifest.txt <<'EOF'
name "Kit A"
version 1.0
author "Jürgen"
replace data\ini\foul_00060.ini data\zdata_02.big foul.ini
add     data\ini\kit.ini        data\zdata_02.big kit.ini
copy    kits_readme.txt         ""                readme.txt
EOF
cat > b/manifest.txt <<'EOF'
name "Kit B"
version 2.0
replace data\ini\foul_00060.ini data\zdata_02.big foul.ini
replace data\ini\kit.ini        data\zdata_02.big kit.ini
EOF
cat > c/manifest.txt <<'EOF'
name Faces
version 3
add  data\ini\face.ini data\zdata_03.big face.ini
copy kits_readme.txt   ""                readme.txt
EOF
for p in a b c; do "$BIGPATCH" pack build $p/manifest.txt -o $p.data >/dev/null 2>err.txt || die "build $p: $(cat err.txt)"; done

"$BIGPATCH" install --game $game --pack a.data >/dev/null || fail "install Kit A"
# The plan of Kit B names whose entries it writes over.
"$BIGPATCH" plan --game $game --pack b.data > plan.txt || fail "plan of Kit B"
grep -qx "pack: Kit B 2.0" plan.txt || fail "plan names no pack: $(head -1 plan.txt)"
[ "$(grep -c '^  replaces data\\ini\\[a-z_0-9]*.ini of install 0001 (Kit A 1.0)$' plan.txt)" -eq 2 ] ||
    fail "plan does not mark both replaces: $(cat plan.txt)"
"$BIGPATCH" plan --game $game --pack b.data --json > plan.json || fail "plan --json"
json_check plan.json '
assert doc["pack"] == {"file": "b.data", "name": "Kit B", "version": "2.0", "author": None}, doc["pack"]
over = [r["overrides"] for r in doc["records"]]
assert all(o is not None and o["number"] == 1 and o["folder"] == "0001" and o["name"] == "Kit A"
           and o["version"] == "1.0" and o["author"] == "J\u00fcrgen" for o in over), over
' || fail "plan --json: $(cat plan.json)"
"$BIGPATCH" install --game $game --pack b.data >/dev/null || fail "install Kit B"
"$BIGPATCH" install --game $game --pack c.data >/dev/null || fail "install Faces"

# The same pack again: refused before any change, unless --again.
sums > three.txt
cp -r $game/bigpatch-backup journals-before
"$BIGPATCH" install --game $game --pack b.data >out.txt 2>err.txt
[ $? -eq 1 ] || fail "the same pack twice: exit status"
grep -q "b.data is installed already: install 0002 (Kit B 2.0) is this pack" err.txt || fail "same pack: $(cat err.txt)"
sums | cmp -s - three.txt || fail "a refused install changed the game"
diff -r journals-before $game/bigpatch-backup >/dev/null || fail "a refused install changed the journals"

# history: every install by its identity; JSON with identity, size, hash, restore data.
"$BIGPATCH" history --game $game > history.txt || fail "history"
grep -q "^0001  done .*  Kit A 1.0 by Jürgen  3 records, " history.txt && grep -q "^0003  done .*  Faces 3  2 records" history.txt ||
    fail "history: $(cat history.txt)"
grep -qE " [0-9.]+ (bytes|KB|MB) of restore data, sha256 [0-9a-f]{64}$" history.txt || fail "history gives no restore data: $(cat history.txt)"
# Each install's pack by the SHA-256 that sha256sum gives of it.
for n in 1 2 3; do
    pack=$(echo a b c | cut -d' ' -f$n).data
    grep -q "^000$n  done .*, sha256 $(sha256sum $pack | cut -d' ' -f1)$" history.txt || fail "history: sha256 of $pack"
done
"$BIGPATCH" history --game $game --json > history.json || fail "history --json"
json_check history.json '
import os
installs = doc["installs"]
assert [(i["number"], i["name"], i["version"]) for i in installs] == [(1, "Kit A", "1.0"), (2, "Kit B", "2.0"), (3, "Faces", "3")], installs
assert installs[0]["author"] == "J\u00fcrgen" and installs[1]["author"] is None, installs
for i, pack in zip(installs, ["a.data", "b.data", "c.data"]):
    assert i["pack"] == pack and i["packSize"] == os.path.getsize(pack), i
    import hashlib
    sha256 = hashlib.sha256(open(pack, "rb").read()).hexdigest()
    assert i["packHash"] == sha256 and i["sha256"] == sha256, i
    assert i["restoreBytes"] > i["packSize"], i
' || fail "history --json: $(cat history.json)"

# conflicts: each entry and file written by more than one install, in order.
"$BIGPATCH" conflicts --game $game > conflicts.txt || fail "conflicts"
python3 - conflicts.txt <<'EOF' || fail "conflicts: $(cat conflicts.txt)"
import sys
text = open(sys.argv[1], encoding="utf-8").read()
want = """data\\zdata_02.big: data\\ini\\foul_00060.ini
  install 0001 (Kit A 1.0): replace
  install 0002 (Kit B 2.0): replace, read by the game
data\\zdata_02.big: data\\ini\\kit.ini
  install 0001 (Kit A 1.0): add
  install 0002 (Kit B 2.0): replace, read by the game
kits_readme.txt
  install 0001 (Kit A 1.0): copy
  install 0003 (Faces 3): copy, read by the game
"""
assert text == want, text
EOF
"$BIGPATCH" conflicts --game $game --json > conflicts.json || fail "conflicts --json"
json_check conflicts.json '
c = doc["conflicts"]
assert [(x["file"], x["entry"], x["owner"]) for x in c] == [
    ("data\\zdata_02.big", "data\\ini\\foul_00060.ini", 2), ("data\\zdata_02.big", "data\\ini\\kit.ini", 2),
    ("kits_readme.txt", None, 3)], c
assert [(i["number"], i["action"], i["read"]) for i in c[2]["installs"]] == [(1, "copy", False), (3, "copy", True)], c
assert c[0]["installs"][0]["name"] == "Kit A" and c[0]["installs"][0]["author"] == "J\u00fcrgen", c
' || fail "conflicts --json: $(cat conflicts.json)"

# restore N: a number no install has is a usage error naming those there are.
"$BIGPATCH" restore 7 --game $game >/dev/null 2>err.txt
[ $? -eq 2 ] || fail "restore of no install: exit status"
grep -q "7 is no finished install recorded in .*; the recorded installs are 1, 2, 3" err.txt || fail "restore 7: $(cat err.txt)"
"$BIGPATCH" restore 2 --all --game $game >/dev/null 2>&1
[ $? -eq 2 ] || fail "restore N --all: not a usage error"
# Kit B needs Kit A's add of kit.ini: taking Kit A out is refused, naming it.
"$BIGPATCH" restore 1 --game $game >/dev/null 2>err.txt && fail "restore 1 under a pack that needs it succeeded"
grep -q "install 0002 (Kit B 2.0) cannot be made again without install 0001 (Kit A 1.0): replace of \"data\\\\ini\\\\kit.ini\"" err.txt ||
    fail "restore 1: $(cat err.txt)"
sums | cmp -s - three.txt || fail "a refused restore changed the game"
diff -r journals-before $game/bigpatch-backup >/dev/null || fail "a refused restore changed the journals"
# Kit B out: the game is Kit A then Faces on the original.
# restore --dry-run: what would be put back, removed and made again, and
# nothing changed; the restore then does just that.
"$BIGPATCH" restore 2 --dry-run --game $game > dry.txt || fail "restore 2 --dry-run: $(cat dry.txt)"
head -1 dry.txt | grep -qx "would restore install 0002 (Kit B 2.0): [0-9]* files put back, [0-9]* removed, [1-9][0-9]* made again" &&
    grep -qx "  made again without it: install 0003 (Faces 3)" dry.txt && grep -qxF "  make again data/zdata_03.big" dry.txt && grep -qxF "  put back data/zdata_02.big" dry.txt &&
    tail -1 dry.txt | grep -qx "nothing was changed (--dry-run)" || fail "restore 2 --dry-run: $(cat dry.txt)"
"$BIGPATCH" restore 2 --dry-run --json --game $game | grep -q '"step": *"make again"' || fail "restore 2 --dry-run --json"
"$BIGPATCH" restore --dry-run --game $game > dry-last.txt || fail "restore --dry-run"
grep -qx "would restore install 0003 (Faces 3): [0-9]* files put back, 0 removed, 0 made again" dry-last.txt ||
    fail "restore --dry-run: $(cat dry-last.txt)"
"$BIGPATCH" restore --all --dry-run --game $game | grep -qx "then install 0002 (Kit B 2.0), install 0001 (Kit A 1.0), each checked when its turn comes" ||
    fail "restore --all --dry-run"
sums | cmp -s - three.txt || fail "a dry run changed the game"
diff -r journals-before $game/bigpatch-backup >/dev/null || fail "a dry run changed the journals"
"$BIGPATCH" restore 2 --game $game > out.txt || fail "restore 2"
grep -qx "restored install 0002 (Kit B 2.0); made again without it: install 0003 (Faces 3)" out.txt || fail "restore 2: $(cat out.txt)"
cp -r original reference
"$BIGPATCH" install --game reference --pack a.data >/dev/null && "$BIGPATCH" install --game reference --pack c.data >/dev/null ||
    fail "the reference installs"
sums | cmp -s - <(sums reference) || fail "restore 2 differs from installing Kit A and Faces"
"$BIGPATCH" fat verify --game $game >/dev/null || fail "the index after restore 2"
[ "$("$BIGPATCH" history --game $game | cut -d' ' -f1 | tr '\n' ' ')" = "0001 0003 " ] || fail "history after restore 2"
# Now nothing needs Kit A: restore 1 leaves Faces alone on the original.
"$BIGPATCH" restore 1 --game $game >/dev/null || fail "restore 1"
rm -rf reference && cp -r original reference && "$BIGPATCH" install --game reference --pack c.data >/dev/null
sums | cmp -s - <(sums reference) || fail "restore 1 differs from installing Faces alone"
"$BIGPATCH" restore 3 --game $game | grep -q "^restored install 0003 (Faces 3): " || fail "restore 3, the last"
sums | cmp -s - <(sums original) || fail "the game is not the original after every restore"
[ ! -e $game/bigpatch-backup ] || fail "journal folder left after every restore"

# The same pack again with --again.
"$BIGPATCH" install --game $game --pack a.data >/dev/null || fail "install Kit A again"
"$BIGPATCH" install --game $game --pack a.data --again >/dev/null || fail "install --again"
[ "$("$BIGPATCH" history --game $game | grep -c ' done .*Kit A 1.0')" -eq 2 ] || fail "history after --again"
# plan says what install does: the pack is installed already, unless --again.
"$BIGPATCH" plan --game $game --pack a.data >out.txt 2>err.txt && fail "plan of an installed pack succeeded"
[ ! -s out.txt ] && grep -qx "bigpatch: a.data is installed already: install 0002 (Kit A 1.0) is this pack, byte for byte; install would change nothing (--again plans it once more)" err.txt ||
    fail "plan of an installed pack: $(cat out.txt err.txt)"
"$BIGPATCH" plan --game $game --pack a.data --json 2>/dev/null | grep -q '"installedAlready": *{' || fail "plan --json of an installed pack"
"$BIGPATCH" plan --game $game --pack a.data --again | grep -q "^  adds a second data\\\\ini\\\\kit.ini; the game keeps reading the first, of install 0001 (Kit A 1.0)$" ||
    fail "plan of a third Kit A: $("$BIGPATCH" plan --game $game --pack a.data --again)"

# prune --keep 1: says what it would free, then frees it; the last install
# still restores, and restore --all then ends at the game as the pruned
# installs left it.
"$BIGPATCH" install --game $game --pack c.data >/dev/null || fail "install Faces for prune"
# The game as the installs to be pruned leave it.
rm -rf reference && cp -r $game reference && rm -rf reference/bigpatch-backup
"$BIGPATCH" install --game $game --pack b.data >/dev/null || fail "install Kit B for prune"
du_before=$(du -sb $game/bigpatch-backup | cut -f1)
cp -r $game/bigpatch-backup journals-before-prune
"$BIGPATCH" prune --keep 1 --game $game > out.txt || fail "prune without --yes"
grep -qE "^would free [0-9.]+ (bytes|KB|MB): the restore data of install 0001 \(Kit A 1\.0\), install 0002 \(Kit A 1\.0\), install 0003 \(Faces 3\)$" out.txt ||
    fail "prune without --yes: $(cat out.txt)"
diff -r journals-before-prune $game/bigpatch-backup >/dev/null || fail "prune without --yes changed the journals"
would=$(sed -n 's/^would free \([^:]*\):.*/\1/p' out.txt)
"$BIGPATCH" prune --keep 1 --yes --game $game > out.txt || fail "prune --yes"
grep -qxF "freed $would: install 0001 (Kit A 1.0), install 0002 (Kit A 1.0), install 0003 (Faces 3) can no longer be restored" out.txt ||
    fail "prune --yes: $(cat out.txt)"
du_after=$(du -sb $game/bigpatch-backup | cut -f1)
[ "$du_after" -lt "$du_before" ] || fail "prune freed nothing: $du_before -> $du_after bytes"
# Nothing forgotten: the pruned installs stay in history, with what they
# wrote; the same pack is still installed, and restore N of one says why it
# cannot be taken out.
"$BIGPATCH" history --game $game > out.txt
[ "$(awk '{print $1 "-" $2}' out.txt | tr '\n' ' ')" = "0001-pruned 0002-pruned 0003-pruned 0004-done " ] ||
    fail "history after prune: $(cat out.txt)"
grep -q "^0003  pruned .* Faces 3 .*0 bytes of restore data, sha256 [0-9a-f]\{64\}$" out.txt || fail "history names a pruned install: $(cat out.txt)"
# history N: what a pruned install wrote is still told, record by record.
"$BIGPATCH" history 3 --game $game > out.txt || fail "history 3"
[ "$(head -1 out.txt | awk '{print $1, $2}')" = "0003 pruned" ] && grep -qxF "  add data\\ini\\face.ini to data/zdata_03.big" out.txt &&
    grep -qx "  copy kits_readme.txt" out.txt && grep -qx "  changed kits_readme.txt" out.txt || fail "history 3: $(cat out.txt)"
"$BIGPATCH" history 3 --json --game $game | grep -q '"entry": *"data\\\\ini\\\\face.ini"' || fail "history 3 --json"
"$BIGPATCH" history 9 --game $game >/dev/null 2>err.txt; [ $? -eq 2 ] && grep -q "the recorded installs are 1, 2, 3, 4" err.txt ||
    fail "history 9: $(cat err.txt)"
cp -r $game before-again
"$BIGPATCH" install --game $game --pack c.data >/dev/null 2>err.txt && fail "a pruned pack installed again without --again"
grep -q "c.data is installed already: install 0003 (Faces 3)" err.txt || fail "same pack after prune: $(cat err.txt)"
"$BIGPATCH" restore 1 --game $game >/dev/null 2>err.txt && fail "restore 1 of a pruned install succeeded"
grep -q "install 0001 (Kit A 1.0) was pruned: its restore data was dropped" err.txt || fail "restore 1 after prune: $(cat err.txt)"
diff -r before-again $game >/dev/null || fail "a refused install or restore after prune changed the game"
"$BIGPATCH" restore --all --game $game > out.txt || fail "restore --all after prune"
grep -qx "restored install 0004 (Kit B 2.0): 3 files put back, 0 removed" out.txt || fail "restore --all after prune: $(cat out.txt)"
sums | cmp -s - <(sums reference) || fail "restore --all after prune is not the game as the pruned installs left it"
"$BIGPATCH" restore --game $game >/dev/null 2>&1 && fail "a restore with nothing left succeeded"
"$BIGPATCH" prune --keep 0 --game $game | grep -q "^nothing to drop" || fail "prune with nothing left to drop"
[ "$("$BIGPATCH" history --game $game | wc -l)" = 3 ] || fail "the pruned installs left history after restore --all"
finish
