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
grep -q '^change data\\zdata_02.big (archive, ' plan.txt || fail "plan: zdata_02 change missing"
grep -q '^create readme_demo_pack.txt ' plan.txt || fail "plan: created file missing"
[ "$(tail -2 plan.txt | head -1 | cut -d' ' -f1)" = index ] || fail "plan: the index is not the last file"
"$BIGPATCH" plan --game $game --pack $pack --json | grep -q '"ok": true' || fail "plan --json"

"$BIGPATCH" history --game $game | grep -q "no installs recorded" || fail "history of a fresh game"
"$BIGPATCH" restore --game $game 2>err.txt && fail "restore with nothing to undo succeeded"
grep -q "nothing to undo" err.txt || fail "restore message: $(cat err.txt)"

"$BIGPATCH" install --game $game --pack $pack >/dev/null || fail "install"
sums > once.txt
"$BIGPATCH" install --game $game --pack $pack >/dev/null || fail "second install"
"$BIGPATCH" install --game $game/ --pack $pack >/dev/null || fail "third install"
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

# A run that fails before any record changes nothing; plan says so too.
"$BIGPATCH" install --game $game --pack /nonexistent >/dev/null 2>err.txt && fail "install of a missing pack"
grep -qx "error #0" err.txt || fail "missing pack: $(cat err.txt)"
"$BIGPATCH" plan --game $game --pack /nonexistent >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "plan of a missing pack: status"
grep -qx "error #0" err.txt || fail "plan of a missing pack: $(cat err.txt)"
sums | cmp -s - before.txt || fail "failed runs changed the game"
finish
