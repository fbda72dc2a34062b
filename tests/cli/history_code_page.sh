#!/bin/bash
# An install's journal keeps the ANSI code page its file names were written
# in, and a later run under another code page acts on the files the install
# wrote: recovery puts each kept copy back under its own name, restore
# removes the files it made; a name the run's code page cannot spell stops
# the run with the journal and the game untouched.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo d --no-pack >/dev/null || die "demo"
game=d/game
cp -r $game original
reset() { rm -rf $game && cp -r original $game; }
bp() { local codepage=$1; shift; "$BIGPATCH" --codepage "$codepage" "$@" >out 2>err; }
journal=$game/bigpatch-backup/0001/journal

# 1252's D8 and F8 are "Ø" and "ø"; 1257 spells them C6/B8 and reads D8 and
# F8 as "Ų" and "ų". "Øre.txt" is the game's, "smørbrød.txt" the pack's own.
mkdir -p files
echo new >"files/Øre.txt"
echo made >"files/smørbrød.txt"
make_script files/install.exec "$(printf '\xd8re.txt')||0|0" "$(printf 'sm\xf8rbr\xf8d.txt')||0|0"
"$BIGPATCH" --codepage 1252 big create nordic.data files/install.exec "files/Øre.txt" "files/smørbrød.txt" \
    >/dev/null || die "big create nordic.data"
listing() { (cd $game && find . -path ./bigpatch-backup -prune -o -type f -print | LC_ALL=C sort); }
fresh() {
    reset
    echo old >"$game/Øre.txt"
    bp 1252 install --game $game --pack nordic.data || die "install under 1252: $(cat err)"
}

# An install ended mid-swap (its journal says swapping, every file in
# place), recovered by a run under 1257.
echo old >"$game/Øre.txt"
listing >before.txt
fresh
grep -qx "codepage 1252" $journal || fail "the journal records no code page: $(head -5 $journal)"
sed -i 's/^state done$/state swapping/' $journal
if bp 1257 history --game $game; then
    [ "$(cat "$game/Øre.txt" 2>/dev/null)" = old ] && [ ! -e "$game/Ųre.txt" ] &&
        ok "recovery under 1257 puts Øre.txt back as itself" ||
        fail "recovery under 1257: $(listing | grep -a 're.txt')"
    [ ! -e "$game/smørbrød.txt" ] && ok "recovery under 1257 removes smørbrød.txt" ||
        fail "recovery under 1257 left smørbrød.txt"
    listing | cmp -s - before.txt || fail "after the recovery: $(diff before.txt <(listing))"
else
    fail "history under 1257 after the interrupted install: $(cat err)"
fi

# restore under 1257 of the install made under 1252: both files go, as said.
reset
bp 1252 install --game $game --pack nordic.data || die "install of two new files: $(cat err)"
if bp 1257 restore --game $game --force; then
    grep -q "2 removed" out || fail "restore --force under 1257 says: $(cat out)"
    [ ! -e "$game/Øre.txt" ] && [ ! -e "$game/smørbrød.txt" ] &&
        ok "restore --force under 1257 removes the two files it says it removes" ||
        fail "restore --force under 1257 left: $(listing | grep -a '\.txt$' | grep -av readme)"
else
    fail "restore --force under 1257: $(cat err)"
fi
bp 1252 install --game $game --pack nordic.data || die "install again: $(cat err)"
bp 1257 restore --game $game && [ ! -e "$game/Øre.txt" ] && ok "restore under 1257 needs no --force" ||
    fail "restore under 1257: $(cat err)"

# "é" has no spelling in 1251: the run says so and changes nothing, and a
# run under the journal's code page then recovers the install.
echo new >files/café.txt
make_script files/install.exec "$(printf 'caf\xe9.txt')||0|0"
"$BIGPATCH" --codepage 1252 big create cafe.data files/install.exec files/café.txt >/dev/null ||
    die "big create cafe.data"
reset
echo old >$game/café.txt
bp 1252 install --game $game --pack cafe.data || die "install of cafe.data: $(cat err)"
sed -i 's/^state done$/state swapping/' $journal
cp $journal journal.before
if bp 1251 history --game $game; then
    fail "a run under 1251 went on with a name it cannot spell: $(cat out)"
else
    grep -q 'bigpatch-backup.0001.journal' err &&
        grep -qF 'its file names are in code page 1252, and "caf%E9.txt" has no spelling in code page 1251 of this run' err &&
        ok "a run under 1251 names the journal and the code page" || fail "under 1251: $(cat err)"
    [ ! -e "$game/cafй.txt" ] && [ "$(cat $game/café.txt)" = new ] && cmp -s $journal journal.before &&
        ok "a run under 1251 leaves the journal and the game as they were" ||
        fail "under 1251 the game changed: $(listing | grep -a caf)"
fi
bp 1252 history --game $game && [ "$(cat $game/café.txt)" = old ] && [ ! -e $journal ] &&
    ok "a run under 1252 then recovers the install" || fail "recovery under 1252: $(cat err)"

# A journal written before the line reads as the run's code page, as ever.
bp 1252 install --game $game --pack cafe.data || die "install of cafe.data again: $(cat err)"
sed -i '/^codepage /d' $journal
bp 1252 restore --game $game && [ "$(cat $game/café.txt)" = old ] &&
    ok "a journal without a code page line is read in the run's" || fail "old journal: $(cat err)"

finish
