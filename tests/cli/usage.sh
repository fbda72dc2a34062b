#!/bin/bash
# Usage mistakes: an unknown command or option names the word and, where a
# name is near it, the one meant; a numeric option out of its range says
# the range in words. Every one is a usage error (exit 2) that runs nothing.
source "$(dirname "$0")/common.bash" "$1"

# expect_usage "ARGUMENTS" "WHAT STDERR SAYS": exit 2, that line exactly,
# nothing on stdout, nothing made in the current folder.
expect_usage() {
    local arguments=$1 expected=$2
    mkdir -p run && (cd run && eval "\"\$BIGPATCH\" $arguments" >../out.txt 2>../err.txt)
    local status=$?
    [ $status -eq 2 ] || fail "bigpatch $arguments: exit $status, not 2 (stderr: $(cat err.txt))"
    [ "$(head -n 1 err.txt)" = "$expected" ] ||
        fail "bigpatch $arguments: says \"$(head -n 1 err.txt)\", not \"$expected\""
    [ ! -s out.txt ] || fail "bigpatch $arguments printed on stdout: $(cat out.txt)"
    [ -z "$(ls -A run)" ] || fail "bigpatch $arguments made $(ls -A run)"
    rm -rf run
}

# Commands, at every level: a slip, a swap, a missing letter, case, the
# beginning of a single name, a command of the level below typed alone.
while IFS='|' read -r arguments expected; do
    expect_usage "$arguments" "$expected"
done <<'TABLE'
instal|bigpatch: instal: no such command; did you mean install?
INSTALL --game g|bigpatch: INSTALL: no such command; did you mean install?
inztal|bigpatch: inztal: no such command; did you mean install?
histroy|bigpatch: histroy: no such command; did you mean history?
ref x|bigpatch: ref: no such command; did you mean refpack?
bog lst|bigpatch: bog: no such command; did you mean big?
big lst a.big|bigpatch: big lst: no such command; did you mean big list?
EXTRACT a.big|bigpatch: EXTRACT: no such command; did you mean big extract?
Rebuild|bigpatch: Rebuild: no such command; did you mean fat rebuild?
big extarct a.big|bigpatch: big extarct: no such command; did you mean big extract?
big renmae a.big x y|bigpatch: big renmae: no such command; did you mean big rename?
pack chek files.data|bigpatch: pack chek: no such command; did you mean pack check?
fat verfy|bigpatch: fat verfy: no such command; did you mean fat verify?
refpack encod a b|bigpatch: refpack encod: no such command; did you mean refpack encode?
list a.big|bigpatch: list: no such command; did you mean history or big list?
frobnicate|bigpatch: frobnicate: no such command; the commands are big, install, plan, where, restore, history, disable, enable, top, conflicts, prune, fat, pack, key, refpack, fsh and demo
ls|bigpatch: ls: no such command; did you mean history or big list?
uninstall|bigpatch: uninstall: no such command; did you mean restore?
remove 3|bigpatch: remove: no such command; did you mean restore?
UNDO|bigpatch: UNDO: no such command; did you mean restore?
status|bigpatch: status: no such command; did you mean history?
check files.data|bigpatch: check: no such command; did you mean pack check or fat verify?
big xyz a.big|bigpatch: big xyz: no such command; big's commands are list, extract, create, add, replace, delete and rename
TABLE

# Options: of the command, of the levels above it, "=VALUE" set apart, a
# single dash for two; nothing near points to the command's help.
while IFS='|' read -r arguments expected; do
    expect_usage "$arguments" "$expected"
done <<'TABLE'
install --gmae DIR|bigpatch: install --gmae: no such option; did you mean --game?
install --gmae=DIR|bigpatch: install --gmae: no such option; did you mean --game?
plan -game DIR|bigpatch: plan -game: no such option; did you mean --game?
big list --jsn|bigpatch: big list --jsn: no such option; did you mean --json?
history --codepgae 1252|bigpatch: history --codepgae: no such option; did you mean --codepage?
prune --kep 1|bigpatch: prune --kep: no such option; did you mean --keep?
restore --froce|bigpatch: restore --froce: no such option; did you mean --force?
--verison|bigpatch: --verison: no such option; did you mean --version?
install --zzz|bigpatch: install --zzz: no such option; bigpatch install --help lists them
install -x|bigpatch: install -x: no such option; bigpatch install --help lists them
--zzz install|bigpatch: install --zzz: no such option; bigpatch install --help lists them
TABLE

# Numeric options: the value, what the option wants, and its range.
while IFS='|' read -r arguments expected; do
    expect_usage "$arguments" "$expected"
done <<'TABLE'
--codepage 0 history|bigpatch: history: --codepage: 0 is not a code page number (1 to 65535)
--codepage 65536 history|bigpatch: history: --codepage: 65536 is not a code page number (1 to 65535)
--codepage abc history|bigpatch: history: --codepage: abc is not a code page number (1 to 65535)
--codepage 0x4E4 history|bigpatch: history: --codepage: 0x4E4 is not a code page number (1 to 65535)
--codepage "" history|bigpatch: history: --codepage: "" is not a code page number (1 to 65535)
prune --keep -1|bigpatch: prune: --keep: -1 is not a count of installs (0 to 999999999)
prune --keep 1000000000|bigpatch: prune: --keep: 1000000000 is not a count of installs (0 to 999999999)
prune --keep 1.5|bigpatch: prune: --keep: 1.5 is not a count of installs (0 to 999999999)
refpack encode a b --header 12|bigpatch: refpack encode: --header: 12 is not a RefPack header kind (10 or 11)
demo d --scale -1|bigpatch: demo: --scale: -1 is not a demo scale (0 to 1000)
demo d --scale nan|bigpatch: demo: --scale: nan is not a demo scale (0 to 1000)
demo d --scale inf|bigpatch: demo: --scale: inf is not a demo scale (0 to 1000)
demo d --scale 1e400|bigpatch: demo: --scale: 1e400 is not a demo scale (0 to 1000)
demo d --seed -1|bigpatch: demo: --seed: -1 is not a seed (0 to 18446744073709551615)
demo d --seed 18446744073709551616|bigpatch: demo: --seed: 18446744073709551616 is not a seed (0 to 18446744073709551615)
TABLE

# Every other usage mistake in the tool's words: the command, what is wrong,
# and on the next line the command's help.
while IFS='|' read -r arguments expected help; do
    expect_usage "$arguments" "$expected"
    [ "$(sed -n 2p err.txt)" = "See bigpatch ${help:+$help }--help." ] ||
        fail "bigpatch $arguments: second line \"$(sed -n 2p err.txt)\", not naming bigpatch $help --help"
done <<'TABLE'
restore 3 4|bigpatch: restore: one argument too many: 4|restore
restore 3 -1|bigpatch: restore: one argument too many: -1|restore
restore 1 2 3|bigpatch: restore: 2 arguments too many: 2 and 3|restore
big list|bigpatch: big list: ARCHIVE is missing|big list
pack check|bigpatch: pack check: PACK is missing|pack check
install --game|bigpatch: install: --game needs a value|install
big|bigpatch: big: a command must follow: list, extract, create, add, replace, delete or rename|big
fat|bigpatch: fat: a command must follow: rebuild, dump or verify|fat
restore ""|bigpatch: restore: n: "" is not an install number|restore
restore -3|bigpatch: restore: -3 is not an install number (one that history lists, such as 3 or 0003)|restore
prune --keep -1|bigpatch: prune: --keep: -1 is not a count of installs (0 to 999999999)|prune
uninstall|bigpatch: uninstall: no such command; did you mean restore?|
TABLE

# The tool alone lists its commands, on stdout, and is no mistake.
"$BIGPATCH" >out.txt 2>err.txt
status=$?
[ $status -eq 0 ] && grep -q "^Commands:" out.txt && grep -qE "^  install +Install a pack" out.txt && [ ! -s err.txt ] &&
    ok "bigpatch alone lists the commands" || fail "bigpatch alone: exit $status, [$(head -5 out.txt) $(cat err.txt)]"

# Values in range still work, and digits are decimal: "010" is ten, not
# the eight an octal reading gives.
"$BIGPATCH" --codepage 1252 demo demo --scale 0.005 --seed 7 --no-pack >/dev/null || fail "demo in range exited $?"
[ -f demo/game/data/fifa.fat ] || fail "demo in range made no game"
for n in 1 2 3; do printf 'x' > "f$n"; done
"$BIGPATCH" big create a.big f1 f2 f3 >/dev/null || die "big create"
"$BIGPATCH" refpack encode f1 f1.rp --header 011 || fail "--header 011 exited $?"
[ "$(head -c 2 f1.rp | od -An -tx1 | tr -d ' ')" = 11fb ] || fail "--header 011 is not header 11"

finish
