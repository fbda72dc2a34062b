#!/bin/bash
# bigpatch refpack decode / encode / info.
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

# Input that is no RefPack stream is refused, nothing written: its bytes 2
# to 4 would otherwise say how large a file of zeros to make.
printf 'root:x:0:0:root:/root:/bin/bash\n' > text.in
for f in text.in empty.in one.in fb.in; do
    case $f in empty.in) : > $f ;; one.in) printf '\x10' > $f ;; fb.in) printf '\x12\xfb\0\0\x03abc' > $f ;; esac
    "$BIGPATCH" refpack decode $f $f.out >out.txt 2>err.txt
    [ $? -eq 1 ] || fail "decode of $f is not refused"
    [ ! -e $f.out ] || fail "a refused decode of $f wrote $(stat -c %s $f.out) bytes"
    grep -q "$f" err.txt && grep -q -- --force err.txt || fail "refusal of $f: $(cat err.txt)"
    [ ! -s out.txt ] || fail "refusal of $f printed: $(cat out.txt)"
done
# --force decodes it anyway, as before: a warning, then the decoder's line.
"$BIGPATCH" refpack decode text.in text.out --force >out.txt 2>err.txt || fail "decode --force exited $?"
grep -q "decoding it anyway" err.txt || fail "decode --force warning: $(cat err.txt)"
[ "$(stat -c %s text.out)" = $((0x6f743a)) ] || fail "decode --force wrote $(stat -c %s text.out) bytes"
grep -q "^Warning: bad length" out.txt || fail "decode --force: the decoder's line: $(cat out.txt)"

# The EAR wrapper (EAR, a 0 byte, the decoded size LE) is taken off.
{ printf 'EAR\0\x08\0\0\0'; cat good.rp; } > wrapped.rp
out=$("$BIGPATCH" refpack decode wrapped.rp wrapped.out 2>err.txt) || fail "decode of a wrapped stream exited $?"
[ "$(cat wrapped.out)" = "abcddddd" ] && [ -z "$out" ] && [ ! -s err.txt ] || fail "wrapped: $(cat wrapped.out) $out $(cat err.txt)"
{ printf 'EAR\0\x09\0\0\0'; cat good.rp; } > wrapped9.rp
"$BIGPATCH" refpack decode wrapped9.rp wrapped9.out 2>err.txt || fail "decode of a wrapper that disagrees"
grep -q "EAR wrapper gives 9 bytes, the stream declares 8" err.txt && [ "$(cat wrapped9.out)" = abcddddd ] ||
    fail "wrapper size warning: $(cat err.txt)"
{ printf 'EAR\0\x08\0\0\0'; printf 'abcdefgh'; } > wrapped-bad.rp
"$BIGPATCH" refpack decode wrapped-bad.rp wrapped-bad.out 2>/dev/null
[ $? -eq 1 ] && [ ! -e wrapped-bad.out ] || fail "a wrapper around no RefPack stream is refused"
printf 'EAR\0\x08\0\0' > wrapped-cut.rp
"$BIGPATCH" refpack decode wrapped-cut.rp wrapped-cut.out 2>/dev/null
[ $? -eq 1 ] && [ ! -e wrapped-cut.out ] || fail "a wrapper cut short is refused"

# info: the header, the declared size and what a walk of the commands finds.
printf '\x11\xfb\x00\x00\x08\x01\x02\x03\xe0abcd\x04\x00\xfcXY' > long-tail.rp
printf '\x10\xfb\x00\x00\x05\x00\x00' > before-start.rp
info_cases=(
    "good.rp|header    10 FB (5 bytes)|walk      produces 8 bytes from 13 input bytes and ends at a stop command|result    complete"
    "short.rp|declared  8 bytes|stream    10 bytes|ends where the input ends, without a stop command|result    bad length: 4 instead of 8"
    "long-tail.rp|header    11 FB (8 bytes)|from 16 input bytes|          2 input bytes follow where it ends|result    complete"
    "before-start.rp|ends at a copy reaching before the start of the output|bad length: 0 instead of 5"
    "wrapped9.rp|wrapper   EAR\\0, declares 9 bytes, not the stream's size|header    10 FB"
)
for entry in "${info_cases[@]}"; do
    IFS='|' read -r -a parts <<<"$entry"
    f=${parts[0]}
    out=$("$BIGPATCH" refpack info "$f" 2>err.txt) || fail "info $f exited $?"
    for want in "${parts[@]:1}"; do
        grep -qF -- "$want" <<<"$out" || fail "info $f lacks [$want]: $out"
    done
done
"$BIGPATCH" refpack info short.rp --json > info.json || fail "info --json"
json_check info.json '
want = {"header": "10 FB", "headerLength": 5, "declaredSize": 8, "streamLength": 10, "produced": 4, "reached": 4,
        "consumed": 10, "bytesAfter": 0, "stop": "inputEnd", "complete": False, "wrapper": "none"}
assert all(doc[k] == v for k, v in want.items()), doc
' || fail "info --json of short.rp"
"$BIGPATCH" refpack info wrapped9.rp --json > info9.json || fail "info --json wrapped"
json_check info9.json 'assert doc["wrapper"] == "EAR" and doc["wrapperSize"] == 9 and doc["complete"], doc' ||
    fail "info --json of a wrapped stream"
"$BIGPATCH" refpack info text.in >out.txt 2>err.txt
[ $? -eq 1 ] && grep -q "text.in" err.txt && [ ! -s out.txt ] || fail "info of no RefPack stream: $(cat err.txt)"

# Round trips, both header forms and both levels.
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
