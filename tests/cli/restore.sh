#!/bin/bash
# bigpatch plan, install, history and restore on the demo game: the plan
# tells what the install does, restore gives back every byte, and a file
# changed since is never overwritten without --force.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo d >/dev/null || fail "demo"
game=d/game
pack=d/pack/files.data
sums() { (cd $game && find . -path ./bigpatch-backup -prune -o -type f -print | sort | xargs md5sum); }
sums > before.txt

# The plan changes nothing and names what the install will touch.
"$BIGPATCH" plan --game $game --pack $pack > plan.txt || fail "plan of the demo pack failed"
sums | cmp -s - before.txt || fail "plan changed the game"
[ ! -e $game/bigpatch-backup ] || fail "plan made the journal folder"
grep -q '^record 1: copy ' plan.txt || fail "plan: record 1: $(head -1 plan.txt)"
grep -q '^record [0-9]*: replace ' plan.txt || fail "plan shows no replace"
grep -q '^change data/zdata_02.big (archive, ' plan.txt || fail "plan: zdata_02 change missing"
grep -q '^create readme_demo_pack.txt ' plan.txt || fail "plan: created file missing"
[ "$(tail -2 plan.txt | head -1 | cut -d' ' -f1)" = index ] || fail "plan: the index is not the last file"
"$BIGPATCH" plan --game $game --pack $pack --json | grep -q '"ok": true' || fail "plan --json"

"$BIGPATCH" history --game $game | grep -q "no installs recorded" || fail "history of a fresh game"
"$BIGPATCH" restore --game $game 2>err.txt && fail "restore with nothing to undo succeeded"
grep -q "nothing to undo" err.txt || fail "restore message: $(cat err.txt)"

"$BIGPATCH" install --game $game --pack $pack >/dev/null || fail "install"
sums > once.txt
# The same pack again is refused, naming the install it is, unless --again.
"$BIGPATCH" install --game $game --pack $pack >out.txt 2>err.txt && fail "the same pack twice was installed"
grep -q "is installed already: install 0001 (.*files.data) is this pack" err.txt || fail "same pack: $(cat err.txt)"
grep -q "Setup complete" out.txt && fail "a refused install said Setup complete"
sums | cmp -s - once.txt || fail "a refused install changed the game"
"$BIGPATCH" install --game $game --pack $pack --again >/dev/null || fail "second install"
"$BIGPATCH" install --game $game/ --pack $pack --again >/dev/null || fail "third install"
[ "$("$BIGPATCH" history --game $game | grep -c ' done ')" -eq 3 ] || fail "history: $("$BIGPATCH" history --game $game)"
"$BIGPATCH" fat verify --game $game >/dev/null || fail "index after three installs"

# One restore goes back one install; --all to the game before the first.
"$BIGPATCH" restore --game $game >/dev/null || fail "restore"
"$BIGPATCH" restore --game $game >/dev/null || fail "restore"
sums | cmp -s - once.txt || fail "two restores of three installs differ from one install"
"$BIGPATCH" restore --game $game --all >/dev/null || fail "restore --all"
sums | cmp -s - before.txt || fail "restore --all did not give back every byte"
[ ! -e $game/bigpatch-backup ] || fail "journal folder left after restore --all"

# A file changed since the install is not overwritten without --force.
"$BIGPATCH" install --game $game --pack $pack >/dev/null || fail "install again"
echo "my own change" > $game/readme_demo_pack.txt
sums > changed.txt
"$BIGPATCH" restore --game $game 2>err.txt && fail "restore over a changed file succeeded"
grep -q "readme_demo_pack.txt has changed since install 0001" err.txt || fail "restore message: $(cat err.txt)"
sums | cmp -s - changed.txt || fail "a refused restore changed the game"
"$BIGPATCH" restore --game $game --force >/dev/null || fail "restore --force"
sums | cmp -s - before.txt || fail "restore --force did not give back every byte"

# A kept file gone from the backup folder (a disk clean-up, an antivirus):
# restore says so and changes nothing; --force puts back every other file
# and names the one it could not. (The first replaced file is an archive:
# its header file and the index are made again to describe it.)
"$BIGPATCH" install --game $game --pack $pack >/dev/null || fail "install for the lost kept file"
sums > installed.txt
# file KIND EXISTED OLDSIZE NEWSIZE HASH STAGED BACKUP RELATIVE: the first replaced file.
read -r kept lost < <(awk '$1 == "file" && $3 == 1 { print $8, $9; exit }' $game/bigpatch-backup/0001/journal)
rm "$game/bigpatch-backup/0001/${kept//\\//}"
"$BIGPATCH" restore --game $game >out.txt 2>err.txt && fail "restore without a kept file succeeded: $(cat out.txt)"
grep -qF "${lost//\\//} cannot be put back: its kept copy" err.txt && grep -q "is missing" err.txt ||
    fail "restore without a kept file: $(cat err.txt)"
grep -qF "nothing of install 0001" err.txt || fail "restore without a kept file: $(cat err.txt)"
sums | cmp -s - installed.txt || fail "a restore refused for a lost kept file changed the game"
"$BIGPATCH" history --game $game | grep -q '^0001  done ' || fail "history after a refused restore"
"$BIGPATCH" restore --game $game --force >out.txt 2>err.txt && fail "restore --force without a kept file: status 0"
grep -qF "$lost was not put back" err.txt || fail "restore --force without a kept file: $(cat err.txt)"
grep -q "^partly restored install 0001" out.txt || fail "restore --force without a kept file: $(cat out.txt)"
lostpath=./${lost//\\//}
diff <(sums) before.txt | grep '^[<>]' | grep -vF -e " $lostpath" -e " ${lostpath%.big}.bh" -e " ./data/fifa.fat" &&
    fail "restore --force left more than $lost changed"
"$BIGPATCH" fat verify --game $game >/dev/null || fail "restore --force left an index that does not describe $lost"
grep -F " $lostpath" installed.txt | cmp -s - <(sums | grep -F " $lostpath") || fail "restore --force changed $lost"
[ ! -e $game/bigpatch-backup ] || fail "journal folder left after restore --force"
rm -rf d && "$BIGPATCH" demo d >/dev/null || fail "demo again"
sums | cmp -s - before.txt || fail "the demo game made again differs"

# Install numbers past four digits: listed in order, the later undone first.
"$BIGPATCH" install --game $game --pack $pack >/dev/null || fail "install before 9999"
mv $game/bigpatch-backup/0001 $game/bigpatch-backup/9999
"$BIGPATCH" install --game $game --pack $pack --again >/dev/null || fail "install 10000"
"$BIGPATCH" history --game $game | cut -d' ' -f1 > numbers.txt
printf '9999\n10000\n' | cmp -s - numbers.txt || fail "history of 9999 and 10000: $(cat numbers.txt)"
"$BIGPATCH" history --game $game --json > history.json || fail "history --json"
json_check history.json '
installs = doc["installs"]
assert [i["number"] for i in installs] == [9999, 10000], installs
for i in installs:
    assert i["state"] == "done" and i["pack"].endswith("files.data") and i["records"] > 0, i
    assert i["filesChanged"] + i["filesCreated"] > 0 and isinstance(i["time"], int), i
' || fail "history --json: $(cat history.json)"
"$BIGPATCH" restore --game $game | grep -q "^restored install 10000 " || fail "restore of 10000"
"$BIGPATCH" restore --game $game | grep -q "^restored install 9999 " || fail "restore of 9999"
sums | cmp -s - before.txt || fail "restoring 10000 and 9999 did not give back every byte"

# A run that fails before any record changes nothing; plan says so too.
"$BIGPATCH" install --game $game --pack /nonexistent >/dev/null 2>err.txt && fail "install of a missing pack"
grep -qx "error #0" err.txt || fail "missing pack: $(cat err.txt)"
"$BIGPATCH" plan --game $game --pack /nonexistent >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "plan of a missing pack: status"
grep -qx "error #0" err.txt || fail "plan of a missing pack: $(cat err.txt)"
sums | cmp -s - before.txt || fail "failed runs changed the game"

# restore and history take the game's lock, as an install does: while
# another command holds it they wait, then fail naming it, changing nothing.
"$BIGPATCH" install --game $game --pack $pack >/dev/null || fail "install before the lock case"
installed=$(sums)
flock $game/bigpatch-backup/lock sleep 3 &
holder=$!
sleep 0.3
for command in restore history; do
    BIGPATCH_LOCK_WAIT_MS=300 "$BIGPATCH" $command --game $game >/dev/null 2>err.txt && fail "$command while the game is locked"
    tr '\n' ' ' <err.txt | grep -q "bigpatch-backup.lock" || fail "$command while locked: $(cat err.txt)"
done
wait $holder
[ "$(sums)" = "$installed" ] || fail "a refused restore changed the game"
# An empty install number (a script's unset variable) is a usage error,
# never the last install.
"$BIGPATCH" restore --game $game "" >/dev/null 2>err.txt
[ $? -eq 2 ] || fail "restore \"\": status, not 2 ($(cat err.txt))"
[ "$(sums)" = "$installed" ] || fail "restore \"\" changed the game"
"$BIGPATCH" restore --game $game >/dev/null || fail "restore once the lock is free"
sums | cmp -s - before.txt || fail "restore after the lock case"

# The kept copies' folder in other letters (copied back by an archiver, or
# from a FAT disk): each kept copy is found whatever its case.
"$BIGPATCH" install --game $game --pack $pack >/dev/null || fail "install before the case of OLD"
last=$(ls $game/bigpatch-backup | grep -E '^[0-9]+$' | tail -1)
mv "$game/bigpatch-backup/$last/old" "$game/bigpatch-backup/$last/OLD" || fail "no kept copies in old"
"$BIGPATCH" restore --game $game >/dev/null 2>err.txt || fail "restore with the kept copies in OLD: $(cat err.txt)"
sums | cmp -s - before.txt || fail "restore with the kept copies in OLD did not give the game back"
finish
