#!/bin/bash
# Numbers as a person reads them: sizes in KB, MB, GB in messages (exact
# bytes in --json), counts with their plural, an install number that is no
# number refused as such, the install's own number at its end, and a
# progress bar that starts at 0/N and is not redrawn more than ten times a
# second.
source "$(dirname "$0")/common.bash" "$1"

"$BIGPATCH" demo d >/dev/null || die "demo"
unit='[0-9.]+ (bytes?|KB|MB|GB|TB)'

"$BIGPATCH" plan --game d/game --pack d/pack/files.data >out 2>err || fail "plan: $(cat err)"
grep -qE "^writes up to $unit beside the game; $unit free$" out &&
    grep -qE "^index data/fifa\\.fat \(index, $unit -> $unit\)$" out && ! grep -qE '[0-9]{5,} bytes' out &&
    ok "plan gives sizes in units" || fail "plan sizes: $(cat out)"
"$BIGPATCH" plan --game d/game --pack d/pack/files.data --json >out.json 2>err && json_check out.json "
assert isinstance(doc['bytesToWrite'], int) and doc['bytesToWrite'] > 1024, doc['bytesToWrite']
assert isinstance(doc['freeSpace'], int), doc['freeSpace']
assert all(isinstance(f['newSize'], int) for f in doc['files']), doc['files']
" && ok "plan --json keeps the exact bytes" || fail "plan --json: $(cat out.json err)"

# A pack of one record: "1 record", "1 file".
mkdir -p one/files && echo hello >one/files/hello.txt && printf 'copy hello.txt "" files/hello.txt\n' >one/manifest.txt
"$BIGPATCH" pack build one/manifest.txt -o one/files.data >/dev/null 2>&1 || die "pack build"
"$BIGPATCH" install --game d/game --pack one/files.data >out 2>err
[ $? -eq 0 ] && [ "$(tail -n 1 out)" = "installed as 0001" ] && ok "install ends with its number" ||
    fail "install: [$(cat out err)]"
"$BIGPATCH" install --game d/game --pack d/pack/files.data >out 2>err
[ "$(tail -n 1 out)" = "installed as 0002" ] || fail "second install: [$(cat out err)]"
"$BIGPATCH" history --game d/game >out 2>err
grep -qE "^0001  done .*  1 record, 1 file changed, 1 created, $unit of restore data, sha256 [0-9a-f]{64}$" out &&
    grep -qE "^0002  done .*  7 records, [0-9]+ files changed, [0-9]+ created, $unit of restore data, sha256 [0-9a-f]{64}$" out &&
    ok "history: plurals and units" || fail "history: $(cat out err)"
"$BIGPATCH" restore --game d/game >out 2>err
grep -qE "^restored install 0002 \(d/pack/files.data\): [0-9]+ files put back, [0-9]+ removed$" out || fail "restore: $(cat out err)"
"$BIGPATCH" restore --game d/game >out 2>err
grep -qx "restored install 0001 (one/files.data): 1 file put back, 1 removed" out || fail "restore of one: $(cat out err)"

# Not an install number: a usage mistake, before any game is looked for.
for typed in abc 1x 0x1 -- -3; do
    "$BIGPATCH" restore --game nowhere -- "$typed" >out 2>err
    status=$?
    [ $status -eq 2 ] && [ "$(head -n 1 err)" = "bigpatch: restore: $typed is not an install number (one that history lists, such as 3 or 0003)" ] &&
        ok "restore $typed: not an install number" || fail "restore $typed: exit $status, [$(cat err)]"
done

# The bar on a terminal: its first drawing is 0/N, N the records and the
# run's four steps; never more than ten drawings a second (and the first).
if command -v script >/dev/null; then
    start=$(date +%s%N)
    script -qefc "'$BIGPATCH' install --game d/game --pack d/pack/files.data" /dev/null >tty.out 2>&1 ||
        fail "install on a terminal: $(cat tty.out)"
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    bars=$(tr '\r' '\n' <tty.out | grep -oE '\] [0-9]+/[0-9]+' | sed 's/^\] //')
    [ "$(echo "$bars" | head -n 1)" = "0/11" ] && ok "the bar starts at 0/11" || fail "first bar: [$bars]"
    drawn=$(echo "$bars" | grep -c .)
    [ "$drawn" -le $((2 + elapsed_ms / 100)) ] && ok "the bar drawn $drawn times in $elapsed_ms ms" ||
        fail "the bar drawn $drawn times in $elapsed_ms ms: [$bars]"
fi
finish
