#!/bin/bash
# restore N against the installs it makes again, on a full-size demo game:
# N packs installed in a row (each changing two archives, one of them the
# previous pack's too), then install 1 taken out (the N-1 later installs
# made again) and, on a second stack, the middle one; each restore's time
# beside the time the installs it makes again took, and the restore data on
# disk before and after `prune --keep 1`.
#
#   bench/restore-any.sh [--scale S] [--packs N] [--work DIR] [--build DIR]
#
# --work (default /tmp/bigpatch-bench) keeps the demo game between runs, as
# bench/run.sh does. Needs about 3 GB of disk per unit of scale beside it.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
scale=1
packs=5
work=/tmp/bigpatch-bench
build=$here/build-perf
while [ $# -gt 0 ]; do
    case $1 in
    --scale) scale=$2; shift 2 ;;
    --packs) packs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--scale S] [--packs N] [--work DIR] [--build DIR]" >&2; exit 2 ;;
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
names_of() { "$bigpatch" big list "$data/$1" | awk -v s="$2" -v c="$3" 'NR > 1 && (NR - 2) % s == 0 && n < c { n++; $1 = $2 = $3 = ""; sub(/^ +/, ""); print }'; }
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
        "$bigpatch" install --game "$stack" --pack "$src/pack-$k.data" >/dev/null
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
    "$bigpatch" restore "$1" --game "$stack" >/dev/null
    r=$(since "$t")
    reference "$1"
    game_sums "$stack" | cmp -s - "$work/reference.sums" ||
        { echo "$0: restore $1 differs from installing the others" >&2; exit 1; }
    "$bigpatch" fat verify --game "$stack" >/dev/null || { echo "$0: the index after restore $1" >&2; exit 1; }
    echo "$r $later"
}

echo "restore 1 ..." >&2
first=$(restore_of 1)
middle_n=$(((packs + 1) / 2))
echo "restore $middle_n ..." >&2
middle=$(restore_of "$middle_n")

# --- restore data before and after prune, on a fresh stack of N.
stack_up
kept() { "$bigpatch" history --game "$stack" --json | python3 -c 'import json, sys; print(sum(i["restoreBytes"] for i in json.load(sys.stdin)["installs"]))'; }
du_b() { du -sb "$stack/bigpatch-backup" | cut -f1; }
before_kept=$(kept)
before_du=$(du_b)
"$bigpatch" prune --keep 1 --yes --game "$stack" >/dev/null
after_kept=$(kept)
after_du=$(du_b)
game_mb=$(mb "$(du -sb --exclude=bigpatch-backup "$stack" | cut -f1)")
rm -rf "$stack"

echo
echo "restore N on the demo game at scale $scale ($game_mb MB), $packs packs installed in a row, $(nproc) cores"
printf '%-46s %10s %10s %7s\n' "measure" "restore" "installs" "ratio"
row() { printf '%-46s %10s %10s %7s\n' "$1" "$2" "$3" "$4"; }
row "restore 1 ($((packs - 1)) later made again; s)" "${first% *}" "${first#* }" "$(ratio "${first% *}" "${first#* }")"
row "restore $middle_n ($((packs - middle_n)) later made again; s)" "${middle% *}" "${middle#* }" "$(ratio "${middle% *}" "${middle#* }")"
echo
printf '%-46s %10s %10s\n' "restore data of $packs installs (MB)" "before" "prune --keep 1"
printf '%-46s %10s %10s\n' "as history counts it (files in the folders)" "$(mb "$before_kept")" "$(mb "$after_kept")"
printf '%-46s %10s %10s\n' "on disk (du -sb of bigpatch-backup)" "$(mb "$before_du")" "$(mb "$after_du")"
