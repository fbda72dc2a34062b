#!/bin/bash
# Every --json output is valid UTF-8 JSON whatever bytes the names hold: big
# list, fat dump, plan and pack show give each name through the code page,
# and a byte the code page lacks as U+FFFD.
source "$(dirname "$0")/common.bash" "$1"

# bp CODEPAGE ARGS...: bigpatch under that code page, stdout in out.json,
# stderr in err.txt.
bp() {
    local codepage=$1; shift
    "$BIGPATCH" --codepage "$codepage" "$@" >out.json 2>err.txt
}

"$BIGPATCH" demo d --no-pack >/dev/null || die "demo"
game=d/game

# A pack whose entries and records hold bytes of 0x80..0xFF: under 1252 E9
# is "é", 80 "€", FF "ÿ". The records' texts are raw ANSI; the entries are
# named by their files, whose UTF-8 names big create puts in 1252.
mkdir -p files
echo one >"files/café.txt"
echo two >"files/€uro.txt"
echo three >"files/ÿ.ini"
make_script files/install.exec "$(printf 'caf\xe9.txt')||0|0" "$(printf '\x80uro.txt|docs\\')|0|0" \
    "$(printf '\xff.ini|data\\zdata_02.big')|1|0"
"$BIGPATCH" --codepage 1252 big create good.data files/install.exec "files/café.txt" "files/€uro.txt" \
    "files/ÿ.ini" >/dev/null || die "big create good.data"

if bp 1252 plan --game $game --pack good.data --json; then
    json_check out.json '
assert doc["ok"] is True, doc
assert [r["name"] for r in doc["records"]] == ["café.txt", "€uro.txt", "ÿ.ini"], doc["records"]
assert [r["target"] for r in doc["records"]] == ["", "docs\\", "data\\zdata_02.big"], doc["records"]
paths = [f["relative"] for f in doc["files"]]
assert any(f["path"].endswith("/docs/€uro.txt") for f in doc["files"]), doc["files"]
assert "café.txt" in paths and "docs\\€uro.txt" in paths, paths
' && ok "plan --json gives the names through code page 1252" || fail "plan --json: $(head -c 600 out.json)"
else
    fail "plan --json of good.data: $(cat err.txt)"
fi
if bp 1252 pack show good.data --json; then
    json_check out.json '
assert [r["name"] for r in doc["records"]] == ["café.txt", "€uro.txt", "ÿ.ini"], doc["records"]
assert all(r["entry"] is not None for r in doc["records"]), doc["records"]
assert doc["otherEntries"] == [], doc
' && ok "pack show --json gives the names through code page 1252" || fail "pack show --json: $(head -c 600 out.json)"
else
    fail "pack show --json of good.data: $(cat err.txt)"
fi
# The same bytes through another code page are its characters.
if bp 1251 pack show good.data --json; then
    json_check out.json '
assert [r["name"] for r in doc["records"]] == ["cafй.txt", "Ђuro.txt", "я.ini"], doc["records"]
' && ok "pack show --json follows --codepage" || fail "pack show --json under 1251: $(head -c 600 out.json)"
else
    fail "pack show --json under 1251: $(cat err.txt)"
fi

# 81 is no character of 1252: that byte alone becomes U+FFFD, in the record
# and in the box the plan stops with.
make_script files/install.exec "$(printf 'caf\xe9.txt')||0|0" "$(printf 'x\x81\xe9.ini|data\\zdata_02.big')|1|1"
"$BIGPATCH" --codepage 1252 big create odd.data files/install.exec "files/café.txt" >/dev/null ||
    die "big create odd.data"
bp 1252 plan --game $game --pack odd.data --json
status=$?
if [ $status -eq 1 ]; then
    json_check out.json '
assert doc["ok"] is False, doc
assert [r["name"] for r in doc["records"]] == ["café.txt", "x\ufffdé.ini"], doc["records"]
assert doc["failure"]["record"] == 2, doc["failure"]
assert doc["failure"]["text"].endswith("file not exists in files.data\nx\ufffdé.ini"), doc["failure"]
' && ok "plan --json of a failing plan: U+FFFD for a byte 1252 lacks" || fail "plan --json of odd.data: $(head -c 600 out.json)"
else
    fail "plan --json of odd.data exited $status: $(cat err.txt)"
fi
if bp 1252 pack show odd.data --json; then
    json_check out.json '
assert [r["name"] for r in doc["records"]] == ["café.txt", "x\ufffdé.ini"], doc["records"]
assert doc["records"][1]["entry"] is None, doc["records"]
' && ok "pack show --json: U+FFFD for a byte 1252 lacks" || fail "pack show --json of odd.data: $(head -c 600 out.json)"
else
    fail "pack show --json of odd.data: $(cat err.txt)"
fi

# big list: the archive's own names, and the archive's path.
mkbig "$(printf 'caf\xc3\xa9.big')" "$(printf 'caf\xe9\x81.txt')" 'x' "$(printf '\x80.txt')" 'y'
if bp 1252 big list "café.big" --json; then
    json_check out.json '
assert doc["archive"] == "café.big", doc
assert [e["name"] for e in doc["entries"]] == ["café\ufffd.txt", "€.txt"], doc["entries"]
' && ok "big list --json: names through the code page, U+FFFD for what it lacks" || fail "big list --json: $(head -c 600 out.json)"
else
    fail "big list --json: $(cat err.txt)"
fi
# Under a code page of two-byte characters (932), a name with one byte it
# lacks keeps each whole character: 82 A0 is one, never two halves.
mkbig sjis.big "$(printf '\x82\xa0\x80.txt')" 'x'
if bp 932 big list sjis.big --json; then
    json_check out.json '
assert [e["name"] for e in doc["entries"]] == ["\u3042\ufffd.txt"], doc["entries"]
' && ok "big list --json under 932: a two-byte character stays whole" || fail "big list --json under 932: $(head -c 600 out.json)"
else
    fail "big list --json under 932: $(cat err.txt)"
fi

# fat dump: an index whose archive table holds a name of the code page.
cp $game/data/fifa.fat "índex.fat"
printf '\xe9\x81' | dd of="índex.fat" bs=1 seek=$((12 + 16 * 5 + 6)) conv=notrunc status=none
if bp 1252 fat dump "índex.fat" --json; then
    json_check out.json '
assert doc["index"] == "índex.fat", doc["index"]
assert doc["slots"][5] == "zdata_é\ufffd.big", doc["slots"][:6]
assert doc["slotsStandard"] is False, doc["slotsStandard"]
' && ok "fat dump --json: slot names through the code page" || fail "fat dump --json: $(head -c 600 out.json)"
else
    fail "fat dump --json: $(cat err.txt)"
fi

finish
