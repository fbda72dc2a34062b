#!/bin/bash
# history --json, pack check --json and fat verify --json: one JSON document
# on stdout, the exit status of the text form, the fields a script reads.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo d >/dev/null || die "demo"
game=d/game pack=d/pack/files.data

# --- history: nothing recorded, then the demo pack's install with its files.
"$BIGPATCH" history --game $game --json >history.json 2>err.txt || fail "history --json of a fresh game exited $?"
json_check history.json 'assert doc == {"installs": []}, doc' || fail "history --json of a fresh game: $(cat history.json)"
"$BIGPATCH" install --game $game --pack $pack >/dev/null 2>&1 || die "install of the demo pack"
"$BIGPATCH" history --game $game --json >history.json 2>err.txt || fail "history --json exited $?"
[ ! -s err.txt ] || fail "history --json wrote to stderr: $(cat err.txt)"
json_check history.json '
(install,) = doc["installs"]
assert install["number"] == 1 and install["folder"] == "0001" and install["kind"] == "install", install
assert install["state"] == "done" and isinstance(install["time"], int) and install["time"] > 0, install
assert install["pack"].endswith("files.data") and install["records"] == 7, install
# Each file by its name in the game, and by its path on the host.
files = {f["relative"]: f for f in install["files"]}
assert all(f["path"].endswith("/" + f["relative"].replace(chr(92), "/")) for f in install["files"]), files
assert files["readme_demo_pack.txt"]["change"] == "create", files
assert files["readme_demo_pack.txt"]["kind"] == "file" and files["readme_demo_pack.txt"]["oldSize"] == 0, files
assert files["data\\zdata_02.big"]["change"] == "change" and files["data\\zdata_02.big"]["kind"] == "archive", files
assert files["data\\fifa.fat"]["kind"] == "index", files
assert all(f["newSize"] > 0 for f in install["files"]), files
changed = sum(f["change"] == "change" for f in install["files"])
assert (install["filesChanged"], install["filesCreated"]) == (changed, len(files) - changed), install
' || fail "history --json: $(cat history.json)"
# An install recorded without its pack's path: "pack" is null, not "".
cp -r $game nopack
sed -i 's/^pack .*/pack /' nopack/bigpatch-backup/0001/journal
"$BIGPATCH" history --game nopack --json >history.json 2>err.txt || fail "history --json without a pack's path exited $?"
json_check history.json 'assert doc["installs"][0]["pack"] is None, doc["installs"][0]["pack"]' ||
    fail "history --json without a pack's path: $(head -c 600 history.json)"

# --- pack check: a clean pack, warnings only, errors by record.
"$BIGPATCH" pack check $pack --json >check.json 2>err.txt || fail "pack check --json of the demo pack exited $?"
json_check check.json '
assert doc["ok"] is True and doc["errors"] == 0 and doc["records"] == 7, doc
assert doc["pack"] == "d/pack/files.data" and doc["issues"] == [] and doc["warnings"] == 0, doc
' || fail "pack check --json of the demo pack: $(cat check.json)"

mkdir -p w/src && echo w > w/src/w.txt
cat > w/manifest.txt <<'MANIFEST'
add a.ini data\zdata_02.big src/w.txt
add b.ini data\zdata_03.big src/w.txt
replace c.ini data\zdata_02.big src/w.txt
replace nowhere.ini data\zdata_04.big src/w.txt
MANIFEST
"$BIGPATCH" pack build w/manifest.txt -o w.data >/dev/null 2>&1 || die "pack build w"
"$BIGPATCH" pack check w.data --json >check.json 2>err.txt || fail "pack check --json with warnings exited $?"
[ ! -s err.txt ] || fail "pack check --json wrote to stderr: $(cat err.txt)"
json_check check.json '
assert doc["ok"] is True and doc["errors"] == 0 and doc["warnings"] == len(doc["issues"]) >= 1, doc
order = [i for i in doc["issues"] if "not consecutive" in i["text"]]
assert order and order[0]["record"] == 3 and order[0]["severity"] == "warning", doc["issues"]
' || fail "pack check --json with warnings: $(cat check.json)"
"$BIGPATCH" pack check w.data --game $game --json >check.json 2>err.txt
[ $? -eq 1 ] || fail "pack check --json of a pack that stops the install passed"
[ ! -s err.txt ] || fail "pack check --game --json wrote to stderr: $(cat err.txt)"
json_check check.json '
assert doc["ok"] is False and doc["records"] == 4, doc
errors = [i for i in doc["issues"] if i["severity"] == "error"]
assert [i["record"] for i in errors] == [3, 4] and doc["errors"] == 2, errors
assert all("the install stops here" in i["text"] for i in errors), errors
assert "nowhere.ini" in errors[1]["text"], errors
assert doc["warnings"] == sum(i["severity"] == "warning" for i in doc["issues"]), doc
' || fail "pack check --game --json: $(cat check.json)"

# A script naming an entry the pack lacks; and an issue of the whole pack
# (no install script at all), which has no record.
make_script install.exec "readme.txt||0|0"
"$BIGPATCH" big create lack.data install.exec >/dev/null || die "big create lack"
"$BIGPATCH" pack check lack.data --json >check.json 2>/dev/null
[ $? -eq 1 ] || fail "pack check --json of a pack missing its entry passed"
json_check check.json '
(issue,) = [i for i in doc["issues"] if i["severity"] == "error"]
assert issue["record"] == 1 and "no entry \"readme.txt\"" in issue["text"], issue
' || fail "pack check --json of a pack missing its entry: $(cat check.json)"
"$BIGPATCH" big create noscript.data w/src/w.txt >/dev/null || die "big create noscript"
"$BIGPATCH" pack check noscript.data --json >check.json 2>/dev/null
[ $? -eq 1 ] || fail "pack check --json of a pack without a script passed"
json_check check.json '
assert doc["ok"] is False and doc["records"] == 0, doc
assert any(i["record"] is None and i["severity"] == "error" for i in doc["issues"]), doc["issues"]
' || fail "pack check --json of a pack without a script: $(cat check.json)"

# --- fat verify: a game that matches, then each kind of problem.
index=$game/data/fifa.fat
records=$("$BIGPATCH" fat dump $index | sed -n 's/^records *//p')
"$BIGPATCH" fat verify --game $game --json >verify.json 2>err.txt || fail "fat verify --json exited $?"
json_check verify.json "
assert doc['ok'] is True and doc['problems'] == [], doc
assert doc['index'] == {'file': '$index', 'matches': True, 'records': $records}, doc['index']
assert doc['headerFiles']['checked'] == doc['headerFiles']['matching'] == 4, doc['headerFiles']
" || fail "fat verify --json of a matching game: $(cat verify.json)"

# An archive the index does not know, whose one entry is a RefPack stream
# that falls short of its declared size: the decoder's warning goes to
# stderr, the document stays whole.
python3 - $game/data/zdata_18.big <<'PY'
import struct, sys
name, data = b"a.fsh\0", b"\x10\xfb\x00\x00\x08\xe0abcd"
header = 16 + 8 + len(name) + 8
directory = struct.pack(">II", header, len(data)) + name
with open(sys.argv[1], "wb") as out:
    out.write(b"BIGF" + struct.pack("<I", header + len(data)) + struct.pack(">II", 1, header) + directory + b"L253\0\0\0\0" + data)
PY
cp $game/data/zdata_03.bh bh.kept && printf 'junk' >$game/data/zdata_03.bh
"$BIGPATCH" fat verify --game $game --json >verify.json 2>err.txt
[ $? -eq 1 ] || fail "fat verify --json of a stale index passed"
grep -q "^Warning: bad length ? 4 instead of 8" err.txt || fail "the decoder's warning is not on stderr: $(cat err.txt)"
json_check verify.json "
assert doc['ok'] is False and doc['index']['matches'] is False, doc
assert doc['index']['records'] == $records + 1, doc['index']
index = [p['cause'] for p in doc['problems'] if p['file'] == '$index']
assert any('missing from the index: archive 18 entry 0' in c for c in index), doc['problems']
(header,) = [p for p in doc['problems'] if p['file'] == '$game/data/zdata_03.bh']
assert 'not a header file' in header['cause'], header
assert doc['headerFiles'] == {'checked': 4, 'matching': 3, 'missing': ['$game/data/zdata_18.bh']}, doc['headerFiles']
" || fail "fat verify --json of a stale index: $(cat verify.json)"

# An archive that cannot be read is one problem, with its file and cause;
# no index at all is one too.
cp bh.kept $game/data/zdata_03.bh
printf 'BIGF' >$game/data/zdata_04.big
"$BIGPATCH" fat verify --game $game --json >verify.json 2>/dev/null
[ $? -eq 1 ] || fail "fat verify --json of an unreadable archive passed"
json_check verify.json "
(problem,) = doc['problems']
assert problem['file'] == '$game/data/zdata_04.big' and problem['cause'], problem
assert doc['ok'] is False and doc['index']['records'] is None, doc
" || fail "fat verify --json of an unreadable archive: $(cat verify.json)"
rm $index
"$BIGPATCH" fat verify --game $game --json >verify.json 2>/dev/null
[ $? -eq 1 ] || fail "fat verify --json without an index passed"
json_check verify.json "
assert {'file': '$index', 'cause': 'there is no index'} in doc['problems'], doc['problems']
" || fail "fat verify --json without an index: $(cat verify.json)"

finish
