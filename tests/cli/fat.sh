#!/bin/bash
# bigpatch fat rebuild / dump / verify on the demo game.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo d >/dev/null || fail "demo"
game=d/game
index=$game/data/fifa.fat

"$BIGPATCH" fat verify --game $game >/dev/null || fail "the demo's index does not verify"
"$BIGPATCH" fat verify --game $game/ >/dev/null || fail "verify with a trailing separator"

cp $index before.fat
"$BIGPATCH" fat rebuild --game $game >/dev/null || fail "rebuild"
cmp -s $index before.fat || fail "a rebuild of an unchanged game changed the index"
"$BIGPATCH" fat rebuild --game $game/ -o other.fat >/dev/null || fail "rebuild -o"
cmp -s other.fat before.fat || fail "rebuild -o differs"
ls $game/data | grep -v '^zdata_[0-9][0-9]\.b\(ig\|h\)$' | grep -qv '^fifa\.fat$' && fail "stray files: $(ls $game/data)"

# The dump shows the header and every record.
count=$("$BIGPATCH" fat dump $index | sed -n 's/^records *//p')
[ "$count" -gt 0 ] || fail "dump: record count $count"
size=$(stat -c %s $index)
[ "$size" -eq $((1612 + 20 * count)) ] || fail "index of $size bytes for $count records"
lines=$("$BIGPATCH" fat dump $index | grep -c '^ *[0-9]\+ 0x')
[ "$lines" -eq "$count" ] || fail "dump shows $lines of $count records"
"$BIGPATCH" fat dump $index --json | grep -q '"count": '"$count" || fail "json count"
[ "$("$BIGPATCH" fat dump $index --json | grep -c '"compressed": true')" -gt 0 ] || fail "json: no compressed record"

# An archive changed behind the index's back: verify names the records.
# (one entry "a.txt" of 3 bytes, in archive 18, which the demo leaves out)
printf 'BIGF\x29\0\0\0\0\0\0\x01\0\0\0\x26\0\0\0\x26\0\0\0\x03a.txt\0L253\0\0\0\0abc' > $game/data/zdata_18.big
out=$("$BIGPATCH" fat verify --game $game 2>err.txt)
[ $? -eq 1 ] || fail "verify of a stale index succeeded"
grep -q "does not match" err.txt || fail "verify message: $(cat err.txt)"
echo "$out" | grep -q "missing from the index: archive 18 entry 0" || fail "verify does not name the new record: $out"
"$BIGPATCH" fat rebuild --game $game >/dev/null && "$BIGPATCH" fat verify --game $game >/dev/null || fail "rebuilt index verifies"
cp $index good.fat

# A record changed in the index: its number is named.
cp good.fat $index
printf '\x07' | dd of=$index bs=1 seek=$((1608 + 20 * 2 + 12)) conv=notrunc status=none
out=$("$BIGPATCH" fat verify --game $game 2>/dev/null)
[ $? -eq 1 ] || fail "verify of a changed record succeeded"
echo "$out" | grep -q "^record 2: " || fail "verify does not name record 2: $out"
cp good.fat $index

# A damaged archive: the rebuild fails naming it, the index stays as it was.
cp $game/data/zdata_04.big zdata_04.saved
head -c 30 zdata_04.saved > $game/data/zdata_04.big
"$BIGPATCH" fat rebuild --game $game >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "rebuild over a damaged archive succeeded"
grep -q "zdata_04.big" err.txt || fail "the damaged archive is not named: $(cat err.txt)"
cmp -s $index good.fat || fail "a failed rebuild changed the index"
ls $game/data | grep -qv '^\(zdata_[0-9][0-9]\.b\(ig\|h\)\|fifa\.fat\)$' && fail "a failed rebuild left: $(ls $game/data)"
"$BIGPATCH" fat verify --game $game >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "verify over a damaged archive succeeded"
grep -q "zdata_04.big" err.txt || fail "verify does not name the damaged archive: $(cat err.txt)"
cp zdata_04.saved $game/data/zdata_04.big

# No index at all.
rm $index
"$BIGPATCH" fat verify --game $game >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "verify without an index succeeded"
grep -q "no index" err.txt || fail "missing index message: $(cat err.txt)"

# A game without archives gets the empty index of 1612 bytes.
mkdir -p empty/data
"$BIGPATCH" fat rebuild --game empty >/dev/null || fail "rebuild of an empty game"
[ "$(stat -c %s empty/data/fifa.fat)" = 1612 ] || fail "empty index size"
[ "$(od -An -tx1 -N12 empty/data/fifa.fat | tr -d ' \n')" = "42464154622c020063000000" ] || fail "empty index header"

"$BIGPATCH" fat rebuild --game nowhere >/dev/null 2>&1
[ $? -eq 1 ] || fail "rebuild of a missing game folder"
"$BIGPATCH" fat dump good.fat.missing >/dev/null 2>&1
[ $? -eq 1 ] || fail "dump of a missing file"
"$BIGPATCH" fat dump d/pack/files.data >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "dump of something else"
"$BIGPATCH" fat verify --bogus >/dev/null 2>&1
[ $? -eq 2 ] || fail "usage error"
for c in rebuild dump verify; do "$BIGPATCH" fat $c --help | grep -q -- "--help" || fail "fat $c --help"; done
finish
