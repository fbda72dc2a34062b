#!/bin/bash
# restore N as a player meets it: --force and --all go with restore alone
# (a usage error, nothing changed); a file changed or deleted since an
# install wrote it stops restore N, the last install's as any other's,
# naming the file and changing nothing; the install taken out needs no
# copy of its own pack.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo d >/dev/null || die "demo"
game=d/game
pack=d/pack/files.data
cp -r $game original
# Every file of the game folder, the journals and kept copies too.
everything() { (cd $game && find . -type f -print | sort | xargs md5sum); }
for again in "" --again --again; do
    # shellcheck disable=SC2086
    "$BIGPATCH" install --game $game --pack $pack $again >/dev/null || die "install of the demo pack"
done
everything >three.txt
cp $game/readme_demo_pack.txt saved.txt

# --force and --all with a number: usage errors (status 2), nothing changed.
for args in "2 --force" "3 --force" "--force 1" "2 --all" "3 --all" "--all 1"; do
    # shellcheck disable=SC2086
    "$BIGPATCH" restore $args --game $game >out.txt 2>err.txt
    status=$?
    [ $status -eq 2 ] || fail "restore $args: exit status $status, not 2: $(cat err.txt)"
    grep -q "goes with restore alone, not with an install's number" err.txt || fail "restore $args: $(cat err.txt)"
    everything | cmp -s - three.txt || fail "restore $args changed the game folder"
done

# A number as history lists it (0003) or as typed short (3) is taken; what
# is not digits alone is a usage error naming it, nothing changed.
for args in 3x +3 0x3 3.0 0 00; do
    "$BIGPATCH" restore $args --game $game >out.txt 2>err.txt
    status=$?
    [ $status -eq 2 ] || fail "restore $args: exit status $status, not 2: $(cat err.txt)"
    grep -qF "$args is not an install number" err.txt || fail "restore $args: $(cat err.txt)"
    everything | cmp -s - three.txt || fail "restore $args changed the game folder"
done

# A file the installs wrote, changed or deleted by the player: restore N is
# refused naming it, for the last install as for one under later ones.
for number in 3 2 1; do
    for change in rewrite delete; do
        case $change in
        rewrite) rm $game/readme_demo_pack.txt && echo "the player's own readme" >$game/readme_demo_pack.txt ;;
        delete) rm $game/readme_demo_pack.txt ;;
        esac
        everything >changed.txt
        "$BIGPATCH" restore $number --game $game >out.txt 2>err.txt
        status=$?
        [ $status -eq 1 ] || fail "restore $number over a ${change}d file: exit status $status"
        grep -q "readme_demo_pack.txt has changed since" err.txt || fail "restore $number, ${change}d: $(cat err.txt)"
        grep -qF "nothing of install 000$number" err.txt || fail "restore $number, ${change}d: $(cat err.txt)"
        everything | cmp -s - changed.txt || fail "restore $number refused over a ${change}d file changed the game folder"
        cp saved.txt $game/readme_demo_pack.txt
        everything | cmp -s - three.txt || die "the file could not be put back as the install wrote it"
    done
done

# Install 2's own kept pack gone: taking install 2 out needs it not.
rm $game/bigpatch-backup/0002/pack
"$BIGPATCH" restore 2 --game $game >out.txt 2>err.txt || fail "restore 2 without its own kept pack: $(cat err.txt)"
grep -q "^restored install 0002 " out.txt || fail "restore 2 without its own kept pack: $(cat out.txt)"
"$BIGPATCH" fat verify --game $game >/dev/null || fail "the index after restore 2"
"$BIGPATCH" restore 0003 --game $game >out.txt 2>err.txt || fail "restore 0003: $(cat err.txt)"
grep -q "^restored install 0003 " out.txt || fail "restore 0003: $(cat out.txt)"
"$BIGPATCH" history --game $game | grep -q "^0003 " && fail "restore 0003 left install 0003 in the history"
"$BIGPATCH" restore --all --game $game >/dev/null || fail "restore --all"
diff -r original $game >/dev/null || fail "the game after every restore: $(diff -rq original $game)"
finish
