#!/bin/bash
# Peak memory of the native bigpatch installing a pack of about 1.5 GB: 15
# entries of 100 MiB each (random bytes, stored raw) added to one archive of
# a small demo game, all made in a temporary folder under WORK and deleted
# after. Prints "PACK_BYTES PEAK_KB SECONDS" on success, or "skip: REASON"
# when the disk is too small for it.
#
#   bench/big-pack-peak.sh BIGPATCH [WORK]
#
# Needs about 6 GB free in WORK: the pack, the staged archive that holds its
# entries, and the copy of the pack kept to undo the install.
set -euo pipefail

bigpatch=$(realpath "${1:?usage: $0 BIGPATCH [WORK]}")
work=${2:-/tmp}
entries=15
entry_mib=100
need_kb=$((6 * 1024 * 1024))
[ -x /usr/bin/time ] || { echo "$0: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

mkdir -p "$work"
free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt "$need_kb" ]; then
    echo "skip: $((free_kb / 1048576)) GB free in $work, $((need_kb / 1048576)) GB needed"
    exit 0
fi

dir=$(mktemp -d "$work/bigpatch-big-pack.XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$bigpatch" demo "$dir/demo" --scale 0.02 --no-pack >/dev/null

mkdir -p "$dir/files"
{
    for i in $(seq 1 $entries); do
        head -c $((entry_mib << 20)) /dev/urandom >"$dir/files/part$i.bin"
        printf 'add data\\bigpack\\part%d.bin data\\zdata_01.big files/part%d.bin\n' "$i" "$i"
    done
} >"$dir/manifest.txt"
(cd "$dir" && "$bigpatch" pack build manifest.txt -o big.data >/dev/null)
rm -rf "$dir/files"  # the pack holds them now; the disk is needed for the install

start=$(date +%s.%N)
/usr/bin/time -v "$bigpatch" install --game "$dir/demo/game" --pack "$dir/big.data" >"$dir/out.log" 2>"$dir/time.log" ||
    { cat "$dir/out.log" "$dir/time.log" >&2; exit 1; }
end=$(date +%s.%N)
grep -q "Setup complete" "$dir/out.log" || { cat "$dir/out.log" >&2; exit 1; }
"$bigpatch" fat verify --game "$dir/demo/game" >/dev/null || { echo "$0: the index does not match" >&2; exit 1; }
peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time.log")
echo "$(stat -c %s "$dir/big.data") $peak_kb $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')"
