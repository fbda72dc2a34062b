#!/bin/bash
# bigpatch.exe under Wine: a usage mistake names what was meant, a number
# out of range says its range, and fat verify --json keeps the RefPack
# decoder's warning off its document, as the native build does.
# Usage: bash tests/wine/bigpatch_exe_reports.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
source "$(dirname "$0")/exe_common.bash" "$@"
exe_wine_start

while IFS='|' read -r arguments expected; do
    # shellcheck disable=SC2086
    runw $arguments
    status=$?
    [ $status -eq 2 ] && [ "$(head -n 1 err.txt)" = "$expected" ] && ok "bigpatch.exe $arguments" ||
        fail "bigpatch.exe $arguments: exit $status, \"$(head -n 1 err.txt)\", not \"$expected\""
done <<'TABLE'
instal|bigpatch: instal: no such command; did you mean install?
big lst a.big|bigpatch: big lst: no such command; did you mean big list?
install --gmae x|bigpatch: install --gmae: no such option; did you mean --game?
--codepage 0 history|bigpatch: history: --codepage: 0 is not a code page number (1 to 65535)
TABLE

"$BIGPATCH" demo d --no-pack >/dev/null || die "demo"
# zdata_18.big, which the index does not know, with one RefPack entry that
# declares 8 bytes and makes 4.
python3 - d/game/data/zdata_18.big <<'PY'
import struct, sys
name, data = b"a.fsh\0", b"\x10\xfb\x00\x00\x08\xe0abcd"
header = 16 + 8 + len(name) + 8
with open(sys.argv[1], "wb") as out:
    out.write(b"BIGF" + struct.pack("<I", header + len(data)) + struct.pack(">II", 1, header) +
              struct.pack(">II", header, len(data)) + name + b"L253\0\0\0\0" + data)
PY
runw fat verify --game d/game --json
status=$?
[ $status -eq 1 ] && json_check out.txt '
assert doc["ok"] is False and doc["index"]["matches"] is False, doc
assert any("missing from the index: archive 18 entry 0" in p["cause"] for p in doc["problems"]), doc["problems"]
' && grep -q "^Warning: bad length ? 4 instead of 8" err.txt && ok "fat verify --json with a short stream" ||
    fail "fat verify --json: status $status, $(head -c 600 out.txt) / $(cat err.txt)"

finish
