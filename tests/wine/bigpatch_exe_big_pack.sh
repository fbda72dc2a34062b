#!/bin/bash
# A pack larger than 1 GB installs with the 32-bit bigpatch.exe: the pack is
# read entry by entry and its bytes stream into the staged files a chunk at a
# time, so no entry is ever held whole in the 2 GB a 32-bit program has.
# Usage: bash tests/wine/bigpatch_exe_big_pack.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
source "$(dirname "$0")/exe_common.bash" "$@"

# 1.1 GB of room, twice (the pack, and the staged copy of its loose file).
free_kb=$(df -Pk "$WORK" | awk 'NR == 2 { print $4 }')
[ "$free_kb" -gt $((3 * 1024 * 1024)) ] || { echo "SKIP: under 3 GB free in $WORK"; exit 0; }

exe_wine_start

"$BIGPATCH" demo d --no-pack >/dev/null || die "demo"
# The pack: a loose file of 1.1 GB (a sparse file reads as zeros) and an
# entry of 300 MB added into an archive, beside install.exec.
python3 - big.data <<'PY' || die "making the pack"
import os, struct, sys
def record(name, target, into, op):
    return name.encode().ljust(200, b"\0") + target.encode().ljust(200, b"\0") + bytes([into, op])
script = record("huge.bin", "", 0, 0) + record("data\\big\\large.fsh", "data\\zdata_02.big", 1, 0)
entries = [("install.exec", len(script)), ("huge.bin", 1100 << 20), ("data\\big\\large.fsh", 300 << 20)]
header = 16 + sum(8 + len(n) + 1 for n, _ in entries) + 8
with open(sys.argv[1], "wb") as f:
    at, directory = header, b""
    for name, size in entries:
        directory += struct.pack(">II", at, size) + name.encode() + b"\0"
        at += size
    f.write(b"BIGF" + struct.pack("<I", at) + struct.pack(">II", len(entries), header))
    f.write(directory + b"L253\0\0\0\0" + script)
    f.truncate(at)  # the two large entries: zeros, without writing them
PY

wine "$EXE" install --game d/game --pack big.data >out.txt 2>err.txt
status=$?
[ $status -eq 0 ] || fail "bigpatch.exe install of a 1.4 GB pack: exit $status: $(tr -d '\r' <err.txt | tail -3)"
grep -q "Setup complete" out.txt || fail "no Setup complete: $(tr -d '\r' <out.txt)"
[ "$(stat -c %s d/game/huge.bin 2>/dev/null)" = $((1100 << 20)) ] || fail "huge.bin is not 1.1 GB"
"$BIGPATCH" big list d/game/data/zdata_02.big | grep -q 'data\\big\\large.fsh$' || fail "large.fsh was not added"
"$BIGPATCH" fat verify --game d/game >/dev/null || fail "the index does not match after the install"
finish
