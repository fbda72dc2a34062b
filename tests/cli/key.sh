#!/bin/bash
# bigpatch key: one line per name, hash, key byte, type code, name.
source "$(dirname "$0")/common.bash" "$1"

out=$("$BIGPATCH" key abc.fsh abc.big abc.FSH) || fail "key exited $?"
expected=$'0xC4375C37 0x17 0x00 abc.fsh\n0xC4350008 0xE8 0xE0 abc.big\n0xC42543D7 0xB6 0xFF abc.FSH'
[ "$out" = "$expected" ] || fail "key printed: $out"

# A name with no dot gets the unknown type code.
"$BIGPATCH" key README | grep -q '^0x[0-9A-F]\{8\} 0x[0-9A-F][0-9A-F] 0xFF README$' || fail "no-dot name"

"$BIGPATCH" key >/dev/null 2>&1
[ $? -eq 2 ] || fail "key without a name is a usage error"
"$BIGPATCH" key --help | grep -q NAME || fail "key --help"
finish
