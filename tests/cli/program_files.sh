#!/usr/bin/env bash
# A pack that puts program files into the game folder is named as such by
# every command that shows its install: plan (text and --json), pack check,
# install (a warning before it), history (text and --json).
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo "$WORK/demo" --no-pack >/dev/null || die "demo failed"
GAME=$WORK/demo/game
mkdir -p "$WORK/files" "$WORK/pack"
printf 'MZ' > "$WORK/files/DINPUT8.DLL"
printf 'text' > "$WORK/files/readme.txt"
printf 'MZ' > "$WORK/files/inside.dll"
# A .dll at the game's top, a readme, and a .dll into an archive (not a file of the game folder).
make_script "$WORK/files/install.exec" 'DINPUT8.DLL||0|0' 'readme.txt|docs\|0|0' 'inside.dll|data\zdata_02.big|1|0'
"$BIGPATCH" big create "$WORK/pack/files.data" "$WORK/files/install.exec" "$WORK/files/DINPUT8.DLL" \
    "$WORK/files/readme.txt" "$WORK/files/inside.dll" >/dev/null || die "pack not made"
PACK=$WORK/pack/files.data

"$BIGPATCH" plan --game "$GAME" --pack "$WORK/pack" >out 2>err || fail "plan of the pack's folder failed: $(cat err)"
grep -A1 '^record 1: copy DINPUT8.DLL' out | grep -q '^  program file: Windows runs or loads' \
    || fail "plan does not mark record 1: $(cat out)"
[ "$(grep -c 'program file' out)" = 1 ] || fail "plan marks more than record 1: $(cat out)"

"$BIGPATCH" plan --game "$GAME" --pack "$PACK" --json >out.json 2>/dev/null || fail "plan --json failed"
json_check out.json 'assert [r["program"] for r in doc["records"]] == [True, False, False], doc["records"]' \
    || fail "plan --json marks"

"$BIGPATCH" pack check "$PACK" --json >check.json; [ $? = 0 ] || fail "pack check should pass with a warning"
json_check check.json '
w = [i for i in doc["issues"] if "program file" in i["text"]]
assert len(w) == 1 and w[0]["severity"] == "warning" and w[0]["record"] == 1 and "DINPUT8.DLL" in w[0]["text"], doc' \
    || fail "pack check warns of the program file"

"$BIGPATCH" install --game "$GAME" --pack "$PACK" >out 2>err || fail "install failed: $(cat err)"
grep -q '^warning: the pack puts program files into the game folder: DINPUT8.DLL (Windows runs' err \
    || fail "install gives no warning: $(cat err)"
[ -f "$GAME/DINPUT8.DLL" ] || fail "the file was not installed"

"$BIGPATCH" history --game "$GAME" >out || fail "history failed"
grep -q '^ *program file: DINPUT8.DLL$' out || fail "history does not name the program file: $(cat out)"
"$BIGPATCH" history --game "$GAME" --json >history.json || fail "history --json failed"
json_check history.json '
files = {f["relative"]: f["program"] for f in doc["installs"][0]["files"]}
assert files["DINPUT8.DLL"] is True and files["docs\\readme.txt"] is False and files["data\\zdata_02.big"] is False, files' \
    || fail "history --json marks"

# A pack without program files says nothing of them.
make_script "$WORK/files/install.exec" 'readme.txt|docs\|0|0'
"$BIGPATCH" big create "$WORK/pack/files.data" "$WORK/files/install.exec" "$WORK/files/readme.txt" --force >/dev/null
"$BIGPATCH" install --game "$GAME" --pack "$PACK" >out 2>err || fail "second install failed: $(cat err)"
grep -q 'program file' err && fail "a warning for a pack without program files: $(cat err)"

finish
