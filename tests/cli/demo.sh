#!/bin/bash
# bigpatch demo in a full game's shape at a small scale: 18 archives of
# uneven size, RefPack and plain entries, the same bytes for the same seed
# (the entries are made on several threads), other bytes for another seed,
# an index that verifies.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo a --scale 0.005 --no-pack >/dev/null || fail "demo a"
"$BIGPATCH" demo b --scale 0.005 --no-pack >/dev/null || fail "demo b"
"$BIGPATCH" demo c --scale 0.005 --no-pack --seed 7 >/dev/null || fail "demo c"
[ "$(ls a/game/data | grep -c '^zdata_[0-9][0-9]\.big$')" -eq 18 ] || fail "archives: $(ls a/game/data)"
diff -r a b >/dev/null || fail "two demos of one seed differ"
cmp -s a/game/data/zdata_05.big c/game/data/zdata_05.big && fail "another seed made the same archive"
"$BIGPATCH" fat verify --game a/game >/dev/null || fail "the demo's index does not verify"
packed=$("$BIGPATCH" fat dump a/game/data/fifa.fat --json | grep -c '"compressed": true')
plain=$("$BIGPATCH" fat dump a/game/data/fifa.fat --json | grep -c '"compressed": false')
[ "$packed" -gt 0 ] && [ "$plain" -gt 0 ] || fail "RefPack entries: $packed, plain: $plain"
# Archives of uneven size, as a game's are.
sizes=$(stat -c %s a/game/data/zdata_*.big | sort -n)
[ "$(echo "$sizes" | tail -1)" -gt $((2 * $(echo "$sizes" | head -1))) ] || fail "archives of even size: $sizes"
# An archive that cannot be written: a folder stands where it goes. The
# message names it once, then says why.
mkdir -p blocked/game/data/zdata_01.big
"$BIGPATCH" demo blocked --no-pack --force >/dev/null 2>err.txt && fail "demo over a folder in the archive's place"
grep -q 'zdata_01\.big: ' err.txt || fail "the failure does not name the archive: $(cat err.txt)"
[ "$(grep -o 'zdata_01\.big' err.txt | wc -l)" -eq 1 ] || fail "the archive named more than once: $(cat err.txt)"

# An existing game is never written over unasked: exit 1, nothing changed;
# --force writes the demo over it.
mkdir -p kept/game && echo "my save" > kept/game/career.sav
"$BIGPATCH" demo kept >/dev/null 2>err.txt; status=$?
[ $status -eq 1 ] || fail "demo over an existing game: exit $status"
grep -q 'kept/game already exists; --force' err.txt || fail "demo over an existing game: $(cat err.txt)"
[ "$(ls kept/game)" = "career.sav" ] && [ ! -e kept/pack ] || fail "demo over an existing game changed it: $(ls -R kept)"
"$BIGPATCH" demo kept --force >/dev/null || fail "demo --force over an existing game"
[ -f kept/game/data/fifa.fat ] && [ -f kept/pack/files.data ] || fail "demo --force made no game"
"$BIGPATCH" demo kept >/dev/null 2>&1 && fail "demo over an existing demo"

# The small demo's pack: the same bytes for one seed, the script first, its
# records every kind over two archives, and nothing its own check objects to.
"$BIGPATCH" demo p >/dev/null || fail "demo p"
"$BIGPATCH" demo q >/dev/null || fail "demo q"
cmp -s p/pack/files.data q/pack/files.data || fail "two demo packs of one seed differ"
"$BIGPATCH" big list p/pack/files.data | sed -n 2p | grep -q ' install.exec$' || fail "install.exec is not the first entry"
"$BIGPATCH" pack show p/pack/files.data --json >show.json || fail "pack show of the demo pack"
json_check show.json '
kinds = [(r["kind"], r["target"]) for r in doc["records"]]
assert kinds == [("copy", ""), ("copy", "docs\\"), ("add", "data\\zdata_02.big"), ("replace", "data\\zdata_02.big"),
                 ("add", "data\\zdata_02.big"), ("replace", "data\\zdata_03.big"), ("replace", "data\\zdata_03.big")], kinds
assert all(r["entry"] is not None for r in doc["records"]) and doc["otherEntries"] == [], doc
assert doc["script"] == {"index": 0, "size": 402 * 7}, doc["script"]
' || fail "the demo pack's records"
"$BIGPATCH" pack check p/pack/files.data --game p/game >check.txt 2>&1 || fail "check of the demo pack: $(cat check.txt)"
grep -q "no errors, 0 warnings" check.txt || fail "the demo pack's check: $(cat check.txt)"
finish
