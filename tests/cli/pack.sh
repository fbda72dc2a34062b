#!/bin/bash
# bigpatch pack init / build / show / check, and an install of a built pack
# into the demo game.
source "$(dirname "$0")/common.bash" "$1"
bp() { "$BIGPATCH" --codepage 1252 "$@"; }

# --- init gives a manifest that builds as it stands, and never overwrites one.
bp pack init start >/dev/null || fail "init"
[ -f start/manifest.txt ] || fail "init made no manifest"
grep -q '^copy ' start/manifest.txt || fail "the example has no copy record"
echo "# mine" >> start/manifest.txt
cp start/manifest.txt saved.txt
bp pack init start >/dev/null 2>err.txt && fail "init over an existing manifest succeeded"
grep -q "already exists" err.txt || fail "init message: $(cat err.txt)"
cmp -s start/manifest.txt saved.txt || fail "init changed an existing manifest"
(cd start && bp pack build manifest.txt >/dev/null) || fail "build of the example"
[ -f start/files.data ] || fail "build without -o wrote no files.data in the current folder"
bp pack check start/files.data >/dev/null || fail "check of the example pack"

# --- Round trip: show --json gives back the manifest's records, in order.
mkdir -p rt/src
for f in a b c d; do
  for i in $(seq 1 40); do echo "line $i of $f: goal keeper striker pitch"; done > rt/src/$f.txt
done
echo "plain" > "rt/src/with blank.txt"
cat > rt/manifest.txt <<'EOF'
# every kind, quoting, flags
copy     readme.txt              ""                    src/a.txt
copy     "my notes.txt"          "docs\my folder\"     "src/with blank.txt"
add      data\ini\new.ini        data\zdata_02.big     src/b.txt     compress
replace  data\ini\old.ini        data\zdata_02.big     src/c.txt
add      "sub dir\x.dat"         "data\other one.big"  src/d.txt  compress   # trailing comment
copy     README.TXT              docs\                 src/a.txt
EOF
bp pack build rt/manifest.txt -o rt1.data >/dev/null 2>rt_err.txt || fail "build: $(cat rt_err.txt)"
bp pack build rt/manifest.txt -o rt2.data >/dev/null 2>&1 || fail "second build"
cmp -s rt1.data rt2.data || fail "two builds of one manifest differ"
bp pack build rt/manifest.txt -o rt3.data --level best >/dev/null 2>&1 || fail "build --level best"
bp pack show rt1.data --json > rt.json || fail "show --json"
bp pack show rt1.data > rt.txt || fail "show"
grep -q "my notes.txt" rt.txt || fail "show lists no record: $(cat rt.txt)"
python3 - rt/manifest.txt rt.json rt/src <<'EOF' || fail "round trip"
import json, os, re, sys
manifest, shown, src = sys.argv[1], json.load(open(sys.argv[2])), sys.argv[3]
field = re.compile(r'"([^"]*)"|(\S+)')
want = []
for line in open(manifest, encoding="utf-8"):
    fields = []
    for m in field.finditer(line):
        if m.group(2) is not None and m.group(2).startswith("#"):
            break
        fields.append(m.group(1) if m.group(1) is not None else m.group(2))
    if not fields:
        continue
    want.append(fields)
got = shown["records"]
assert len(got) == len(want), (len(got), len(want))
sizes = {}
for w, g in zip(want, got):
    kind, name, target, source = w[:4]
    assert (g["kind"], g["name"], g["target"]) == (kind, name, target), (w, g)
    assert g["intoArchive"] == (0 if kind == "copy" else 1) and g["operation"] == (1 if kind == "replace" else 0), g
    assert g["entry"] is not None, g
    assert g["entry"]["compressed"] == (w[4:] == ["compress"]), (w, g)
    size = os.path.getsize(os.path.join(os.path.dirname(manifest), source))
    if not g["entry"]["compressed"]:
        assert g["entry"]["size"] == size, (w, g)
    else:
        assert g["entry"]["size"] < size, (w, g)
# readme.txt and README.TXT are one entry: five entries after the script.
assert len({g["entry"]["index"] for g in got}) == 5, got
assert shown["script"] == {"index": 0, "size": 402 * len(want)}, shown["script"]
assert shown["otherEntries"] == [], shown["otherEntries"]
EOF
# The script is the first entry and raw: exactly the records' bytes.
bp big extract rt1.data install.exec -C rtx >/dev/null || fail "extract install.exec"
[ "$(stat -c %s rtx/install.exec)" -eq $((402 * 6)) ] || fail "install.exec size"
[ "$(head -c 10 rtx/install.exec)" = "readme.txt" ] || fail "install.exec does not start with the first record"
bp big list rt1.data | sed -n 2p | grep -q ' install.exec$' || fail "install.exec is not the first entry"
# One warning: an archive that is none of the game's data archives.
[ "$(grep -c warning rt_err.txt)" -eq 1 ] || fail "warnings of the round trip: $(cat rt_err.txt)"
grep -q 'line 6: .*"data\\other one.big".*none of the game.s data archives' rt_err.txt \
  || fail "no warning for an archive nothing makes: $(cat rt_err.txt)"

# --- Errors: named by line, exit 1, nothing written (an old pack stays).
mkdir -p bad/src
echo one > bad/src/one.txt
echo two > bad/src/two.txt
long=$(printf 'n%.0s' $(seq 1 200))
fits=$(printf 'n%.0s' $(seq 1 199))
echo "old pack" > out.data
check_error() {  # $1 what, $2 second line of the manifest, $3 text the message holds
  printf 'copy first.txt "" src/one.txt\n%s\n' "$2" > bad/manifest.txt
  bp pack build bad/manifest.txt -o out.data >stdout.txt 2>err.txt
  [ $? -eq 1 ] || fail "$1: build did not fail"
  grep -q "bad/manifest.txt, line 2: .*$3" err.txt || fail "$1: message: $(cat err.txt)"
  grep -q "no pack written" err.txt || fail "$1: no word that nothing was written"
  [ "$(cat out.data)" = "old pack" ] || fail "$1: the old pack was changed"
  [ "$(ls | grep -c '^out\.data')" -eq 1 ] || fail "$1: a stray file: $(ls)"
}
check_error "a name over 199 bytes" "copy $long \"\" src/one.txt" "is 200 bytes"
check_error "a target over 199 bytes" "add a.ini $long src/one.txt" "is 200 bytes"
check_error "a name not in the code page" "copy $(printf '\xc5\x82').txt \"\" src/one.txt" "not representable in the ANSI code page 1252"
check_error "a target leaving the game" "add a.ini ..\\zdata_02.big src/one.txt" "leaves the game folder"
check_error "a loose file leaving the game" "copy a.txt docs\\..\\..\\ src/one.txt" "leaves the game folder"
check_error "a missing source" "copy a.txt \"\" src/none.txt" 'the source "src/none.txt" is missing'
check_error "one name, two contents" "add FIRST.TXT data\\zdata_02.big src/two.txt" "other bytes here (src/two.txt) than on line 1"
check_error "an unknown kind" "remove a.txt \"\" src/one.txt" 'unknown kind "remove"'
check_error "a short line" "copy a.txt src/one.txt" "copy needs a name, a folder and a source file"
printf '# nothing but comments\n\ncompress all\n' > bad/manifest.txt
bp pack build bad/manifest.txt -o out.data >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "an empty manifest built"
grep -q "no records" err.txt || fail "empty manifest message: $(cat err.txt)"
[ "$(cat out.data)" = "old pack" ] || fail "an empty manifest changed the old pack"
bp pack build bad/none.txt -o out.data >/dev/null 2>&1 && fail "a missing manifest built"
# Names of exactly 199 bytes fit.
printf 'copy %s "" src/one.txt\n' "$fits" > bad/manifest.txt
bp pack build bad/manifest.txt -o fits.data >/dev/null 2>&1 || fail "a 199-byte name was refused"

# --- The demo game and the repository's demo pack: no warnings, installs, verifies.
bp demo d --no-pack >/dev/null || fail "demo --no-pack"
[ -e d/pack ] && fail "demo --no-pack made a pack"
bp pack build "$SOURCE_DIR/demo/pack/manifest.txt" -o demo.data --game d/game >/dev/null 2>err.txt \
  || fail "build of the demo pack: $(cat err.txt)"
[ -s err.txt ] && fail "the demo pack has warnings: $(cat err.txt)"
bp pack check demo.data --game d/game >check.txt 2>err.txt || fail "check: $(cat err.txt)"
[ -s err.txt ] && fail "check of the demo pack warns: $(cat err.txt)"
grep -q "no errors, 0 warnings" check.txt || fail "check summary: $(cat check.txt)"
(cd d && bp install --game game --pack ../demo.data >out.txt 2>&1) || fail "install: $(cat d/out.txt)"
grep -qx "Setup complete" d/out.txt && tail -1 d/out.txt | grep -qx "installed as 0001" || fail "install did not complete: $(cat d/out.txt)"
bp fat verify --game d/game >/dev/null || fail "the index does not verify after the install"
cmp -s d/game/readme_demo_pack.txt "$SOURCE_DIR/demo/pack/files/readme_demo_pack.txt" || fail "loose file"
cmp -s d/game/docs/demo_pack_notes.txt "$SOURCE_DIR/demo/pack/files/demo_pack_notes.txt" || fail "loose file in docs"
bp big extract d/game/data/zdata_03.big 'data\db\attack_00126.txt' -C x >/dev/null || fail "extract the replaced entry"
cmp -s x/data/db/attack_00126.txt "$SOURCE_DIR/demo/pack/files/attack list.txt" || fail "the replaced entry's bytes"
bp big list d/game/data/zdata_02.big | grep -q 'data\\ini\\demo_pack.ini$' || fail "the added entry is missing"
# Installed once, a second check against the game warns about the second add.
bp pack check demo.data --game d/game >/dev/null 2>err.txt || fail "check after the install"
grep -q 'record 3: add of "data\\ini\\demo_pack.ini", which "data\\zdata_02.big" already holds' err.txt \
  || fail "no warning for an add of a name the archive holds: $(cat err.txt)"

# --- Warnings: the pack is written, the message names the line. Against a
# game, what the install would stop at is an error, as pack check --game
# calls it: nothing is written.
mkdir -p w/src && echo w > w/src/w.txt
cat > w/manifest.txt <<'EOF'
add a.ini data\zdata_02.big src/w.txt
add b.ini data\zdata_03.big src/w.txt
replace c.ini data\zdata_02.big src/w.txt
replace nowhere.ini data\zdata_04.big src/w.txt
EOF
bp pack build w/manifest.txt -o w.data --game d/game >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "a build --game of a pack whose install stops passed"
[ ! -e w.data ] || fail "a build --game refused wrote the pack"
grep -qx 'bigpatch: no pack written: the install into d/game would stop there' err.txt || fail "build --game refusal: $(cat err.txt)"
grep -q 'warning: w/manifest.txt, line 3: the records for "data\\zdata_02.big" are not consecutive' err.txt \
  || fail "no warning for non-consecutive records: $(cat err.txt)"
grep -q '^bigpatch: w/manifest.txt, line 4: replace of "nowhere.ini", which "data\\zdata_04.big" does not hold' err.txt \
  || fail "no error for a replace of nothing: $(cat err.txt)"
grep -q '^bigpatch: w/manifest.txt, line 3: replace of "c.ini", which .*: the install stops here with the box ".*data.zdata_02.big / c.ini"' err.txt \
  || fail "build --game does not name the record the install stops at: $(cat err.txt)"
bp pack build w/manifest.txt -o w.data >/dev/null 2>err.txt || fail "a build with warnings failed"
[ -f w.data ] || fail "a build with warnings wrote nothing"
# A replace into an archive that lacks the entry names the game's archive
# that does hold it, in build --game, check --game and the install's box.
mkdir -p wrong/src && echo x > wrong/src/f.ini
printf 'replace data\\ini\\foul_00060.ini data\\zdata_03.big src/f.ini\n' >wrong/manifest.txt
bp pack build wrong/manifest.txt -o wrong.data --game d/game >/dev/null 2>err.txt
[ $? -eq 1 ] && grep -q '^bigpatch: wrong/manifest.txt, line 1: replace of "data\\ini\\foul_00060.ini", which "data\\zdata_03.big" does not hold and no add before this one puts there; data\\zdata_02.big holds it' err.txt &&
    [ ! -e wrong.data ] && ok "build --game names the archive that holds the entry" || fail "build, entry elsewhere: $(cat err.txt)"
bp pack build wrong/manifest.txt -o wrong.data >/dev/null 2>&1 || fail "build of the wrong archive's pack"
bp pack check wrong.data --game d/game >/dev/null 2>err.txt
[ $? -eq 1 ] && grep -q 'record 1: .*; data\\zdata_02.big holds it' err.txt &&
    ok "check --game names the archive that holds the entry" || fail "check, entry elsewhere: $(cat err.txt)"
bp install --game d/game --pack wrong.data >/dev/null 2>err.txt
[ $? -eq 1 ] && grep -q 'to replace, and no add before this record puts one there; data\\zdata_02.big holds it$' err.txt &&
    ok "the install's box names the archive that holds the entry" || fail "install, entry elsewhere: $(cat err.txt)"
bp pack check w.data --game d/game >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "check --game of a pack that stops passed"
grep -q 'w.data, record 3: .*the install stops here with the box' err.txt || fail "check --game message: $(cat err.txt)"
grep -q "^bigpatch: w.data, record 4: replace of \"nowhere.ini\".*the install stops here" err.txt \
  || fail "check --game does not give every record that stops the install as an error: $(cat err.txt)"
bp pack check w.data >/dev/null 2>err.txt || fail "check of a pack with warnings failed"
grep -q "record 3: the records for" err.txt || fail "check does not warn about the order: $(cat err.txt)"

# --- The pack's name, version and author: in an entry no record names, which
# show prints as what it says and the checks do not call unused.
mkdir -p id/src && echo i > id/src/i.txt
cat > id/manifest.txt <<'EOF'
name "Kit A"
version 1.0
author "Jürgen"
copy kit_a.txt "" src/i.txt
EOF
bp pack build id/manifest.txt -o id.data >/dev/null 2>err.txt || fail "build with an identity: $(cat err.txt)"
[ ! -s err.txt ] || fail "build with an identity warns: $(cat err.txt)"
bp big list id.data | tail -1 | grep -q ' bigpatch.pack$' || fail "the identity is not the last entry"
bp pack show id.data > show.txt || fail "show of a pack with an identity"
grep -qx "name: Kit A" show.txt && grep -qx "version: 1.0" show.txt && grep -qx "author: Jürgen" show.txt ||
    fail "show: $(cat show.txt)"
grep -q "entries no record names" show.txt && fail "show lists the identity among the entries no record names"
grep -qx "sha256: $(sha256sum id.data | cut -d' ' -f1)" show.txt || fail "show gives no sha256 of the pack: $(cat show.txt)"
bp pack show id.data --json > show.json || fail "show --json"
json_check show.json '
assert doc["identity"] == {"name": "Kit A", "version": "1.0", "author": "J\u00fcrgen"}, doc["identity"]
assert doc["otherEntries"] == [], doc["otherEntries"]
import hashlib
assert doc["sha256"] == hashlib.sha256(open("id.data", "rb").read()).hexdigest(), doc["sha256"]
' || fail "show --json: $(cat show.json)"
bp pack show rt1.data --json | python3 -c 'import json,sys; assert json.load(sys.stdin)["identity"] is None' ||
    fail "show --json of a pack without an identity"
bp pack check id.data >/dev/null 2>err.txt || fail "check of a pack with an identity: $(cat err.txt)"
[ ! -s err.txt ] || fail "check of a pack with an identity warns: $(cat err.txt)"
printf 'copy bigpatch.pack "" src/i.txt\n' > id/bad.txt
bp pack build id/bad.txt -o bad.data >/dev/null 2>err.txt && fail "a record naming bigpatch.pack was built"
grep -q "line 1: bigpatch.pack is the name of the entry holding" err.txt || fail "bigpatch.pack record: $(cat err.txt)"

# --- check finds a pack whose records name entries it lacks.
mkdir -p lack && cp rtx/install.exec lack/
bp big create lack.data lack/install.exec >/dev/null || fail "big create"
bp pack check lack.data >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "check of a pack missing its entries passed"
grep -q 'record 1: the pack has no entry "readme.txt"' err.txt || fail "check message: $(cat err.txt)"
bp pack show lack.data | grep -q "missing" || fail "show does not mark the missing entry"
finish
