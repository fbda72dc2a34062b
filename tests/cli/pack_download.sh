#!/usr/bin/env bash
# --pack as a player downloads a pack: the zip (or 7z) itself, read without
# unpacking it, or the folder it was extracted into; several packs in one are
# listed, and one is picked by its path inside. A download that is damaged,
# encrypted, names its pack out of its folder or declares (or inflates to) a
# size no pack has is refused with its name and the cause, and nothing is
# written.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo "$WORK/demo" >/dev/null || die "demo failed"
PACK=$WORK/demo/pack/files.data
fresh() { rm -rf game && cp -r "$WORK/demo/game" game; }
untouched() { [ -d game/bigpatch-backup ] && fail "$1: the game was changed"; }
# A zip of files, each NAME=SOURCE (or NAME alone: "x"), deflated.
zip_of() {
    python3 - "$@" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for entry in sys.argv[2:]:
        name, _, source = entry.partition("=")
        z.writestr(zipfile.ZipInfo(name), open(source, "rb").read() if source else b"x")
PY
}

# The zip itself: plan, install, history, show and check read its files.data.
zip_of mod.zip "MyPack/files.data=$PACK" "MyPack/readme.txt"
fresh
"$BIGPATCH" plan --game game --pack mod.zip >plan.out 2>plan.err || fail "plan of a zip: $(cat plan.err)"
grep -q '^pack: mod.zip/MyPack/files.data$' plan.err || fail "plan does not name the pack in the zip: $(cat plan.err)"
"$BIGPATCH" plan --game game --pack "$PACK" >plan.want 2>/dev/null
grep -q '^pack: mod.zip/MyPack/files.data$' plan.out || fail "the plan's pack line: $(head -1 plan.out)"
# The same plan but for the pack's name and the free space of the moment.
diff <(tail -n +2 plan.want | grep -v ' free$') <(tail -n +2 plan.out | grep -v ' free$') >/dev/null ||
    fail "the zip's plan is not the pack's: $(diff plan.want plan.out)"
"$BIGPATCH" install --game game --pack mod.zip >out 2>err || fail "install of a zip: $(cat err)"
"$BIGPATCH" history --game game >hist.out 2>&1
grep -q 'mod.zip/MyPack/files.data' hist.out || fail "history does not name the download: $(cat hist.out)"
cp -r "$WORK/demo/game" by_pack
"$BIGPATCH" install --game by_pack --pack "$PACK" >/dev/null 2>&1 || fail "install of the pack itself"
diff -r --exclude=bigpatch-backup by_pack game >/dev/null || fail "the zip's install differs from the pack's"
"$BIGPATCH" install --game game --pack mod.zip >out 2>err && fail "the same pack from a zip installed twice"
grep -q 'is installed already' err || fail "the second install of the zip: $(cat err)"
"$BIGPATCH" pack show mod.zip >show.out 2>show.err || fail "pack show of a zip: $(cat show.err)"
"$BIGPATCH" pack show "$PACK" >show.want 2>/dev/null
sed 's#^[^:]*/files.data: #PACK: #; s#^mod.zip: #PACK: #' show.out >a; sed "s#^$PACK: #PACK: #" show.want >b
diff a b >/dev/null || fail "pack show of the zip: $(diff a b)"
"$BIGPATCH" pack check mod.zip --game "$WORK/demo/game" >check.out 2>&1 || fail "pack check of a zip: $(cat check.out)"

# A download whose pack is itself damaged: every word of it names the
# download, none the memory the pack was read into.
head -c 3000 "$PACK" >cut.data && zip_of badbig.zip "files.data=cut.data"
"$BIGPATCH" plan --game "$WORK/demo/game" --pack badbig.zip --json >out 2>err; [ $? = 1 ] || fail "a damaged pack planned"
json_check out 'f = doc["failure"]; assert f["cause"].startswith("badbig.zip/files.data: damaged BIG archive"), f; assert f["why"].startswith("badbig.zip/files.data: "), f' || fail "the plan's failure names: $(cat out)"
"$BIGPATCH" pack show badbig.zip >out 2>err; [ $? = 1 ] || fail "pack show of a damaged pack"
grep -q '^bigpatch: badbig.zip/files.data: damaged BIG archive' err || fail "pack show's fault: $(cat err)"
grep -q '/proc/' out err && fail "the memory file is named: $(cat out err)"

# A 7-Zip download, when bsdtar can write one.
if command -v bsdtar >/dev/null; then
    mkdir -p seven/Kits && cp "$PACK" seven/Kits/
    bsdtar --format 7zip -cf mod.7z -C seven Kits/files.data || fail "bsdtar"
    "$BIGPATCH" plan --game "$WORK/demo/game" --pack mod.7z >out 2>err || fail "plan of a 7z: $(cat err)"
    grep -q '^pack: mod.7z/Kits/files.data$' err || fail "the 7z is not named: $(cat err)"
fi

# Several packs: listed, and one is picked by its path inside.
zip_of two.zip "Home/files.data=$PACK" "Away/FILES.DATA=$PACK" "Away/readme.txt"
fresh
"$BIGPATCH" install --game game --pack two.zip >out 2>err; [ $? = 1 ] || fail "a download of two packs installed"
grep -q 'two.zip holds 2 packs:' err && grep -q '^  Home/files.data$' err && grep -q '^  Away/FILES.DATA$' err &&
    grep -q 'pick one with --pack two.zip/Home/files.data' err || fail "the two packs are not listed: $(cat err)"
untouched "two packs"
"$BIGPATCH" plan --game game --pack two.zip/Away/FILES.DATA >/dev/null 2>err || fail "a picked pack: $(cat err)"
"$BIGPATCH" plan --game game --pack two.zip/away/files.data >/dev/null 2>err || fail "picked in other letter case: $(cat err)"
"$BIGPATCH" plan --game game --pack two.zip/Third/files.data >out 2>err; [ $? = 1 ] || fail "a missing pick passed"
grep -q 'two.zip holds no Third/files.data; its packs:' err || fail "the missing pick: $(cat err)"
# The same for a folder that holds no files.data of its own.
mkdir -p extracted/Home extracted/Away/deep && cp "$PACK" extracted/Home/ && cp "$PACK" extracted/Away/deep/
"$BIGPATCH" plan --game game --pack extracted >out 2>err; [ $? = 1 ] || fail "a folder of two packs passed"
grep -q 'extracted holds 2 packs:' err && grep -q '^  extracted/Away/deep/files.data$' err &&
    grep -q '^  extracted/Home/files.data$' err && grep -q 'pick one with --pack extracted/Away/deep/files.data$' err ||
    fail "the folder's packs: $(cat err)"
rm -r extracted/Home
"$BIGPATCH" plan --game game --pack extracted >out 2>err || fail "a folder's one pack in a subfolder: $(cat err)"
grep -q 'pack: extracted/Away/deep/files.data' err || fail "the subfolder's pack is not named: $(cat err)"

# Bad downloads: each named with its cause, exit 1, the game untouched.
python3 - "$PACK" <<'PY'
import struct, sys, zipfile, zlib
pack = open(sys.argv[1], "rb").read()

def stored_zip(path, name, data, declared):
    # One stored entry whose sizes say `declared` (ZIP64 fields past 4 GiB).
    crc = zlib.crc32(data)
    big = declared >= 0xFFFFFFFF
    extra = struct.pack("<HHQQ", 1, 16, declared, len(data)) if big else b""
    small = (0xFFFFFFFF, 0xFFFFFFFF) if big else (len(data), declared)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0, 0x21, crc, small[0], small[1],
                        len(name), len(extra)) + name + extra
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, 0, 0x21, crc, small[0], small[1],
                          len(name), len(extra), 0, 0, 0, 0, 0) + name + extra
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local) + len(data), 0)
    open(path, "wb").write(local + data + central + end)

stored_zip("bomb.zip", b"files.data", b"\0" * 1024, 100 << 30)   # 1 KB declaring 100 GB
with zipfile.ZipFile("climb.zip", "w") as z:
    z.writestr(zipfile.ZipInfo("../files.data"), pack)
with zipfile.ZipFile("rooted.zip", "w") as z:
    z.writestr(zipfile.ZipInfo("/mods/files.data"), pack)
with zipfile.ZipFile("nopack.zip", "w") as z:
    z.writestr("readme.txt", "a readme")
# An entry that declares 1 KB and inflates to 8 MB: its sizes patched.
with zipfile.ZipFile("liar.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("files.data", b"\0" * (8 << 20))
liar = bytearray(open("liar.zip", "rb").read())
struct.pack_into("<I", liar, 22, 1024)
central = liar.find(b"PK\x01\x02")
struct.pack_into("<I", liar, central + 24, 1024)
open("liar.zip", "wb").write(liar)
# A damaged download: its deflated bytes overwritten in the middle.
with zipfile.ZipFile("damaged.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("files.data", pack)
damaged = bytearray(open("damaged.zip", "rb").read())
for i in range(200, 600):
    damaged[i] ^= 0x5A
open("damaged.zip", "wb").write(damaged)
open("cut.zip", "wb").write(open("mod.zip", "rb").read()[:3000])
PY
(cd "$WORK/demo/pack" && zip -q -P secret "$WORK/encrypted.zip" files.data) || fail "zip -P"

while IFS='|' read -r download cause; do
    fresh
    "$BIGPATCH" install --game game --pack "$download" >out 2>err; status=$?
    [ $status = 1 ] || fail "$download: exit $status"
    grep -q -- "$cause" err || fail "$download: not '$cause': $(cat err)"
    untouched "$download"
done <<'CASES'
bomb.zip|bomb.zip/files.data is, as the download declares it, 100 GB, more than the 2.00 GB a pack read out of a download may be: extract the download
liar.zip|liar.zip/files.data inflates past the 1.00 KB the download declares for it
climb.zip|climb.zip is refused: it names a pack "../files.data", a path that leads out of the folder
rooted.zip|rooted.zip is refused: it names a pack "/mods/files.data"
encrypted.zip|encrypted.zip/files.data is encrypted: bigpatch reads no password-protected download
damaged.zip|damaged.zip cannot be read: .* (a damaged or unfinished download?)
cut.zip|cut.zip cannot be read: .* (a damaged or unfinished download?)
nopack.zip|nopack.zip holds no files.data, so it is no pack
CASES
ok "bad downloads refused"

finish
