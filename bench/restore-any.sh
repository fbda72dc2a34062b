#!/bin/bash
# restore N against the installs it makes again, on a full-size demo game:
# N packs installed in a row (each changing two archives, one of them the
# previous pack's too), then install 1 taken out (the N-1 later installs
# made again) and, on a second stack, the middle one; each restore's time
# beside the time the installs it makes again took, and the restore data on
# disk before and after `prune --keep 1`.
#
# With --before BIGPATCH (a build of the tool to compare with, e.g. of the
# commit before a change), the same stack is installed and restored with it
# in the same run, and the rows give both: the restore data of the N packs
# and of three small packs into the three largest archives (against the
# bound 1.1 x (bytes the installs replaced or deleted + the directories of
# the archives they touched) + journals), the time of restore, restore 1
# and restore of the middle one, the time of the installs against
# cp+fsync of the archives they rewrite + fat rebuild, and the peak memory
# of a restore.
#
#   bench/restore-any.sh [--scale S] [--packs N] [--work DIR] [--build DIR] [--before BIGPATCH]
#
# --work (default /tmp/bigpatch-bench) keeps the demo game between runs, as
# bench/run.sh does. Needs about 3 GB of disk per unit of scale beside it.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
scale=1
packs=5
work=/tmp/bigpatch-bench
build=$here/build-perf
before=
while [ $# -gt 0 ]; do
    case $1 in
    --scale) scale=$2; shift 2 ;;
    --packs) packs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --before) before=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    *) echo "usage: $0 [--scale S] [--packs N] [--work DIR] [--build DIR] [--before BIGPATCH]" >&2; exit 2 ;;
    esac
done
[ "$packs" -ge 3 ] || { echo "$0: --packs needs at least 3" >&2; exit 2; }

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target bigpatch >/dev/null
bigpatch=$build/cli/bigpatch

mkdir -p "$work"
master=$work/demo-$scale
if [ ! -f "$master/game/data/fifa.fat" ]; then
    rm -rf "$master"
    echo "making the demo game at scale $scale in $master ..." >&2
    "$bigpatch" demo "$master" --scale "$scale" --no-pack >/dev/null
fi
data=$master/game/data
stack=$work/stack

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
sum() { awk '{ s += $1 } END { printf "%.3f", s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
game_sums() { (cd "$1" && find . -path ./bigpatch-backup -prune -o -type f -print0 | sort -z | xargs -0 md5sum); }

# --- the packs: pack k changes archives k and k+1 of a ring, so that each
# writes over an entry of the one before it.
archives=(zdata_01.big zdata_05.big zdata_09.big zdata_14.big zdata_02.big zdata_17.big zdata_07.big zdata_11.big)
# big list: index, offset, size, stored, plain size, name.
names_of() { "$bigpatch" big list "$data/$1" | awk -v s="$2" -v c="$3" 'NR > 1 && (NR - 2) % s == 0 && n < c { n++; $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }'; }
mkdir -p "$work/restore-any"
src=$work/restore-any
head -c 400000 "$data/zdata_01.big" | tail -c 300000 >"$src/big.bin"
head -c 60000 "$data/zdata_02.big" | tail -c 40000 >"$src/mid.bin"
for k in $(seq 1 "$packs"); do
    a=${archives[$(((k - 1) % ${#archives[@]}))]}
    b=${archives[$((k % ${#archives[@]}))]}
    {
        printf 'name "Bench pack %d"\nversion 1.0\ncompress all\n' "$k"
        # the entry the previous pack replaced in a (its second archive) first, then one of its own
        while IFS= read -r name; do printf 'replace "%s" data\\%s mid.bin\n' "$name" "$a"; done < <(names_of "$a" 61 2)
        printf 'add data\\bench\\pack_%d.fsh data\\%s big.bin\n' "$k" "$a"
        while IFS= read -r name; do printf 'replace "%s" data\\%s big.bin\n' "$name" "$b"; done < <(names_of "$b" 61 1)
    } >"$src/manifest-$k.txt"
    (cd "$src" && "$bigpatch" pack build "manifest-$k.txt" -o "pack-$k.data" --game "$master/game" >/dev/null)
done

# --- N installs in a row into a copy of the game, each timed.
# Sets install_s[k], the seconds install k took.
declare -a install_s
bp=$bigpatch  # the build measured
stack_up() {
    rm -rf "$stack"
    cp -r "$master/game" "$stack"
    # On disk before anything is timed: an install's first flush would
    # otherwise write out the copy too.
    sync
    cat "$stack/data"/zdata_*.big >/dev/null
    for k in $(seq 1 "$packs"); do
        local t
        t=$(now)
        "$bp" install --game "$stack" --pack "$src/pack-$k.data" >/dev/null
        install_s[$k]=$(since "$t")
    done
}
# The game as installing the packs but `skip` gives, for comparing.
reference() { # SKIP
    rm -rf "$work/reference"
    cp -r "$master/game" "$work/reference"
    for k in $(seq 1 "$packs"); do
        [ "$k" = "$1" ] || "$bigpatch" install --game "$work/reference" --pack "$src/pack-$k.data" >/dev/null
    done
    game_sums "$work/reference" >"$work/reference.sums"
    rm -rf "$work/reference"
}
restore_of() { # N: restore N on a fresh stack; prints seconds of the restore, seconds of the later installs
    stack_up
    local later t r
    later=$(for k in $(seq $(($1 + 1)) "$packs"); do echo "${install_s[$k]}"; done | sum)
    sync
    t=$(now)
    "$bp" restore "$1" --game "$stack" >/dev/null
    r=$(since "$t")
    reference "$1"
    game_sums "$stack" | cmp -s - "$work/reference.sums" ||
        { echo "$0: restore $1 differs from installing the others" >&2; exit 1; }
    "$bigpatch" fat verify --game "$stack" >/dev/null || { echo "$0: the index after restore $1" >&2; exit 1; }
    echo "$r $later"
}

# --- the three small packs: one small entry replaced in each of the three
# largest archives.
mapfile -t largest3 < <(ls -S "$data"/zdata_*.big | head -3 | xargs -n1 basename)
head -c 18000 "$data/${largest3[0]}" | tail -c 17000 >"$src/small.bin"
for k in 1 2 3; do
    a=${largest3[$((k - 1))]}
    {
        printf 'name "Small pack %d"\nversion 1.0\n' "$k"
        while IFS= read -r name; do printf 'replace "%s" data\\%s small.bin\n' "$name" "$a"; done < <(names_of "$a" 97 1)
    } >"$src/small-manifest-$k.txt"
    (cd "$src" && "$bigpatch" pack build "small-manifest-$k.txt" -o "small-$k.data" --game "$master/game" >/dev/null)
done

# Bytes of the archives an install replaced or deleted (old entries whose
# name, size and bytes the new archive does not hold) and their
# directories: what a kept delta cannot do without.
changed_bytes() { # OLD-ARCHIVES-FOLDER NEW-ARCHIVES-FOLDER: prints "replaced directories"
    python3 - "$1" "$2" <<'PY'
import glob, os, struct, sys
def directory(path):
    with open(path, "rb") as f:
        head = f.read(16)
        count, header = struct.unpack(">II", head[8:16])
        d = head + f.read(max(header, 16) - 16)
    pos, entries = 16, []
    for _ in range(count):
        off, size = struct.unpack(">II", d[pos:pos + 8])
        end = d.index(b"\0", pos + 8)
        entries.append((d[pos + 8:end], off, size))
        pos = end + 1
    return entries, pos
replaced = directories = 0
for old in glob.glob(sys.argv[1] + "/*.big"):
    new = os.path.join(sys.argv[2], os.path.basename(old))
    old_entries, old_dir = directory(old)
    new_entries, _ = directory(new)
    directories += old_dir
    by_name = {}
    for name, off, size in new_entries:
        by_name.setdefault(name, []).append((off, size))
    taken = {}
    with open(old, "rb") as o, open(new, "rb") as n:
        for name, off, size in old_entries:
            k = taken.get(name, 0)
            taken[name] = k + 1
            there = by_name.get(name, [])
            same = False
            if k < len(there) and there[k][1] == size:
                o.seek(off); n.seek(there[k][0])
                same = o.read(size) == n.read(size)
            if not same:
                replaced += size
print(replaced, directories)
PY
}
# Installs the packs given into a fresh copy of the game with $bp, keeping
# the archives each rewrites as they were before it, and sums what the
# installs replaced and the directories they touched.
# Prints: replaced-bytes directory-bytes
stack_measured() { # PACK=ARCHIVE,ARCHIVE... (the archives it rewrites) ...
    rm -rf "$stack"
    cp -r "$master/game" "$stack"
    local replaced=0 dirs=0 stacked pack a r d
    for stacked in "$@"; do
        pack=${stacked%%=*}
        rm -rf "$work/old-archives" && mkdir -p "$work/old-archives"
        for a in $(tr , " " <<<"${stacked#*=}"); do cp "$stack/data/$a" "$work/old-archives/"; done
        "$bp" install --game "$stack" --pack "$pack" >/dev/null
        # Only the archives it rewrote.
        for a in "$work/old-archives"/*.big; do
            cmp -s "$a" "$stack/data/$(basename "$a")" && rm "$a"
        done
        read -r r d < <(changed_bytes "$work/old-archives" "$stack/data")
        replaced=$((replaced + r)); dirs=$((dirs + d))
    done
    rm -rf "$work/old-archives"
    echo "$replaced $dirs"
}
kept() { "$bp" history --game "$stack" --json | python3 -c 'import json, sys; print(sum(i["restoreBytes"] for i in json.load(sys.stdin)["installs"]))'; }
# The kept copies (old\ of every install) and the journals: restore data
# without the kept packs.
kept_copies() { find "$stack/bigpatch-backup" \( -path '*/old/*' -o -name journal \) -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }
journals() { find "$stack/bigpatch-backup" -name journal -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }
du_b() { du -sb "$stack/bigpatch-backup" | cut -f1; }

# Everything measured with one build ($bp), into variables named PREFIX_*.
measure_build() { # PREFIX
    local p=$1 first middle r t rss
    echo "[$p] restore 1 ..." >&2
    first=$(restore_of 1)
    echo "[$p] restore $middle_n ..." >&2
    middle=$(restore_of "$middle_n")
    echo "[$p] restore data, restore and its peak ..." >&2
    stack_up
    local installs
    installs=$(for k in $(seq 1 "$packs"); do echo "${install_s[$k]}"; done | sum)
    local kept_n du_n
    kept_n=$(kept)
    du_n=$(du_b)
    local copies_n
    copies_n=$(kept_copies)
    sync
    t=$(now)
    /usr/bin/time -v "$bp" restore --game "$stack" >/dev/null 2>"$work/restore-time.log"
    r=$(since "$t")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/restore-time.log")
    "$bp" prune --keep 1 --yes --game "$stack" >/dev/null
    local pruned
    pruned=$(kept)
    rm -rf "$stack"
    echo "[$p] three small packs ..." >&2
    read -r small_replaced small_dirs < <(stack_measured "$src/small-1.data=${largest3[0]}" \
        "$src/small-2.data=${largest3[1]}" "$src/small-3.data=${largest3[2]}")
    local small_kept small_journals small_copies
    small_kept=$(kept)
    small_copies=$(kept_copies)
    small_journals=$(journals)
    rm -rf "$stack"
    eval "${p}_first='$first' ${p}_middle='$middle' ${p}_installs='$installs' ${p}_kept='$kept_n' ${p}_du='$du_n'"
    eval "${p}_restore='$r' ${p}_rss='$rss' ${p}_pruned='$pruned' ${p}_small='$small_kept'"
    eval "${p}_copies='$copies_n' ${p}_small_copies='$small_copies'"
    eval "small_bound_replaced='$small_replaced' small_bound_dirs='$small_dirs' small_bound_journals='$small_journals'"
}

middle_n=$(((packs + 1) / 2))
bp=$bigpatch
measure_build now
if [ -n "$before" ]; then
    bp=$before
    measure_build was
    bp=$bigpatch
fi
# What the N installs replaced and the directories they touched, and their
# journals (measured with the build under test).
read -r stack_replaced stack_dirs < <(stack_measured $(for k in $(seq 1 "$packs"); do
    echo "$src/pack-$k.data=${archives[$(((k - 1) % ${#archives[@]}))]} ${archives[$((k % ${#archives[@]}))]}"
done | tr ' ' ','))
stack_journals=$(journals)
rm -rf "$stack"
bound() { awk -v r="$1" -v d="$2" -v j="$3" 'BEGIN { printf "%.0f", 1.1 * (r + d) + j }'; }
stack_bound=$(bound "$stack_replaced" "$stack_dirs" "$stack_journals")
small_bound=$(bound "$small_bound_replaced" "$small_bound_dirs" "$small_bound_journals")

# The install's floor: cp+fsync of the archives pack 1 rewrites, and fat rebuild.
rm -rf "$work/cp" && mkdir -p "$work/cp"
t=$(now)
cp "$data/${archives[0]}" "$data/${archives[1]}" "$work/cp/" && sync "$work/cp"/*
cp_s=$(since "$t")
rm -rf "$work/cp" "$work/fat"
mkdir -p "$work/fat"
t=$(now)
"$bigpatch" fat rebuild --game "$master/game" -o "$work/fat/fifa.fat" >/dev/null
rebuild_s=$(since "$t")
rm -rf "$work/fat"
floor=$(awk -v c="$cp_s" -v r="$rebuild_s" 'BEGIN { printf "%.3f", c + r }')
per_install=$(awk -v s="$now_installs" -v n="$packs" 'BEGIN { printf "%.3f", s / n }')
game_mb=$(mb "$(du -sb "$data" | cut -f1)")

echo
echo "restore N on the demo game at scale $scale ($game_mb MB), $packs packs installed in a row, $(nproc) cores"
printf '%-52s %10s %10s %7s\n' "measure" "restore" "installs" "ratio"
row() { printf '%-52s %10s %10s %7s\n' "$1" "$2" "$3" "$4"; }
row "restore 1 ($((packs - 1)) later made again; s)" "${now_first% *}" "${now_first#* }" "$(ratio "${now_first% *}" "${now_first#* }")"
row "restore $middle_n ($((packs - middle_n)) later made again; s)" "${now_middle% *}" "${now_middle#* }" "$(ratio "${now_middle% *}" "${now_middle#* }")"
echo
printf '%-52s %10s %10s\n' "restore data of $packs installs (MB)" "all kept" "prune --keep 1"
printf '%-52s %10s %10s\n' "as history counts it (files in the folders)" "$(mb "$now_kept")" "$(mb "$now_pruned")"
printf '%-52s %10s\n' "on disk (du -sb of bigpatch-backup)" "$(mb "$now_du")"
echo
printf '%-52s %10s %10s %7s\n' "this build against the bound" "this" "bound" "ratio"
row "kept copies + journals, $packs packs (MB; vs 1.1 x changed + dirs + journals)" "$(mb "$now_copies")" "$(mb "$stack_bound")" "$(ratio "$now_copies" "$stack_bound")"
row "kept copies + journals, 3 small packs (MB; vs the same)" "$(mb "$now_small_copies")" "$(mb "$small_bound")" "$(ratio "$now_small_copies" "$small_bound")"
row "restore data with the kept packs, $packs packs (MB)" "$(mb "$now_kept")" "-" "-"
row "restore data with the kept packs, 3 small packs (MB)" "$(mb "$now_small")" "-" "-"
row "install, one pack of the stack (s; vs cp+fsync + rebuild)" "$per_install" "$floor" "$(ratio "$per_install" "$floor")"
row "restore of the last (peak MB)" "$(mb $((now_rss * 1024)))" "-" "-"
echo "  the $packs packs replaced or deleted $(mb "$stack_replaced") MB in archives with $(mb "$stack_dirs") MB of directories;" \
     "their journals: $(awk -v b="$stack_journals" 'BEGIN { printf "%.1f", b / 1024 }') KB"
echo "  the 3 small packs ($(du -cb "$src"/small-{1,2,3}.data | tail -1 | cut -f1) bytes) replaced $(mb "$small_bound_replaced") MB" \
     "in ${largest3[*]} with $(mb "$small_bound_dirs") MB of directories"
if [ -n "$before" ]; then
    echo
    printf '%-52s %10s %10s %7s\n' "against --before ($before)" "this" "before" "ratio"
    row "restore data, $packs packs (MB)" "$(mb "$now_kept")" "$(mb "$was_kept")" "$(ratio "$now_kept" "$was_kept")"
    row "restore data, 3 small packs (MB)" "$(mb "$now_small")" "$(mb "$was_small")" "$(ratio "$now_small" "$was_small")"
    row "kept copies + journals, $packs packs (MB)" "$(mb "$now_copies")" "$(mb "$was_copies")" "$(ratio "$now_copies" "$was_copies")"
    row "restore of the last (s)" "$now_restore" "$was_restore" "$(ratio "$now_restore" "$was_restore")"
    row "restore 1 (s)" "${now_first% *}" "${was_first% *}" "$(ratio "${now_first% *}" "${was_first% *}")"
    row "restore $middle_n (s)" "${now_middle% *}" "${was_middle% *}" "$(ratio "${now_middle% *}" "${was_middle% *}")"
    row "installs of the $packs packs (s)" "$now_installs" "$was_installs" "$(ratio "$now_installs" "$was_installs")"
    row "restore of the last (peak MB)" "$(mb $((now_rss * 1024)))" "$(mb $((was_rss * 1024)))" "$(ratio "$now_rss" "$was_rss")"
fi
