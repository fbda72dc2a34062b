#!/usr/bin/env bash
# Peak memory of the pack commands on a hostile pack beside a plain one of the
# same file size: a 1 MB pack whose 2,000 directory entries all name the same
# 1 MB of the file (read whole, it would cost 2 GB), and a pack holding that
# 1 MB once. Memory should follow the bytes a command reads, not the sum of
# the sizes a directory lists: the ratios should be near 1.
#
#   bench/hostile-pack.sh [BIGPATCH] [WORK]
set -euo pipefail
cd "$(dirname "$0")/.."
bigpatch=${1:-$PWD/build-perf/cli/bigpatch}
work=${2:-/tmp/bigpatch-hostile}
[ -x "$bigpatch" ] || { echo "$0: no $bigpatch (cmake --build build-perf first)" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "$0: needs /usr/bin/time (package time)" >&2; exit 2; }
rm -rf "$work" && mkdir -p "$work"

"$bigpatch" demo "$work/demo" --no-pack >/dev/null
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
body = bytes((i * 7919) % 251 for i in range(1 << 20))
def record(name, target, into, op):
    return name.encode().ljust(200, b"\0") + target.encode().ljust(200, b"\0") + bytes([into, op])
def pack(path, names, script):
    # install.exec first, then every name pointing at the one body
    entries = [("install.exec", script)] + [(n, None) for n in names]
    header = 16 + sum(8 + len(n) + 1 for n, _ in entries) + 8
    script_at = header
    body_at = script_at + len(script)
    directory = b""
    for n, data in entries:
        off, size = (script_at, len(script)) if data is not None else (body_at, len(body))
        directory += struct.pack(">II", off, size) + n.encode() + b"\0"
    total = body_at + len(body)
    with open(path, "wb") as f:
        f.write(b"BIGF" + struct.pack("<I", total) + struct.pack(">II", len(entries), header))
        f.write(directory + b"L253\0\0\0\0" + script + body)
one = record("bomb_0000.bin", "", 0, 0)
pack(work + "/bomb.data", ["bomb_%04d.bin" % i for i in range(2000)], one)
pack(work + "/plain.data", ["bomb_0000.bin"], one)
PY

peak() { # command...: peak resident kilobytes
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time.log" || true
    sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.log"
}
printf '%-28s %12s %12s %7s\n' "command (peak MB)" "hostile" "plain" "ratio"
for cmd in "plan" "pack show" "pack check" "big extract" "install"; do
    run() { # PACK
        case $cmd in
        plan) peak "$bigpatch" plan --game "$work/demo/game" --pack "$1" ;;
        "pack show") peak "$bigpatch" pack show "$1" ;;
        "pack check") peak "$bigpatch" pack check "$1" --game "$work/demo/game" ;;
        "big extract") rm -rf "$work/x"; peak "$bigpatch" big extract "$1" bomb_0000.bin -C "$work/x" ;;
        install) rm -rf "$work/game"; cp -r "$work/demo/game" "$work/game"
                 peak "$bigpatch" install --game "$work/game" --pack "$1" ;;
        esac
    }
    h=$(run "$work/bomb.data"); p=$(run "$work/plain.data")
    awk -v c="$cmd" -v h="$h" -v p="$p" 'BEGIN { printf "%-28s %12.1f %12.1f %7.2f\n", c, h / 1024, p / 1024, h / p }'
done
