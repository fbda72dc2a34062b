#!/bin/bash
# bigpatch.exe's --json under Wine: the console speaks the ANSI code page,
# but plan --json and pack show --json give valid UTF-8 JSON, with each name
# of the pack through the code page, as the native build does.
# Usage: bash tests/wine/bigpatch_exe_json.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
source "$(dirname "$0")/exe_common.bash" "$@"
exe_wine_start

# runw ARGS...: bigpatch.exe with stdout (line ends made Unix) in out.json
# and stderr in err.txt; returns its exit status.
runw() {
    wine "$EXE" "$@" >out.raw 2>err.txt
    local status=$?
    tr -d '\r' <out.raw >out.json
    return $status
}

"$BIGPATCH" demo d --no-pack >/dev/null || die "demo"

# A pack whose records and entries hold E9 ("é"), 80 ("€") and FF ("ÿ").
mkdir -p files
echo one >"files/café.txt"
echo two >"files/€uro.txt"
echo three >"files/ÿ.ini"
make_script files/install.exec "$(printf 'caf\xe9.txt')||0|0" "$(printf '\x80uro.txt|docs\\')|0|0" \
    "$(printf '\xff.ini|data\\zdata_02.big')|1|0"
"$BIGPATCH" --codepage 1252 big create good.data files/install.exec "files/café.txt" "files/€uro.txt" \
    "files/ÿ.ini" >/dev/null || die "big create good.data"
# And one that stops at its second record, whose name holds 81, which 1252
# leaves undefined.
make_script files/install.exec "$(printf 'caf\xe9.txt')||0|0" "$(printf 'x\x81\xe9.ini|data\\zdata_02.big')|1|1"
"$BIGPATCH" --codepage 1252 big create odd.data files/install.exec "files/café.txt" >/dev/null ||
    die "big create odd.data"

if runw plan --game d/game --pack good.data --json; then
    json_check out.json '
assert doc["ok"] is True, doc
assert [r["name"] for r in doc["records"]] == ["café.txt", "€uro.txt", "ÿ.ini"], doc["records"]
paths = [f["relative"] for f in doc["files"]]
assert "café.txt" in paths and "docs\\€uro.txt" in paths, paths
' && ok "plan --json gives the names in UTF-8" || fail "plan --json: $(head -c 600 out.json)"
else
    fail "bigpatch.exe plan --json: $(cat err.txt)"
fi
if runw pack show good.data --json; then
    json_check out.json '
assert [r["name"] for r in doc["records"]] == ["café.txt", "€uro.txt", "ÿ.ini"], doc["records"]
assert [r["target"] for r in doc["records"]] == ["", "docs\\", "data\\zdata_02.big"], doc["records"]
assert all(r["entry"] is not None for r in doc["records"]), doc["records"]
' && ok "pack show --json gives the names in UTF-8" || fail "pack show --json: $(head -c 600 out.json)"
else
    fail "bigpatch.exe pack show --json: $(cat err.txt)"
fi

# 81 becomes one character, whichever the system makes of it.
odd='
name = doc["records"][1]["name"]
assert len(name) == 7 and name.startswith("x") and name.endswith("é.ini"), name
'
runw plan --game d/game --pack odd.data --json
status=$?
[ $status -eq 1 ] && json_check out.json "$odd"'
assert doc["ok"] is False and doc["failure"]["record"] == 2, doc
assert doc["failure"]["text"].endswith(name), doc["failure"]
' && ok "plan --json of a plan that fails on an odd name" ||
    fail "plan --json of odd.data: status $status, $(head -c 600 out.json) $(cat err.txt)"
runw pack show odd.data --json && json_check out.json "$odd" && ok "pack show --json of an odd name" ||
    fail "pack show --json of odd.data: $(head -c 600 out.json) $(cat err.txt)"

# Paths as Windows writes them: backslashes throughout, and each one opens
# (read here through Wine's drive of the whole file system), in --json and
# in a message alike.
zgame=$(winepath -w "$PWD/d/game" 2>/dev/null | tr -d '\r')
cp good.data "d/good pack.data"
if runw plan --game "$zgame" --pack 'd\good pack.data' --json; then
    mapfile -t paths < <(python3 -c 'import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
print("\n".join([f["path"] for f in doc["files"] if f["change"] != "create"] + [doc["pack"]["file"]]))' out.json)
    bad=
    for path in "${paths[@]}"; do
        case $path in
        [A-Z]:\\*) unix=$(winepath -u "$path" 2>/dev/null | tr -d '\r') ;;
        *) unix=${path//\\//} ;;
        esac
        [[ $path != */* ]] && [ -e "$unix" ] || bad="$bad [$path]"
    done
    [ ${#paths[@]} -ge 4 ] && [ -z "$bad" ] && ok "plan --json: ${#paths[@]} paths open, backslashes throughout" ||
        fail "plan --json: paths that do not open:$bad (of ${#paths[@]})"
else
    fail "bigpatch.exe plan --json with a Windows game path: $(cat err.txt)"
fi
runw fat verify --game d/game >/dev/null 2>&1
shown=$(sed -n 's/: matches the archives.*//p' out.json)
[ "$shown" = 'd\game\data\fifa.fat' ] && [ -e "${shown//\\//}" ] && ok "fat verify names the index as Windows writes it: $shown" ||
    fail "fat verify: [$shown] $(cat out.json err.txt)"

finish
