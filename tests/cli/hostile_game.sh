#!/bin/bash
# A game folder that someone has filled with traps: a pipe where an archive
# should be, links out of the backup folder and round in loops. Every
# command ends (each runs under a 10 s timeout, whose status 124 would
# mean it hung), says what is wrong, and touches nothing outside the game.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo d >/dev/null || die "demo"
game=d/game
pack=d/pack/files.data
cp -a $game pristine

# --- A pipe named like an archive --------------------------------------------

# Read, it would wait forever for a writer; every command refuses it at once.
for archive in zdata_01.big zdata_02.big; do
    rm -rf $game && cp -a pristine $game
    rm $game/data/$archive && mkfifo $game/data/$archive
    for command in "fat verify --game $game" "fat rebuild --game $game" "install --game $game --pack $pack"; do
        # shellcheck disable=SC2086
        timeout 10 "$BIGPATCH" $command >out.txt 2>err.txt
        status=$?
        [ $status -eq 1 ] || fail "$command with a pipe as $archive: status $status"
    done
    # The index commands name the pipe; the install says so in its own words.
    timeout 10 "$BIGPATCH" fat verify --game $game >/dev/null 2>err.txt
    grep -q "$archive: cannot open: not a regular file" err.txt || fail "fat verify, pipe $archive: $(cat err.txt)"
    [ -p $game/data/$archive ] || fail "the pipe $archive was replaced"
done
[ "$(find $game -newer pristine/data/fifa.fat -type f | wc -l)" -eq 0 ] || fail "a refused command wrote: $(find $game -newer pristine/data/fifa.fat -type f)"
rm -rf $game && cp -a pristine $game

# --- Links in the backup folder ------------------------------------------------

mkdir outside outside/deep
echo "not the game's" > outside/mine.txt
echo "nor this" > outside/deep/mine.txt
outside_sums() { (cd outside && find . -type f | sort | xargs md5sum); }
outside_sums > outside.txt

# An install's new\ replaced by a link out of the game: undoing the install
# removes the link, never what it leads to.
timeout 10 "$BIGPATCH" install --game $game --pack $pack >/dev/null || fail "install"
backup=$game/bigpatch-backup/0001
[ -d $backup ] || die "no backup folder at $backup"
rm -rf $backup/new && ln -s "$WORK/outside" $backup/new
ln -s "$WORK/outside/mine.txt" $backup/planted.txt
timeout 10 "$BIGPATCH" restore --game $game >/dev/null 2>err.txt
status=$?
[ $status -ne 124 ] || fail "restore with a linked new\\ hung"
outside_sums | cmp -s - outside.txt || fail "restore with a linked new\\ changed the folder outside: $(ls -R outside)"
# A link there is damage: the restore refuses it by name, and so does the
# next install's recovery, until someone looks.
[ $status -eq 1 ] || fail "restore with a link in the backup folder: status $status"
grep -q "is a symbolic link where bigpatch keeps its own folder" err.txt || fail "restore, linked new\\: $(cat err.txt)"
timeout 10 "$BIGPATCH" install --game $game --pack $pack >/dev/null 2>err.txt && fail "install over a linked new\\"
grep -q "symbolic link" err.txt || fail "install, linked new\\: $(cat err.txt)"
outside_sums | cmp -s - outside.txt || fail "install with a linked new\\ changed the folder outside"

# The backup folder itself a link out of the game: nothing is written there.
rm -rf $game && cp -a pristine $game
mkdir elsewhere && ln -s "$WORK/elsewhere" $game/bigpatch-backup
timeout 10 "$BIGPATCH" install --game $game --pack $pack >/dev/null 2>err.txt && fail "install through a linked backup folder"
tr "\n" " " <err.txt | grep -q "bigpatch-backup.*symbolic link" || fail "install, linked backup folder: $(cat err.txt)"
[ -z "$(ls elsewhere)" ] || fail "the install wrote through the linked backup folder: $(ls -R elsewhere)"
rm $game/bigpatch-backup

# Two links back to the folder that holds them: a walk through them would
# double at every level.
rm -rf $game && cp -a pristine $game
timeout 10 "$BIGPATCH" install --game $game --pack $pack >/dev/null || fail "install"
ln -s . $backup/again
ln -s .. $backup/up
timeout 10 "$BIGPATCH" restore --game $game >/dev/null 2>err.txt
status=$?
[ $status -ne 124 ] || fail "restore with looping links hung"
outside_sums | cmp -s - outside.txt || fail "restore with looping links changed the folder outside"
finish
