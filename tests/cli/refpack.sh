#!/bin/bash
# bigpatch refpack decode / encode.
source "$(dirname "$0")/common.bash" "$1"

# Four literals "abcd", a copy of 4 from distance 1, stop.
printf '\x10\xfb\x00\x00\x08\xe0abcd\x04\x00\xfc' > good.rp
out=$("$BIGPATCH" refpack decode good.rp good.out) || fail "decode exited $?"
[ -z "$out" ] || fail "decode of a good stream printed: $out"
[ "$(cat good.out)" = "abcddddd" ] || fail "decoded: $(cat good.out)"

# Declares 8, produces 4: the decoder's warning on stdout, 8 bytes written,
# the missing ones zeros, and still success.
printf '\x10\xfb\x00\x00\x08\xe0abcd' > short.rp
out=$("$BIGPATCH" refpack decode short.rp short.out 2>/dev/null) || fail "decode of a short stream exited $?"
[ "$out" = "Warning: bad length ? 4 instead of 8" ] || fail "warning: $out"
printf 'abcd\x00\x00\x00\x00' | cmp -s - short.out || fail "short stream output"

# A copy reaching before the start of the output stops cleanly.
printf '\x10\xfb\x00\x00\x05\x00\x00' > bad.rp
out=$("$BIGPATCH" refpack decode bad.rp bad.out 2>/dev/null) || fail "decode of a bad stream exited $?"
[ "$out" = "Warning: bad length ? 0 instead of 5" ] || fail "warning: $out"
[ "$(stat -c %s bad.out)" = 5 ] || fail "bad stream output size"

# Round trips, both header forms and every level.
for i in $(seq 1 3000); do echo "line $i of some text that repeats $((i % 17))"; done > text.txt
head -c 100000 /dev/urandom > random.bin
: > empty.bin
for f in text.txt random.bin empty.bin; do
    for header in 10 11; do
        for level in fast normal best; do
            "$BIGPATCH" refpack encode "$f" "$f.rp" --header $header --level $level || fail "encode $f $header $level"
            first=$(od -An -tx1 -N2 "$f.rp" | tr -d ' ')
            [ "$first" = "${header}fb" ] || fail "header of $f: $first"
            out=$("$BIGPATCH" refpack decode "$f.rp" "$f.back") || fail "decode $f"
            [ -z "$out" ] || fail "round trip of $f warned: $out"
            cmp -s "$f" "$f.back" || fail "round trip of $f ($header, $level)"
        done
    done
done
"$BIGPATCH" refpack encode text.txt text.rp || fail "encode with defaults"
[ "$(od -An -tx1 -N5 text.rp | tr -d ' ')" = "10fb$(printf '%06x' "$(stat -c %s text.txt)")" ] || fail "default header"
[ "$(stat -c %s text.rp)" -lt $(( $(stat -c %s text.txt) / 3 )) ] || fail "text does not compress"
"$BIGPATCH" refpack encode text.txt text.normal.rp --level normal
cmp -s text.rp text.normal.rp || fail "the default level is not normal"
"$BIGPATCH" refpack encode text.txt text11.rp --header 11
[ "$(od -An -tx1 -j5 -N3 text11.rp | tr -d ' ')" = "000000" ] || fail "header 11 skipped bytes are not zero"

# Too large for the 24-bit size.
truncate -s 16777216 big.bin
"$BIGPATCH" refpack encode big.bin big.rp 2>err.txt
[ $? -eq 1 ] || fail "an input over 16777215 bytes is refused"
grep -q 16777215 err.txt || fail "refusal message: $(cat err.txt)"
[ ! -e big.rp ] || fail "nothing is written for a refused input"

"$BIGPATCH" refpack encode text.txt x.rp --header 12 2>/dev/null
[ $? -eq 2 ] || fail "--header 12 is a usage error"
"$BIGPATCH" refpack encode text.txt x.rp --level medium 2>/dev/null
[ $? -eq 2 ] || fail "--level medium is a usage error"
"$BIGPATCH" refpack decode missing.rp x.out 2>/dev/null
[ $? -eq 1 ] || fail "a missing input fails"
"$BIGPATCH" refpack decode --help | grep -q IN || fail "decode --help"
finish
