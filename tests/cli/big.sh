#!/bin/bash
# bigpatch big create | list | extract, end to end.
# Usage: bash tests/cli/big.sh PATH_TO_BIGPATCH     (exit 0: every check passed)
source "$(dirname "$0")/common.bash" "$1"
export LC_ALL=C  # byte lengths and byte order in this script

# run EXPECTED_STATUS ARGS...: runs bigpatch, keeps stdout in $WORK/out and
# stderr in $WORK/err, and checks the exit status.
run() {
    local want=$1; shift
    "$BIGPATCH" "$@" >"$WORK/out" 2>"$WORK/err"
    local got=$?
    if [ "$got" -ne "$want" ]; then
        fail "bigpatch $* exited $got, not $want; stderr: $(head -c 400 "$WORK/err")"
        return 1
    fi
    return 0
}

# names_of ARCHIVE: the names column of `big list`, one a line.
names_of() { "$BIGPATCH" big list "$1" | awk 'NR > 1 { print $4 }'; }

# --- create ------------------------------------------------------------------

printf 'abc' >a.txt
# The one-entry archive holding a.txt = "abc", byte for byte.
printf 'BIGF\x29\0\0\0\0\0\0\x01\0\0\0\x26\0\0\0\x26\0\0\0\x03a.txt\0L253\0\0\0\0abc' >expected-a.big
if run 0 big create made-a.big a.txt && cmp -s made-a.big expected-a.big; then
    ok "create FILE gives the 41-byte archive"
else
    fail "create FILE: $(od -An -tx1 made-a.big 2>/dev/null | tr -s ' \n' ' ')"
fi

mkdir -p tree/a tree/B/deep
printf 'zero' >tree/a0.txt
printf 'why' >tree/a/y.txt
printf 'upper' >tree/B.txt
printf 'deep' >tree/B/deep/d.bin
printf '' >tree/empty
# Backslash (5C) sorts after '0' (30) and after upper case, but a slash
# (2F) would sort before '0': so a0.txt must come before a\y.txt.
expected_tree=$'B.txt\nB\\deep\\d.bin\na0.txt\na\\y.txt\nempty'
if run 0 big create tree.big --from tree; then
    got=$(names_of tree.big)
    [ "$got" = "$expected_tree" ] && ok "create --from names entries with backslashes in byte order" ||
        fail "create --from order: $(echo "$got" | tr '\n' ' ')"
fi
# --from with a trailing slash gives the same archive.
run 0 big create tree2.big --from tree/ && cmp -s tree.big tree2.big && ok "create --from DIR/ is the same" ||
    fail "create --from DIR/ differs"

printf 'second' >tree/second.txt
if run 0 big create files.big tree/a/y.txt a.txt tree/B/deep/d.bin; then
    got=$(names_of files.big)
    [ "$got" = $'y.txt\na.txt\nd.bin' ] && ok "create FILE... names by base name in the order given" ||
        fail "create FILE... names: $(echo "$got" | tr '\n' ' ')"
fi

# A failing create leaves nothing behind, not even an empty archive.
if run 1 big create none.big a.txt missing.txt; then
    grep -q 'missing.txt' err && ok "create with a missing FILE fails naming it" || fail "create error: $(cat err)"
    [ ! -e none.big ] && [ -z "$(ls -A | grep -i bptmp)" ] && ok "failed create writes nothing" ||
        fail "failed create left files: $(ls)"
fi
printf 'old' >keep.big
if run 1 big create keep.big --from no-such-dir; then
    [ "$(cat keep.big)" = old ] && ok "failed create keeps the old file" || fail "failed create changed keep.big"
fi

# --- list --------------------------------------------------------------------

if run 0 big list expected-a.big; then
    want=$(printf '%7s %10s %10s  %s\n%7d %10d %10d  %s' index offset size name 0 38 3 a.txt)
    [ "$(cat out)" = "$want" ] && ok "list prints index, offset, size and name" || fail "list text: $(cat out)"
fi
if run 0 big list expected-a.big --json; then
    for want in '"headerLength": 38' '"index": 0' '"offset": 38' '"size": 3' '"name": "a.txt"'; do
        grep -qF "$want" out || fail "list --json lacks $want: $(tr '\n' ' ' <out)"
    done
    ok "list --json"
fi
mkbig empty.big
run 0 big list empty.big --json && grep -q '"entries": \[\]' out && ok "list --json of an empty archive" ||
    fail "list --json empty: $(cat out)"
# Directory order, whatever order the offsets have, and duplicates shown.
mkbig dups.big 'dup.txt' 'first' 'DUP.TXT' 'second' 'sub\x.txt' 'x'
[ "$(names_of dups.big)" = $'dup.txt\nDUP.TXT\nsub\\x.txt' ] && ok "list keeps directory order" ||
    fail "list order: $(names_of dups.big | tr '\n' ' ')"

# A name in the ANSI code page is shown, and extracted, in UTF-8.
mkbig ansi.big "$(printf 'caf\xe9.txt')" 'menu'
run 0 --codepage 1252 big list ansi.big --json && grep -qF "\"name\": \"$(printf 'caf\xc3\xa9.txt')\"" out &&
    ok "list --json gives names in UTF-8" || fail "list --json ANSI name: $(cat out)"
run 0 --codepage 1252 big list ansi.big && grep -qF "$(printf 'caf\xc3\xa9.txt')" out &&
    ok "list gives names in UTF-8" || fail "list ANSI name: $(cat out)"
run 0 --codepage 1252 big extract ansi.big -C out-ansi && [ "$(cat "out-ansi/$(printf 'caf\xc3\xa9.txt')")" = menu ] &&
    ok "extract writes the UTF-8 file name" || fail "extract ANSI name: $(ls out-ansi)"
run 0 --codepage 1252 big create ansi2.big "out-ansi/$(printf 'caf\xc3\xa9.txt')" && cmp -s ansi.big ansi2.big &&
    ok "create stores the file name in the code page" || fail "create ANSI name"

# --- extract -----------------------------------------------------------------

if run 0 big extract tree.big -C out-all; then
    good=1
    for f in a0.txt a/y.txt B.txt B/deep/d.bin empty; do
        cmp -s "tree/$f" "out-all/$f" || { good=0; fail "extract all: out-all/$f differs or is missing"; }
    done
    [ "$(find out-all -type f | wc -l)" -eq 5 ] || { good=0; fail "extract all wrote $(find out-all -type f)"; }
    [ $good = 1 ] && ok "extract all entries, backslashes become folders"
fi

if run 0 big extract tree.big 'A\Y.TXT' 'b.TXT' -C out-some; then
    [ "$(cat out-some/a/y.txt)" = why ] && [ "$(cat out-some/B.txt)" = upper ] &&
        [ "$(find out-some -type f | wc -l)" -eq 2 ] && ok "extract by NAME ignores case, writes only those" ||
        fail "extract by name: $(find out-some -type f)"
fi
# A slash is no backslash when looking a name up.
run 1 big extract tree.big 'a/y.txt' -C out-slash && grep -q 'a/y.txt' err && [ ! -e out-slash ] &&
    ok "extract NAME with a slash finds nothing" || fail "extract a/y.txt"

mkdir -p here
if (cd here && "$BIGPATCH" big extract ../expected-a.big >/dev/null 2>&1); then
    [ "$(cat here/a.txt)" = abc ] && ok "extract writes into the current folder by default" || fail "extract default folder"
else
    fail "extract into the current folder failed"
fi

if run 0 big extract dups.big -C out-dups; then
    [ "$(cat out-dups/dup.txt)" = first ] && [ "$(find out-dups -type f | wc -l)" -eq 2 ] &&
        ok "extract all: of two entries with one name the first wins" ||
        fail "extract dups: $(find out-dups -type f) / $(cat out-dups/dup.txt)"
fi
run 0 big extract dups.big DUP.txt -C out-dup1 && [ "$(cat out-dup1/dup.txt)" = first ] &&
    ok "extract NAME: the first of two entries" || fail "extract DUP.txt"

# Extracting over an existing file replaces it whole.
printf 'stale stale stale' >here/a.txt
(cd here && "$BIGPATCH" big extract ../expected-a.big) && [ "$(cat here/a.txt)" = abc ] &&
    ok "extract replaces an existing file" || fail "extract over a file"

# Names that would leave the folder: refused, exit 1, and nothing written,
# not even the harmless entry listed before them.
# ". " is the folder itself on Windows but a folder of that name here: the
# install refuses it in a target as well.
for evil in '..\evil' 'C:\x' '\abs' '/abs' 'a\..\..\evil' 'a\b\..\..\..\evil' '..' '.. \evil' '...\evil' \
    '. \evil' 'a\. \evil' 'x:y' 'a\\b' 'dir\'; do
    rm -rf jail && mkdir -p jail/inside
    mkbig evil.big 'ok.txt' 'harmless' "$evil" 'payload'
    (cd jail/inside && "$BIGPATCH" big extract ../../evil.big >"$WORK/out" 2>"$WORK/err")
    status=$?
    left=$(cd jail && find . -mindepth 1 ! -path ./inside)
    inside=$(ls -A jail/inside)
    if [ $status -eq 1 ] && [ -z "$inside" ] && [ -z "$left" ] && grep -qF "$evil" err && [ ! -e /abs ] &&
        [ ! -e "$WORK/evil" ]; then
        ok "extract refuses the entry $evil"
    else
        fail "entry $evil: status $status, inside [$inside], outside [$left], stderr $(cat err)"
    fi
    # Naming only the harmless entry still works.
    (cd jail/inside && "$BIGPATCH" big extract ../../evil.big ok.txt) && [ "$(cat jail/inside/ok.txt)" = harmless ] ||
        fail "extract ok.txt beside $evil"
done
rm -f out-*/evil

# --- failures and usage -------------------------------------------------------

if run 1 big list no-such.big; then
    grep -q 'no-such.big' err && ok "list of a missing file names it" || fail "list missing: $(cat err)"
fi
if run 1 big extract no-such.big -C x; then
    grep -q 'no-such.big' err && [ ! -e x ] && ok "extract of a missing file names it" || fail "extract missing: $(cat err)"
fi
printf 'BIGX\0\0\0\0\0\0\0\0\0\0\0\0' >bad.big
run 1 big list bad.big && grep -q 'bad.big' err && grep -q 'Bad ID' err && ok "list of a bad magic: Bad ID" ||
    fail "bad magic: $(cat err)"
head -c 30 tree.big >short.big
run 1 big list short.big && grep -q 'short.big' err && ok "list of a truncated archive fails" || fail "short"
run 1 big extract short.big -C out-short && [ ! -e out-short ] && ok "extract of a truncated archive writes nothing" ||
    fail "extract short"
run 1 big extract tree.big nothing-like-this -C out-none && grep -q 'nothing-like-this' err && [ ! -e out-none ] &&
    ok "extract of an unknown NAME fails naming it" || fail "extract unknown name"

usage_cases=(
    ""
    "big"
    "big list"
    "big extract"
    "big create"
    "big create out-usage.big"
    "big create out-usage.big --from tree a.txt"
    "big frobnicate"
    "big list expected-a.big --bogus"
    "big list expected-a.big extra-argument"
    "nonsense"
)
for args in "${usage_cases[@]}"; do
    # shellcheck disable=SC2086
    run 2 $args && [ -s err ] && ok "usage error: '$args' exits 2" || fail "usage '$args'"
done
[ ! -e out-usage.big ] || fail "a usage error wrote out-usage.big"

for args in "--help" "big --help" "big list --help" "big extract --help" "big create --help"; do
    # shellcheck disable=SC2086
    run 0 $args && grep -qi 'usage' out && ok "'$args' exits 0 with help on stdout" || fail "help '$args'"
done
run 0 --version && grep -q '^bigpatch [0-9]' out && ok "--version" || fail "--version: $(cat out)"

finish
