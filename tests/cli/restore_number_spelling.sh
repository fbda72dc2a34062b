#!/bin/bash
# restore N leaves each file the later installs make again under the name
# that installing them alone gives it: after A wrote SHARED.TXT and B
# shared.txt (one file to the game, whose names match without case),
# restore 1 leaves B's shared.txt, as B alone makes it, not A's spelling.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo d --no-pack >/dev/null || die "demo"
game=d/game
cp -r $game original
mkdir -p a b
echo "from A" >a/SHARED.TXT
echo "from B" >b/shared.txt
make_script a/install.exec "SHARED.TXT|docs\\|0|0"
make_script b/install.exec "shared.txt|docs\\|0|0"
"$BIGPATCH" big create a.data a/install.exec a/SHARED.TXT >/dev/null || die "big create a.data"
"$BIGPATCH" big create b.data b/install.exec b/shared.txt >/dev/null || die "big create b.data"
names() { (cd "$1/docs" 2>/dev/null && ls | grep -ix shared.txt); }

# B alone: the spelling restore 1 must leave.
"$BIGPATCH" install --game $game --pack b.data >/dev/null || die "install of B alone"
alone=$(names $game)
[ "$alone" = shared.txt ] || die "B alone gives: $alone"
rm -rf $game && cp -r original $game

"$BIGPATCH" install --game $game --pack a.data >/dev/null || die "install of A"
"$BIGPATCH" install --game $game --pack b.data >/dev/null || die "install of B"
[ "$(names $game)" = SHARED.TXT ] || fail "B over A: $(names $game) (B replaces A's file, keeping its name)"
"$BIGPATCH" restore 1 --game $game --dry-run >out 2>err || fail "restore 1 --dry-run: $(cat err)"
grep -qF "docs/shared.txt" out && ok "restore 1 --dry-run names the file as B makes it" ||
    fail "restore 1 --dry-run: $(cat out)"
if "$BIGPATCH" restore 1 --game $game >out 2>err; then
    [ "$(names $game)" = "$alone" ] && [ "$(cat $game/docs/$alone)" = "from B" ] &&
        ok "restore 1 leaves B's spelling, as B alone gives" ||
        fail "after restore 1 the game holds: $(names $game | tr '\n' ' ')"
    "$BIGPATCH" history --game $game >out 2>err && grep -q "b.data" out || fail "history: $(cat out err)"
    # B, made again, is restored as itself: the game ends as it began.
    "$BIGPATCH" restore --game $game >/dev/null 2>err || fail "restore of B after restore 1: $(cat err)"
    [ -z "$(names $game)" ] && ok "restoring B then removes its file" || fail "left: $(names $game)"
else
    fail "restore 1: $(cat err)"
fi

finish
