#!/bin/bash
# Pack authoring with PNG sources: a texture entry's SOURCE may be a PNG or a
# folder of NNN_TAG.png, made into the texture by pack build, installed into
# the demo game and exported back.
# Usage: bash tests/cli/pack_textures.sh PATH_TO_BIGPATCH     (exit 0: every check passed)
source "$(dirname "$0")/common.bash" "$1"
export LC_ALL=C

"$BIGPATCH" demo demo --no-pack >/dev/null || { fail "demo"; finish; }
game=$WORK/demo/game
kit='player____model60__0001.fsh'

# The game's kit exported, and edited: every red value turned around.
"$BIGPATCH" fsh export "$game/data/zdata_03.big" "$kit" -C exported >/dev/null
mkdir -p src/banner
python3 - exported/000_kit0.png src/kit.png <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
# The PNG's chunks: IHDR gives the size; the IDAT stream holds the rows.
pos, idat, w, h = 8, b'', 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        w, h = struct.unpack('>II', body[:8])
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
raw, rows, prev, bpp = zlib.decompress(idat), [], bytearray(w * 4), 4
for y in range(h):
    f, line = raw[y * (w * 4 + 1)], bytearray(raw[y * (w * 4 + 1) + 1:(y + 1) * (w * 4 + 1)])
    for i in range(len(line)):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        p = a + b - c
        pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)][f]
        line[i] = (line[i] + pred) & 255
    rows.append(line)
    prev = line
out = b''
for line in rows:
    for i in range(0, len(line), 4):
        line[i] = 255 - line[i]
    out += b'\0' + bytes(line)
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
open(sys.argv[2], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
                              chunk(b'IDAT', zlib.compress(out)) + chunk(b'IEND', b''))
PY
cp src/kit.png src/banner/000_bann.png
cp exported/000_kit0.png src/banner/001_flag.png

cat >manifest.txt <<EOF2
compress all
replace $kit data\\zdata_03.big src/kit.png format=8888
add sceneassets\\banner\\new_banner.fsh data\\zdata_02.big src/banner format=dxt1
EOF2

if run 0 pack build manifest.txt -o files.data --game "$game" && run 0 pack show files.data &&
   grep -q "made from PNGs: $kit" out && grep -q 'made from PNGs: sceneassets\\banner\\new_banner.fsh' out; then
    ok "pack build makes textures of a PNG and of a folder of PNGs; pack show names them"
else
    fail "build/show: $(cat out err)"
fi
if run 0 pack show files.data --json &&
   python3 -c 'import json,sys; d=json.load(open("out")); sys.exit(0 if len(d["madeFromPngs"]) == 2 else 1)'; then
    ok "pack show --json lists the entries made from PNGs"
else
    fail "show --json: $(cat out)"
fi

if (cd "$WORK" && run 0 install --game "$game" --pack files.data) &&
   run 0 fsh info "$game/data/zdata_03.big" "$kit" && grep -Eq "^ +0  kit0 +8888 +256 +256 +8" out &&
   run 0 fsh export "$game/data/zdata_03.big" "$kit" -C back && run 0 fsh create src/kit.png --format 8888 -o ref.fsh &&
   run 0 fsh export ref.fsh -C ref && cmp -s back/000_kit0.png ref/000_kit_.png; then
    ok "the installed kit keeps the game's tag, size and mipmaps, converted to 8888, and exports as the edited PNG"
else
    fail "installed kit: $(cat out err)"
fi
if run 0 fsh info "$game/data/zdata_02.big" 'sceneassets\banner\new_banner.fsh' &&
   grep -Eq "^ +0  bann +dxt1 +256 +256 +0" out && grep -Eq "^ +1  flag +dxt1" out; then
    ok "a folder of NNN_TAG.png becomes a new file of format=, one entry per PNG, tags from the names"
else
    fail "new banner: $(cat out err)"
fi

# Faults: each names its line and the cause; no pack is written.
printf 'add x\\new.fsh data\\zdata_02.big src/kit.png\n' >noformat.txt
if run 1 pack build noformat.txt -o nf.data && grep -q "noformat.txt, line 1" err && grep -q "format=" err && [ ! -e nf.data ]; then
    ok "a PNG source without format= or a game entry is refused on its line"
else
    fail "no format: $(cat err)"
fi
printf "replace $kit data\\\\zdata_03.big small.png\n" >wrongsize.txt
# a 1 x 1 PNG: the smallest valid one
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9cc\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xaeB`\x82' >small.png
if run 1 pack build wrongsize.txt -o ws.data --game "$game" && grep -q "1 x 1" err && grep -q "256 x 256" err; then
    ok "a PNG of another size than the game's entry is refused naming both sizes"
else
    fail "wrong size: $(cat err)"
fi
printf 'add x\\a.fsh data\\zdata_02.big src/kit.png format=dxt7\nadd x\\b.ini data\\zdata_02.big src/kit.png format=dxt1\n' >badflags.txt
if run 1 pack build badflags.txt -o bf.data && grep -q "line 1.*dxt7" err && grep -q "line 2.*format= is for textures" err; then
    ok "an unknown format and format= on a non-texture are refused on their lines"
else
    fail "bad flags: $(cat err)"
fi

# pack init --from: the pictures of a texture the game holds are the entry's
# PNG source form, when their pixels differ from the game's entry decoded; a
# folder as big extract --png writes it, or one PNG beside where the entry's
# file would be.
"$BIGPATCH" demo fresh --no-pack >/dev/null || fail "demo"
fresh=$WORK/fresh/game
kitdir=player____model60__0001
run 0 big extract "$fresh/data/zdata_03.big" --png -C work || fail "extract --png: $(cat err)"
files=$(find work -type f | wc -l)
cp src/kit.png work/$kitdir/000_kit0.png
if run 0 pack init --from work --game "$fresh" -o from.txt &&
   grep -q "^replace  $kit  data\\\\zdata_03.big  work/$kitdir  compress$" from.txt &&
   grep -q "^1 replace (1 made from PNGs), 0 adds, 0 copies; $((files - 1)) files the same as the game's" out &&
   grep -q -- "--game" from.txt; then
    ok "pack init --from: an edited folder of NNN_TAG.png is the texture's PNG source, the unchanged ones left out"
else
    fail "init from PNGs: $(cat out err from.txt)"
fi
cp -r "$fresh" by_init
if run 0 pack build from.txt -o from.data --game "$fresh" && (cd "$WORK" && run 0 install --game by_init --pack from.data) &&
   run 0 fsh import "$fresh/data/zdata_03.big" "$kit" work/$kitdir -o want.fsh && run 0 fsh export want.fsh -C want &&
   run 0 fsh export by_init/data/zdata_03.big "$kit" -C got && cmp -s want/000_kit0.png got/000_kit0.png; then
    ok "built and installed, the kit is what fsh import makes of the edited PNG"
else
    fail "init, build, install: $(cat out err)"
fi
rm -r work/$kitdir && cp src/kit.png work/$kitdir.png
if run 0 pack init --from work --game "$fresh" --dry-run && grep -q "^replace  $kit  data\\\\zdata_03.big  work/$kitdir.png  compress$" out; then
    ok "pack init --from: one PNG beside the entry's place is its first bitmap's source"
else
    fail "lone PNG: $(cat out err)"
fi
run 0 big extract "$fresh/data/zdata_03.big" "$kit" -C work && printf 'x' >>work/$kit
if run 0 pack init --from work --game "$fresh" --dry-run && grep -q "^replace  $kit  data\\\\zdata_03.big  work/$kit$" out &&
   grep -q "$kitdir.png: skipped: the entry's own file $kit is in the folder too" err; then
    ok "an entry's own changed file is taken before its pictures, which are named as skipped"
else
    fail "file and PNG: $(cat out err)"
fi
rm work/$kit work/$kitdir.png && mkdir work/$kitdir && cp src/kit.png work/$kitdir/003_kit0.png
if run 1 pack init --from work --game "$fresh" --dry-run && grep -q "003_kit0.png: names entry 3, but" err; then
    ok "a picture that names no entry of the texture is an error naming it"
else
    fail "wrong picture name: $(cat out err)"
fi

finish
