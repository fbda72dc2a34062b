#!/bin/bash
# Whole-process benchmark on a full-size demo game: the RefPack benchmarks on
# the game's entries, `bigpatch fat rebuild` and `bigpatch install` (a pack
# into the largest archive, one into several), each beside its physical
# baseline measured in the same run, with peak memory from /usr/bin/time -v.
# Prints a table of ratios.
#
#   bench/run.sh [--scale S] [--work DIR] [--build DIR] [--cpus LIST]
#
# --work (default /tmp/bigpatch-bench) keeps the demo game between runs; it is
# made again only when missing or of another scale. --build (default
# build-perf) is configured in Release and built with -j4 when needed.
# --cpus (default 0-3) pins everything, baselines too, to those cores.
# Needs about 4 GB of free disk in the work folder (6 GB more for the 1.5 GB
# pack's row, which is skipped with a note without them) and the `time`
# package.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
scale=1
work=/tmp/bigpatch-bench
build=$here/build-perf
cpus=0-3
while [ $# -gt 0 ]; do
    case $1 in
    --scale) scale=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    *) echo "usage: $0 [--scale S] [--work DIR] [--build DIR] [--cpus LIST]" >&2; exit 2 ;;
    esac
done
[ -x /usr/bin/time ] || { echo "$0: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target bigpatch bigpatch_bench bigpatch_read_ranges >/dev/null
bigpatch=$build/cli/bigpatch
bench=$build/bench/bigpatch_bench
pin() { taskset -c "$cpus" "$@"; }

mkdir -p "$work"
master=$work/demo-$scale
if [ ! -f "$master/game/data/fifa.fat" ]; then
    rm -rf "$master"
    echo "making the demo game at scale $scale in $master ..." >&2
    pin "$bigpatch" demo "$master" --scale "$scale" --no-pack >/dev/null
fi
data=$master/game/data

# Seconds (wall clock) and peak kilobytes (/usr/bin/time -v) of one command.
measure() {
    local log=$work/time.log start end rss
    start=$(date +%s.%N)
    pin /usr/bin/time -v "$@" >"$work/out.log" 2>"$log" || { cat "$log" >&2; return 1; }
    end=$(date +%s.%N)
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
    awk -v a="$start" -v b="$end" -v r="$rss" 'BEGIN { printf "%.3f %d\n", b - a, r }'
}
# The best of three runs of a command that changes nothing.
best_of_3() {
    local best="" r
    for _ in 1 2 3; do
        r=$(measure "$@")
        if [ -z "$best" ] || awk -v a="${r% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then best=$r; fi
    done
    echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# Everything below runs with the game in the page cache, baselines included.
cat "$data"/zdata_*.big >/dev/null

# --- RefPack on the game's entries -------------------------------------------
echo "RefPack benchmarks on the game's entries ..." >&2
# BIGPATCH_BENCH_STREAMS=DIR adds the decoders on the RefPack files in DIR.
filter='BM_Game|BM_(Memcpy|DecodeFast|DecodeReference|GreedyStreamDecodeFast|GreedyStreamDecodeReference)/|BM_Encode/[01]/'
[ -n "${BIGPATCH_BENCH_STREAMS:-}" ] && filter+='|BM_Streams'
BIGPATCH_BENCH_GAME=$data taskset -c "${cpus%%[-,]*}" "$bench" \
    --benchmark_filter="$filter" \
    --benchmark_format=json >"$work/bench.json" 2>/dev/null
bench_field() { # NAME FIELD
    python3 - "$work/bench.json" "$1" "$2" <<'EOF'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"] == sys.argv[2]:
        v = b.get(sys.argv[3])
        print(v if v is not None else "")
        break
EOF
}
decode_ms=$(bench_field BM_GameDecodeFast/real_time real_time)
decode_s=$(awk -v m="$decode_ms" 'BEGIN { printf "%.3f", m / 1000 }')
gbs() { awk -v b="$(bench_field "$1" bytes_per_second)" 'BEGIN { printf "%.2f", b / 1e9 }'; }
mbs() { awk -v b="$(bench_field "$1" bytes_per_second)" 'BEGIN { printf "%.1f", b / 1e6 }'; }

# --- fat rebuild ---------------------------------------------------------------
# What the rebuild must read: every directory, two bytes of each plain entry,
# each RefPack entry whole. `cat` of the whole data folder bounds it from above;
# bigpatch_read_ranges reading exactly those ranges (one pread per run of
# adjacent ones, 128 KiB at a time like cat, one thread) is its floor.
ranges=$work/rebuild-ranges.txt
read_bytes=$(python3 - "$data" "$ranges" <<'EOF'
import glob, struct, sys
total = 0
with open(sys.argv[2], "w") as out:
    for path in sorted(glob.glob(sys.argv[1] + "/zdata_*.big")):
        with open(path, "rb") as f:
            head = f.read(16)
            count, header = struct.unpack(">II", head[8:16])
            d = head + f.read(max(header, 16) - 16)
            pos, total = 16, total + len(d)
            runs = [[0, len(d)]]
            for _ in range(count):
                off, size = struct.unpack(">II", d[pos:pos + 8])
                pos = d.index(b"\0", pos + 8) + 1
                f.seek(off)
                first = f.read(2)
                packed = len(first) == 2 and first[0] & 0xFE == 0x10 and first[1] == 0xFB
                need = size if packed else min(size, 2)
                total += need
                if need == 0:
                    continue
                if runs[-1][0] + runs[-1][1] == off:
                    runs[-1][1] += need
                else:
                    runs.append([off, need])
            for off, length in runs:
                out.write("%s\t%d\t%d\n" % (path, off, length))
print(total)
EOF
)
echo "fat rebuild ..." >&2
cat_all=$(best_of_3 sh -c 'cat "$@" >/dev/null' sh "$data"/zdata_*.big)
rebuild=$(best_of_3 "$bigpatch" fat rebuild --game "$master/game" -o "$work/rebuilt.fat")
cat_read=$(best_of_3 "$build/bench/bigpatch_read_ranges" "$ranges")
[ "$(cat "$work/out.log")" = "$read_bytes" ] || { echo "$0: bigpatch_read_ranges read $(cat "$work/out.log") bytes, not $read_bytes" >&2; exit 1; }
cmp -s "$work/rebuilt.fat" "$data/fifa.fat" || { echo "$0: the rebuilt index differs from the game's" >&2; exit 1; }
rebuild_s=${rebuild% *}
folder_bytes=$(cat "$data"/zdata_*.big | wc -c)

# --- install -------------------------------------------------------------------
largest=$(ls -S "$data"/zdata_*.big | head -1)
largest_name=$(basename "$largest")
# Entry names of an archive: the Nth, N+step, ... (at most COUNT).
# The name is the last column, starting where its heading does.
names_of() { "$bigpatch" big list "$data/$1" | awk -v s="$2" -v c="$3" 'NR == 1 { at = index($0, "name") } NR > 1 && (NR - 2) % s == 0 && n < c { n++; print substr($0, at) }'; }
make_sources() {
    mkdir -p "$work/files"
    # Deterministic contents: slices of the game itself.
    head -c 300000 "$data/zdata_01.big" | tail -c 200000 >"$work/files/big.bin"
    head -c 40000 "$data/zdata_02.big" | tail -c 30000 >"$work/files/mid.bin"
    printf '[bench]\r\nvalue = 1\r\n' >"$work/files/small.ini"
}
make_pack() { # MANIFEST-LINES PACK
    printf 'compress all\n%s\n' "$1" >"$work/manifest.txt"
    (cd "$work" && "$bigpatch" pack build manifest.txt -o "$2" --game "$master/game" >/dev/null)
}
make_sources
lines=""
k=0
while IFS= read -r name; do
    src=$([ $k = 0 ] && echo big.bin || echo mid.bin)
    lines+="replace \"$name\" data\\$largest_name files/$src"$'\n'
    k=$((k + 1))
done < <(names_of "$largest_name" 97 3)
lines+="add data\\bench\\added_one.fsh data\\$largest_name files/big.bin"$'\n'
lines+="add data\\bench\\added_two.ini data\\$largest_name files/small.ini"$'\n'
make_pack "$lines" "$work/largest.data"
several=(zdata_01.big zdata_05.big zdata_09.big zdata_14.big)
lines=""
for a in "${several[@]}"; do
    name=$(names_of "$a" 50 1)
    lines+="replace \"$name\" data\\$a files/mid.bin"$'\n'
    lines+="add data\\bench\\added_${a%.big}.ini data\\$a files/small.ini"$'\n'
done
make_pack "$lines" "$work/several.data"

# The best of three installs, each into a fresh copy of the game (the copy
# is not timed); each must end in "Setup complete" with an index that
# matches the archives.
install_once() { # PACK
    local best="" r
    for _ in 1 2 3; do
        rm -rf "$work/run"
        cp -r "$master/game" "$work/run"
        cat "$work/run/data"/zdata_*.big >/dev/null
        r=$(measure "$bigpatch" install --game "$work/run" --pack "$1")
        grep -q "Setup complete" "$work/out.log" || { cat "$work/out.log" >&2; return 1; }
        "$bigpatch" fat verify --game "$work/run" >/dev/null || { echo "$0: the index does not match" >&2; return 1; }
        if [ -z "$best" ] || awk -v a="${r% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then best=$r; fi
    done
    echo "$best"
}
cp_of() { # [--sync] ARCHIVES... : cp of them (then fsync of the copies), best of three
    local sync=0 best="" r
    if [ "$1" = --sync ]; then sync=1; shift; fi
    for _ in 1 2 3; do
        rm -rf "$work/cp" && mkdir -p "$work/cp"
        if [ $sync = 1 ]; then
            r=$(measure sh -c 'dest=$1; shift; cp "$@" "$dest/" && sync "$dest"/*' sh "$work/cp" "$@")
        else
            r=$(measure cp "$@" "$work/cp/")
        fi
        if [ -z "$best" ] || awk -v a="${r% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then best=$r; fi
    done
    rm -rf "$work/cp"
    echo "$best"
}
echo "install ..." >&2
install_l=$(install_once "$work/largest.data")
cp_l=$(cp_of "$largest")
cps_l=$(cp_of --sync "$largest")
several_paths=()
for a in "${several[@]}"; do several_paths+=("$data/$a"); done
install_s=$(install_once "$work/several.data")
cp_s=$(cp_of "${several_paths[@]}")
cps_s=$(cp_of --sync "${several_paths[@]}")
rm -rf "$work/run"
echo "install of a 1.5 GB pack ..." >&2
big_pack=$(pin "$here/bench/big-pack-peak.sh" "$bigpatch" "$work")
pack_l_kb=$(($(stat -c %s "$work/largest.data") / 1024))
pack_s_kb=$(($(stat -c %s "$work/several.data") / 1024))
largest_mb=$(($(stat -c %s "$largest") / 1048576))

floor=$(measure "$bigpatch" key x)
largest_directory=$(python3 - "$data" <<'EOF'
import glob, struct, sys
print(max(struct.unpack(">I", open(p, "rb").read(16)[12:16])[0] for p in glob.glob(sys.argv[1] + "/zdata_*.big")))
EOF
)
largest_count=$(python3 - "$data" <<'EOF'
import glob, struct, sys
print(max(struct.unpack(">I", open(p, "rb").read(16)[8:12])[0] for p in glob.glob(sys.argv[1] + "/zdata_*.big")))
EOF
)

# --- the table ------------------------------------------------------------------
largest_entry_kb=$(python3 - "$data" <<'EOF'
import glob, struct, sys
largest = 0
for path in glob.glob(sys.argv[1] + "/zdata_*.big"):
    with open(path, "rb") as f:
        head = f.read(16)
        count, header = struct.unpack(">II", head[8:16])
        d = head + f.read(max(header, 16) - 16)
        pos = 16
        for _ in range(count):
            off, size = struct.unpack(">II", d[pos:pos + 8])
            pos = d.index(b"\0", pos + 8) + 1
            largest = max(largest, size)
print(largest // 1024)
EOF
)
echo
echo "bigpatch benchmarks: scale $scale, $(nproc) cores ($(grep -c ^processor /proc/cpuinfo) online), pinned to cores $cpus," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
echo "game: $(ls "$data"/zdata_*.big | wc -l) archives, $(awk -v b="$folder_bytes" 'BEGIN { printf "%.0f", b / 1048576 }') MB," \
     "$(bench_field BM_GameDecodeFast/real_time entries | cut -d. -f1) RefPack entries; largest archive $largest_name ($largest_mb MB)"
echo
printf '%-52s %10s %10s %7s\n' "measure" "figure" "baseline" "ratio"
row() { printf '%-52s %10s %10s %7s\n' "$1" "$2" "$3" "$4"; }
row "decode, game streams (GB/s; vs reference)" "$(gbs BM_GameDecodeFast/real_time)" "$(gbs BM_GameDecodeReference/real_time)" \
    "$(ratio "$(bench_field BM_GameDecodeFast/real_time bytes_per_second)" "$(bench_field BM_GameDecodeReference/real_time bytes_per_second)")"
row "decode, game streams (GB/s; vs memcpy)" "$(gbs BM_GameDecodeFast/real_time)" "$(gbs BM_GameMemcpy/real_time)" \
    "$(ratio "$(bench_field BM_GameDecodeFast/real_time bytes_per_second)" "$(bench_field BM_GameMemcpy/real_time bytes_per_second)")"
for k in 0:text 1:binary 2:random; do
    row "decode, ${k#*:} (GB/s; vs reference)" "$(gbs BM_DecodeFast/${k%%:*})" "$(gbs BM_DecodeReference/${k%%:*})" \
        "$(ratio "$(bench_field BM_DecodeFast/${k%%:*} bytes_per_second)" "$(bench_field BM_DecodeReference/${k%%:*} bytes_per_second)")"
    row "decode, ${k#*:} (GB/s; vs memcpy)" "$(gbs BM_DecodeFast/${k%%:*})" "$(gbs BM_Memcpy/${k%%:*})" \
        "$(ratio "$(bench_field BM_DecodeFast/${k%%:*} bytes_per_second)" "$(bench_field BM_Memcpy/${k%%:*} bytes_per_second)")"
done
row "entry key, game names (MB/s; vs memcpy of names)" "$(mbs BM_GameMakeEntryKey)" "$(mbs BM_GameNamesMemcpy)" \
    "$(ratio "$(bench_field BM_GameMakeEntryKey bytes_per_second)" "$(bench_field BM_GameNamesMemcpy bytes_per_second)")"
row "command walk, one stream, game (GB/s; vs decode)" "$(gbs BM_GameMeasure/real_time)" "$(gbs BM_GameDecodeFast/real_time)" \
    "$(ratio "$(bench_field BM_GameMeasure/real_time bytes_per_second)" "$(bench_field BM_GameDecodeFast/real_time bytes_per_second)")"
row "command walk (index), game (GB/s; vs decode)" "$(gbs BM_GameMeasureEach/real_time)" "$(gbs BM_GameDecodeFast/real_time)" \
    "$(ratio "$(bench_field BM_GameMeasureEach/real_time bytes_per_second)" "$(bench_field BM_GameDecodeFast/real_time bytes_per_second)")"
# The encoder levels against the greedy unbounded-chain encoder (the game
# maker's kind), and the decoder on that encoder's streams, whose long
# literal runs and long far copies are what the game's own entries hold.
encode_name() { # SET LEVEL: the benchmark of a level (0 fast, 1 best, 2 greedy, 3 normal) on a set
    case $1 in
    game) echo "BM_GameEncode/$2/iterations:1/real_time" ;;
    text) echo "BM_Encode/0/$2/iterations:2" ;;
    binary) echo "BM_Encode/1/$2/iterations:2" ;;
    esac
}
for set in game:"game mix" text:text binary:binary; do
    greedy=$(encode_name "${set%%:*}" 2)
    for k in 0:fast 3:normal 1:best; do
        name=$(encode_name "${set%%:*}" "${k%%:*}")
        row "encode ${k#*:}, ${set#*:} (ratio; vs greedy)" "$(awk -v r="$(bench_field "$name" ratio)" 'BEGIN { printf "%.4f", r }')" \
            "$(awk -v r="$(bench_field "$greedy" ratio)" 'BEGIN { printf "%.4f", r }')" \
            "$(ratio "$(bench_field "$name" ratio)" "$(bench_field "$greedy" ratio)")"
        row "encode ${k#*:}, ${set#*:} (MB/s; vs greedy)" "$(mbs "$name")" "$(mbs "$greedy")" \
            "$(ratio "$(bench_field "$name" bytes_per_second)" "$(bench_field "$greedy" bytes_per_second)")"
    done
done
decode_rows() { # LABEL FAST REFERENCE MEMCPY
    row "decode, $1 (GB/s; vs reference)" "$(gbs "$2")" "$(gbs "$3")" \
        "$(ratio "$(bench_field "$2" bytes_per_second)" "$(bench_field "$3" bytes_per_second)")"
    row "decode, $1 (GB/s; vs memcpy)" "$(gbs "$2")" "$(gbs "$4")" \
        "$(ratio "$(bench_field "$2" bytes_per_second)" "$(bench_field "$4" bytes_per_second)")"
}
decode_rows "greedy game mix" BM_GameGreedyStreamDecodeFast/real_time \
    BM_GameGreedyStreamDecodeReference/real_time BM_GameGreedyStreamMemcpy/real_time
for k in 0:text 1:binary 2:random; do
    decode_rows "greedy ${k#*:}" "BM_GreedyStreamDecodeFast/${k%%:*}" \
        "BM_GreedyStreamDecodeReference/${k%%:*}" "BM_Memcpy/${k%%:*}"
done
if [ -n "${BIGPATCH_BENCH_STREAMS:-}" ]; then
    decode_rows "BIGPATCH_BENCH_STREAMS" BM_StreamsDecodeFast/real_time \
        BM_StreamsDecodeReference/real_time BM_StreamsMemcpy/real_time
fi
cat_decode=$(awk -v a="${cat_all% *}" -v d="$decode_s" 'BEGIN { printf "%.3f", a + d }')
row "fat rebuild (s; vs cat of data + decode)" "$rebuild_s" "$cat_decode" "$(ratio "$rebuild_s" "$cat_decode")"
row "fat rebuild (s; vs decode of its entries)" "$rebuild_s" "$decode_s" "$(ratio "$rebuild_s" "$decode_s")"
row "fat rebuild (s; vs cat of the bytes it reads)" "$rebuild_s" "${cat_read% *}" "$(ratio "$rebuild_s" "${cat_read% *}")"
row "fat rebuild (s; vs cat of whole data)" "$rebuild_s" "${cat_all% *}" "$(ratio "$rebuild_s" "${cat_all% *}")"
row "fat rebuild reads (MB; vs whole data)" "$(awk -v b="$read_bytes" 'BEGIN { printf "%.0f", b / 1048576 }')" \
    "$(awk -v b="$folder_bytes" 'BEGIN { printf "%.0f", b / 1048576 }')" "$(ratio "$read_bytes" "$folder_bytes")"
# The bound, above what the process needs anyway: the read-ahead window
# (kPipelineWindowBytes), the largest entry (held beside the window only when
# larger than it, but counted here) and two directories (the one written
# and the next one read), each entry of them held as its name and place and
# its record (taken as 128 bytes an entry beside its directory bytes).
window_kb=$(($(sed -n 's/.*kPipelineWindowBytes = size_t{\([0-9]*\)} << 20;.*/\1/p' "$here/gameindex/FileIndexPipeline.h") * 1024))
bound_kb=$((${floor#* } + window_kb + largest_entry_kb + 2 * (largest_directory + 128 * largest_count) / 1024))
row "fat rebuild peak (MB; vs floor+window+entry+2 dirs)" "$(mb "${rebuild#* }")" "$(mb "$bound_kb")" "$(ratio "${rebuild#* }" "$bound_kb")"
for which in l s; do
    if [ $which = l ]; then inst=$install_l; cpb=$cp_l; cps=$cps_l; label="install, largest archive"; pk=$pack_l_kb;
    else inst=$install_s; cpb=$cp_s; cps=$cps_s; label="install, ${#several[@]} archives"; pk=$pack_s_kb; fi
    base=$(awk -v c="${cpb% *}" -v r="$rebuild_s" 'BEGIN { printf "%.3f", c + r }')
    row "$label (s; vs cp + rebuild)" "${inst% *}" "$base" "$(ratio "${inst% *}" "$base")"
    # The install makes every file it writes durable (fsync) before it is
    # put in place; cp does not, so the fair physical floor adds the sync.
    base=$(awk -v c="${cps% *}" -v r="$rebuild_s" 'BEGIN { printf "%.3f", c + r }')
    row "$label (s; vs cp+fsync + rebuild)" "${inst% *}" "$base" "$(ratio "${inst% *}" "$base")"
    row "$label peak (MB; vs 64 MB + pack)" "$(mb "${inst#* }")" "$(mb $((65536 + pk)))" "$(ratio "${inst#* }" $((65536 + pk)))"
done
if [ "${big_pack%%:*}" = skip ]; then
    row "install, 1.5 GB pack peak (MB; vs pack)" "-" "-" "-"
else
    read -r big_bytes big_kb big_s <<<"$big_pack"
    row "install, 1.5 GB pack peak (MB; vs pack)" "$(mb "$big_kb")" "$(mb $((big_bytes / 1024)))" \
        "$(awk -v a="$big_kb" -v b=$((big_bytes / 1024)) 'BEGIN { printf "%.4f", a / b }')"
fi
echo
if [ "${big_pack%%:*}" = skip ]; then
    echo "install of a 1.5 GB pack skipped: ${big_pack#skip: }"
else
    echo "install of a 1.5 GB pack (bench/big-pack-peak.sh: 15 raw entries into a small game): ${big_s} s"
fi
echo "peak memory of a bigpatch process doing nothing (bigpatch key x): $(mb "${floor#* }") MB;" \
     "largest archive directory: $(awk -v b="$largest_directory" 'BEGIN { printf "%.2f", b / 1048576 }') MB ($largest_count entries);" \
     "rebuild read-ahead window: $(mb "$window_kb") MB"
echo "decode time of all RefPack entries (BM_GameDecodeFast, one core): ${decode_s} s; command walk: $(awk -v m="$(bench_field BM_GameMeasureEach/real_time real_time)" 'BEGIN { print m / 1000 }') s"
