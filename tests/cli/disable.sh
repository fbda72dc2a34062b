#!/bin/bash
# disable, enable and top as a player meets them: each leaves the game byte
# for byte as the restore and install they stand for leave a copy of it;
# history shows a disabled install; every refusal names the install, the
# file or the cause, and changes nothing.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo d --no-pack >/dev/null || die "demo"
game=d/game
# The game's own files, bigpatch's folder aside; and everything, for the
# refusals.
sums() { (cd "${1:-$game}" && find . -path ./bigpatch-backup -prune -o -type f -print | sort | xargs md5sum); }
everything() { (cd $game && find . -type f ! -name lock -print | sort | xargs md5sum); }

# Kit A replaces a game entry and adds one; Faces adds one and copies a file
# over Kit A's; Fouls replaces the entry Kit A replaced; Kit B replaces the
# entry only Kit A added.
mkdir -p a b c f && echo "Kit A foul" >a/foul.ini && echo "Kit A kit" >a/kit.ini && echo "A readme" >a/readme.txt
echo "faces" >c/face.ini && echo "C readme" >c/readme.txt && echo "Fouls foul" >f/foul.ini && echo "B kit" >b/kit.ini
cat >a/manifest.txt <<'EOF'
name "Kit A"
version 1.0
replace data\ini\foul_00060.ini data\zdata_02.big foul.ini
add     data\ini\kit.ini        data\zdata_02.big kit.ini
copy    kits_readme.txt         ""                readme.txt
EOF
cat >c/manifest.txt <<'EOF'
name Faces
version 3
add  data\ini\face.ini data\zdata_03.big face.ini
copy kits_readme.txt   ""                readme.txt
EOF
cat >f/manifest.txt <<'EOF'
name Fouls
version 1
replace data\ini\foul_00060.ini data\zdata_02.big foul.ini
EOF
cat >b/manifest.txt <<'EOF'
name "Kit B"
version 2.0
replace data\ini\kit.ini data\zdata_02.big kit.ini
EOF
cp -r d d0
for p in a b c f; do "$BIGPATCH" pack build $p/manifest.txt -o $p.data >/dev/null 2>err.txt || die "build $p: $(cat err.txt)"; done
for p in a c f; do "$BIGPATCH" install --game $game --pack $p.data >/dev/null 2>&1 || die "install $p"; done
cp -r d three

# A copy of the three installs, with `restore N` and installs on it: what
# the command under test must leave.
expect() {
    rm -rf want && cp -r three want
    "$BIGPATCH" restore "$1" --game want/game >/dev/null 2>&1 || die "restore $1 on the copy"
    shift
    for p in "$@"; do "$BIGPATCH" install --game want/game --pack "$p" --again >/dev/null 2>&1 || die "install $p on the copy"; done
}
reset() { rm -rf d && cp -r three d; }
state_of() {
    "$BIGPATCH" history --game $game --json | python3 -c "
import json, sys
print(' '.join('%d:%s' % (i['number'], i['state']) for i in json.load(sys.stdin)['installs']))"
}

# disable N: the game as restore N leaves it; the record and the pack stay.
for n in 1 2 3; do
    reset
    expect $n
    "$BIGPATCH" disable $n --game $game >out.txt 2>err.txt || fail "disable $n: $(cat err.txt)"
    grep -q "^disabled install 000$n .*its pack is kept (bigpatch enable $n installs it again)" out.txt ||
        fail "disable $n said: $(cat out.txt)"
    [ "$(sums)" = "$(sums want/game)" ] || fail "disable $n: the game is not as restore $n leaves it"
    [ -f $game/bigpatch-backup/000$n/pack ] || fail "disable $n: the kept pack is gone"
    "$BIGPATCH" history --game $game | grep -q "^000$n  disabled " || fail "disable $n: history: $("$BIGPATCH" history --game $game)"
    "$BIGPATCH" fat verify --game $game >/dev/null || fail "disable $n: the index"
    # Nothing counts it as an owner.
    "$BIGPATCH" conflicts --game $game >conflicts.txt 2>&1
    grep -q "install 000$n" conflicts.txt && fail "disable $n: conflicts still name it: $(cat conflicts.txt)"
done
[ "$(state_of)" = "1:done 2:done 3:disabled" ] || fail "history --json after disable 3: $(state_of)"

# enable N: as installing its pack again on top; the disabled record goes.
pack_of=(x a.data c.data f.data)
for n in 1 2 3; do
    reset
    "$BIGPATCH" disable $n --game $game >/dev/null 2>&1 || die "disable $n"
    expect $n "${pack_of[$n]}"
    "$BIGPATCH" enable $n --game $game >out.txt 2>err.txt || fail "enable $n: $(cat err.txt)"
    grep -q "^enabled install 000$n .*installed again on top, as 0004" out.txt || fail "enable $n said: $(cat out.txt)"
    [ "$(sums)" = "$(sums want/game)" ] || fail "enable $n: the game is not as restore $n and an install of its pack leave it"
    [ -d $game/bigpatch-backup/000$n ] && fail "enable $n: the disabled record stays"
    [ -f $game/bigpatch-backup/0004/pack ] || fail "enable $n: the new install kept no pack"
done
"$BIGPATCH" history --game $game --json | grep -q '"pack": *"f.data"' || fail "enable: the pack is not recorded as it was given"

# top N: as restore N, then its pack installed again; the last is on top already.
for n in 1 2; do
    reset
    expect $n "${pack_of[$n]}"
    "$BIGPATCH" top $n --game $game >out.txt 2>err.txt || fail "top $n: $(cat err.txt)"
    grep -q "^moved install 000$n .* to the top: taken out (.*), then installed again as 0004" out.txt ||
        fail "top $n said: $(cat out.txt)"
    [ "$(sums)" = "$(sums want/game)" ] || fail "top $n: the game is not as restore $n and an install of its pack leave it"
done
reset
everything >before.txt
"$BIGPATCH" top 3 --game $game >out.txt 2>&1 || fail "top 3: $(cat out.txt)"
grep -q "install 0003 (Fouls 1) is on top already" out.txt || fail "top 3 said: $(cat out.txt)"
everything | cmp -s - before.txt || fail "top of the top install changed the game folder"

# Refusals: each names its cause, with the status of its kind, and changes nothing.
reset
"$BIGPATCH" disable 2 --game $game >/dev/null 2>&1 || die "disable 2"
cp -r d two
refused() {  # STATUS TEXT COMMAND...
    local status=$1 text=$2
    shift 2
    everything >before.txt
    "$BIGPATCH" "$@" --game $game >out.txt 2>err.txt
    local got=$?
    [ $got -eq "$status" ] || fail "$*: exit status $got, not $status: $(cat err.txt)"
    grep -qF -- "$text" err.txt || fail "$*: $(cat err.txt)"
    everything | cmp -s - before.txt || fail "$* changed the game folder"
}
refused 2 "bigpatch: disable: 9 is no finished install recorded in" disable 9
refused 2 "bigpatch: enable: 9 is no finished install recorded in d/game/bigpatch-backup/; the recorded installs are 1, 2, 3" enable 9
refused 2 "bigpatch: disable: x is not an install number" disable x
refused 2 "bigpatch: enable: N is missing" enable
refused 1 "install 0002 (Faces 3) is disabled already; nothing was changed" disable 2
refused 1 "install 0003 (Fouls 1) is not disabled (it is done); nothing was changed" enable 3
refused 1 "install 0002 (Faces 3) is disabled already" top 2
# Its pack installed beside it would stand twice once it is enabled.
refused 1 "c.data is installed already: install 0002 (Faces 3) is this pack, byte for byte, disabled (bigpatch enable 2 installs it again); nothing was changed" install --pack c.data
refused 1 "c.data is installed already: install 0002 (Faces 3) is this pack, byte for byte, disabled (bigpatch enable 2 installs it again); install would change nothing" plan --pack c.data
echo damage >>$game/bigpatch-backup/0002/pack
refused 1 "cannot be enabled: the copy it kept of its pack, $game/bigpatch-backup/0002/pack, is no longer the pack it installed" enable 2
rm $game/bigpatch-backup/0002/pack
refused 1 "cannot be enabled: the copy it kept of its pack, $game/bigpatch-backup/0002/pack, is missing" enable 2
rm $game/bigpatch-backup/0003/pack
refused 1 "install 0003 (Fouls 1) cannot be disabled: the copy it kept of its pack, $game/bigpatch-backup/0003/pack, is missing; nothing was changed (bigpatch restore 3 removes it for good)" disable 3
# A later install that cannot be made again without it, as restore N says.
rm -rf d && cp -r two d
"$BIGPATCH" install --game $game --pack b.data >/dev/null 2>&1 || die "install Kit B"
refused 1 "install 0004 (Kit B 2.0) cannot be made again without install 0001 (Kit A 1.0)" disable 1
grep -qF "nothing of install 0001 (Kit A 1.0) was disabled; the game is as it was" err.txt || fail "disable 1 under Kit B: $(cat err.txt)"
refused 1 "nothing of install 0001 (Kit A 1.0) was moved" top 1

# restore passes a disabled install by; restore --all says that it stays;
# restore N drops its record and pack.
rm -rf d && cp -r two d
"$BIGPATCH" restore --all --game $game >out.txt 2>&1 || fail "restore --all: $(cat out.txt)"
grep -q "^install 0002 (Faces 3) stays disabled, with its kept pack (bigpatch restore 2 removes it)" out.txt ||
    fail "restore --all with 0002 disabled: $(cat out.txt)"
[ "$(sums)" = "$(sums d0/game)" ] || fail "restore --all: the game is not as it was before the first install"
rm -rf d && cp -r two d
"$BIGPATCH" restore --game $game >out.txt 2>&1 || fail "restore: $(cat out.txt)"
grep -q "^restored install 0003 " out.txt || fail "restore with 0002 disabled: $(cat out.txt)"
sums >before.txt
"$BIGPATCH" restore 2 --game $game >out.txt 2>&1 || fail "restore 2 of a disabled install: $(cat out.txt)"
grep -q "^removed disabled install 0002 (Faces 3): its record and its kept pack; the game was not changed" out.txt ||
    fail "restore 2 said: $(cat out.txt)"
sums | cmp -s - before.txt || fail "restore 2 of a disabled install changed the game"
[ -d $game/bigpatch-backup/0002 ] && fail "restore 2 left the disabled record"
[ "$(state_of)" = "1:done" ] || fail "history after restore 2: $(state_of)"
finish
