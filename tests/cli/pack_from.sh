#!/usr/bin/env bash
# bigpatch pack init --from DIR: a folder of changed entries and loose files
# as a manifest. The round trip: extract, edit three entries and add a loose
# file, make the manifest, build, install; the game then holds what the same
# edits made by hand give. Then the folder a stranger could hand over.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo "$WORK/demo" --no-pack >/dev/null || die "demo failed"
GAME=$WORK/demo/game
"$BIGPATCH" big extract "$GAME/data/zdata_02.big" -C work --decode >/dev/null 2>&1 || die "extract"
"$BIGPATCH" big extract "$GAME/data/zdata_03.big" -C work >/dev/null 2>&1 || die "extract"
echo "; tougher fouls" >> work/data/ini/foul_00060.ini   # RefPack in the game, decoded here
printf 'x' >> work/anim/fans_00063.tvb                    # raw in the game
printf 'y' >> work/render/dribble_00078.ebo
mkdir -p work/docs && echo "my pack" > work/docs/readme_mine.txt
files=$(find work -type f | wc -l)

"$BIGPATCH" pack init --from work --game "$GAME" --dry-run >dry.txt 2>dry.err || fail "dry run failed: $(cat dry.err)"
[ -e manifest.txt ] && fail "--dry-run wrote a manifest"
grep -q '^replace  data\\ini\\foul_00060.ini  data\\zdata_02.big  work/data/ini/foul_00060.ini  compress$' dry.txt \
    || fail "the RefPack entry is not replaced compressed: $(cat dry.txt)"
grep -q '^replace  anim\\fans_00063.tvb  data\\zdata_02.big  work/anim/fans_00063.tvb$' dry.txt \
    || fail "the raw entry: $(cat dry.txt)"
grep -q '^copy  readme_mine.txt  docs\\  work/docs/readme_mine.txt$' dry.txt || fail "the loose file: $(cat dry.txt)"
grep -q "^3 replaces, 0 adds, 1 copy; $((files - 4)) files the same as the game's, left out; 0 files skipped$" dry.err \
    || fail "summary: $(cat dry.err)"

"$BIGPATCH" pack init --from work --game "$GAME" -o manifest.txt >out 2>err || fail "pack init --from failed: $(cat err)"
"$BIGPATCH" pack init --from work --game "$GAME" -o manifest.txt >out 2>err && fail "an existing manifest was written over"
"$BIGPATCH" pack build manifest.txt -o files.data >/dev/null 2>err || fail "the manifest does not build: $(cat err)"

cp -r "$GAME" packed && cp -r "$GAME" by_hand
"$BIGPATCH" install --game packed --pack . >/dev/null 2>err || fail "install failed: $(cat err)"
for entry in anim/fans_00063.tvb data/ini/foul_00060.ini render/dribble_00078.ebo; do
    "$BIGPATCH" big replace --game by_hand data/zdata_02.big "$entry" "work/$entry" >/dev/null 2>&1 \
        || fail "hand edit of $entry"
done
cp work/docs/readme_mine.txt by_hand/docs/
# The same entries, decoded, in every archive, and the same loose files.
for g in packed by_hand; do
    for a in "$g"/data/zdata_0*.big; do
        "$BIGPATCH" big extract "$a" -C "x_$g/$(basename "$a")" --decode >/dev/null 2>&1 || fail "extract $a"
    done
done
diff -r x_packed x_by_hand >/dev/null || fail "the installed pack and the hand edits give other entries"
diff -r --exclude=bigpatch-backup --exclude='zdata_02.*' --exclude=fifa.fat packed by_hand >/dev/null \
    || fail "the installed pack and the hand edits give other files"
"$BIGPATCH" fat verify --game packed >/dev/null || fail "the index does not match after the install"

# A name no archive holds: did-you-mean, exit 1, nothing written; with
# --add-to it is added.
mkdir -p typo/data/ini && echo "x" > typo/data/ini/foul_0060.ini
"$BIGPATCH" pack init --from typo --game "$GAME" -o typo.txt >out 2>err; [ $? = 1 ] || fail "an unknown name passed"
grep -q 'no archive of the game holds data\\ini\\foul_0060.ini; did you mean data\\ini\\foul_00060.ini?' err \
    || fail "no did-you-mean: $(cat err)"
[ -e typo.txt ] && fail "a manifest was written for an unknown name"
"$BIGPATCH" pack init --from typo --game "$GAME" --add-to data/zdata_04.big --dry-run >out 2>err \
    || fail "--add-to failed: $(cat err)"
grep -q '^add  data\\ini\\foul_0060.ini  data\\zdata_04.big  typo/data/ini/foul_0060.ini$' out || fail "add: $(cat out)"
"$BIGPATCH" pack init --from typo --game "$GAME" --add-to data/zdata_77.big --dry-run >out 2>err \
    && fail "--add-to an archive the game lacks passed"

# A folder a stranger made: a link out of it, a pipe, a name the code page
# cannot spell, the game's own index; each named and left out, nothing
# followed. A file whose bytes are the game's is left out too.
mkdir -p hostile/docs outside
echo "secret" > outside/secret.txt
ln -s "$WORK/outside" hostile/docs/out
ln -s "$WORK/outside/secret.txt" hostile/docs/secret.txt
mkfifo hostile/docs/pipe.txt
echo "x" > "hostile/docs/日本.txt"
mkdir -p hostile/data && cp "$GAME/data/fifa.fat" hostile/data/
echo "fine" > hostile/docs/fine.txt
truncate -s 5G hostile/docs/huge.bin   # sparse: no disk is used
timeout 20 "$BIGPATCH" --codepage 1252 pack init --from hostile --game "$GAME" --dry-run >out 2>err \
    || fail "hostile folder: $(cat err)"
grep -q 'docs/out: skipped: a symbolic link' err || fail "the folder link: $(cat err)"
grep -q 'docs/secret.txt: skipped: a symbolic link' err || fail "the file link: $(cat err)"
grep -q 'docs/pipe.txt: skipped: neither a file nor a folder' err || fail "the pipe: $(cat err)"
grep -q 'docs/日本.txt: skipped: code page 1252 cannot spell its name' err || fail "the unspellable name: $(cat err)"
grep -q 'data/fifa.fat: skipped: it is the game.s index' err || fail "the index: $(cat err)"
grep -q 'docs/huge.bin: skipped: it is larger than 4 GiB' err || fail "the huge file: $(cat err)"
grep -q 'secret' out && fail "a link was followed: $(cat out)"
grep -q '^copy  fine.txt  docs\\  hostile/docs/fine.txt$' out || fail "the plain file: $(cat out)"

# --from-history: two in-game edits as a pack; installed on a fresh copy of
# the game as it was before them, it gives the same game byte for byte. A
# later delete is named and left out.
cp -r "$GAME" before && cp -r "$GAME" edited
"$BIGPATCH" big replace --game edited data/zdata_02.big data/ini/foul_00060.ini work/data/ini/foul_00060.ini \
    >/dev/null 2>&1 || fail "in-game replace"
printf 'new kit' > kit.fsh
"$BIGPATCH" big add --game edited data/zdata_03.big kit.fsh --name data/kits/kit_99.fsh --compress >/dev/null 2>&1 \
    || fail "in-game add"
"$BIGPATCH" big delete --game edited data/zdata_04.big anim/match_00180.jdi >/dev/null 2>&1 || fail "in-game delete"
"$BIGPATCH" pack init --from-history 1-2 --game edited -o history_pack >out 2>err || fail "from-history: $(cat err)"
grep -q '^1 replace, 1 add, 0 copies; 0 edits left out$' out || fail "from-history summary: $(cat out)"
"$BIGPATCH" pack build history_pack/manifest.txt -o history_pack/files.data >/dev/null 2>&1 || fail "build"
"$BIGPATCH" install --game before --pack history_pack >/dev/null 2>&1 || fail "install of the history pack"
"$BIGPATCH" restore --game edited >/dev/null 2>&1 || fail "restore of the delete"   # back to installs 1-2
diff -r --exclude=bigpatch-backup before edited >/dev/null || fail "the history pack does not give the edited game"
"$BIGPATCH" big delete --game edited data/zdata_04.big anim/match_00180.jdi >/dev/null 2>&1 || fail "delete again"
"$BIGPATCH" pack init --from-history 1-4 --game edited -o with_delete >out 2>err; [ $? = 1 ] || fail "an unrecorded range passed"
grep -q 'install 4 is no finished install recorded in the game; the recorded ones are 0001, 0002, 0003' err \
    || fail "the unrecorded install: $(cat err)"
"$BIGPATCH" pack init --from-history 2-3 --game edited -o with_delete >out 2>err || fail "2-4: $(cat err)"
grep -q 'left out: the delete of anim\\match_00180.jdi in data\\zdata_04.big (install 0003): a pack holds no delete' err \
    || fail "the delete is not named: $(cat err)"
"$BIGPATCH" pack init --from-history 2-3 --game edited -o with_delete >out 2>err && fail "a folder written over"
"$BIGPATCH" pack init --from-history 3-2 --game edited -o x >out 2>err; [ $? = 2 ] || fail "a backward range"

# --pack: the folder that holds files.data is the pack, and so is the zip
# it came in (tests/cli/pack_download.sh has the rest of downloads).
cp -r "$GAME" by_folder
"$BIGPATCH" plan --game by_folder --pack history_pack >/dev/null 2>&1 || fail "plan of a pack's folder"
python3 -c "import zipfile; z = zipfile.ZipFile('download.zip', 'w'); z.write('history_pack/files.data'); z.close()"
"$BIGPATCH" install --game by_folder --pack download.zip >out 2>err || fail "the zip's install: $(cat err)"
grep -q '^pack: download.zip/history_pack/files.data$' err || fail "the zip's pack is not named: $(cat err)"

finish
