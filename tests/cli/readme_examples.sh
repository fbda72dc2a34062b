#!/bin/bash
# Every example in README.md is true: each command line of its ```sh and
# ```bat blocks stands, in order, in readme_examples.txt with how it is held
# true (run here on the demo game, a usage mistake and its first line, a
# synopsis whose options --help lists, or the test that runs it). A new
# example without a row, or a row whose example is gone, fails.
source "$(dirname "$0")/common.bash" "$1"
table=$SOURCE_DIR/tests/cli/readme_examples.txt

# The README's example lines: the blocks' lines without their trailing
# comment (from " #" on), a line ending in "\" joined with the next,
# comment lines and blank ones passed over. "LINENO<TAB>COMMAND<TAB>COMMENT".
python3 - "$SOURCE_DIR/README.md" >examples.tsv <<'PY'
import re, sys
inside = False
pending = None
for number, line in enumerate(open(sys.argv[1], encoding="utf-8"), 1):
    line = line.rstrip("\n")
    if line.startswith("```"):
        inside = not inside and line[3:].strip() in ("sh", "bat")
        continue
    if not inside:
        continue
    if pending is not None:
        line = pending[1] + " " + line.strip()
        number = pending[0]
        pending = None
    # A comment starts at " #" outside quotes.
    quote, cut = None, len(line)
    for i, c in enumerate(line):
        if quote:
            quote = None if c == quote else quote
        elif c in "'\"":
            quote = c
        elif c == "#" and (i == 0 or line[i - 1] in " \t"):
            cut = i
            break
    command, comment = line[:cut].strip(), line[cut + 1:].strip()
    if command.endswith("\\"):
        pending = (number, command[:-1].strip())
        continue
    if command:
        print(f"{number}\t{command}\t{comment}")
PY
grep -v '^#' "$table" | grep -v '^$' >rows.txt
[ -s examples.tsv ] || die "no example found in README.md"

# The demo game where the README's examples take it: in a Wine prefix of
# HOME (C:\Games\FIFA 2005, which the registry names) and as GAME; a copy
# of it as ./game, for the examples that change its archives by hand; the
# files the examples name beside them.
sandbox=$WORK/s
mkdir -p "$sandbox/home/Downloads/kits" "$sandbox/home/.wine/drive_c/Games" "$sandbox/home/.wine/dosdevices"
ln -s ../drive_c "$sandbox/home/.wine/dosdevices/c:"
printf '%s\n' 'WINE REGISTRY Version 2' ';; All keys relative to \\Machine' '' \
    '[Software\\EA SPORTS\\FIFA 2005] 1700000000' '#time=1d9' '"Install Dir"="C:\\Games\\FIFA 2005"' \
    >"$sandbox/home/.wine/system.reg"
"$BIGPATCH" demo "$WORK/demo" >/dev/null || die "demo"
GAME="$sandbox/home/.wine/drive_c/Games/FIFA 2005"
cp -r "$WORK/demo/game" "$GAME"
cp -r "$WORK/demo/game" "$sandbox/game"
cp "$WORK/demo/pack/files.data" "$sandbox/home/Downloads/kits/files.data"
(cd "$sandbox/home/Downloads/kits" && zip -q ../kits.zip files.data) || die "the download's zip"
cp "$WORK/demo/pack/files.data" "$sandbox/files.data"
(
    set -e
    cd "$sandbox"
    mkdir -p mods kit
    printf 'kit one' >kit_01.fsh && printf 'old' >old_1.fsh && printf 'kit seven' >kit_07.fsh && printf 'new kit' >new_kit.fsh
    "$BIGPATCH" big create mods/kits.big kit_01.fsh old_1.fsh >/dev/null
    "$BIGPATCH" big rename mods/kits.big kit_01.fsh data/kits/kit_01.fsh >/dev/null
    "$BIGPATCH" big rename mods/kits.big old_1.fsh data/kits/old_1.fsh >/dev/null
    printf 'a' >a.txt && printf 'b' >b.txt && printf 'kit' >kit/kit.txt
    head -c 3000 /dev/urandom >plain.bin && "$BIGPATCH" refpack encode plain.bin kit.fsh >/dev/null
    printf 'not a RefPack stream' >odd.bin
    # The game's archive holds a kit where the examples look for one.
    "$BIGPATCH" big add --game game game/data/zdata_02.big kit_01.fsh --name data/kits/kit_01.fsh >/dev/null
    cd game
    "$BIGPATCH" fsh export data/zdata_03.big player____model60__0001.fsh -C pngs >/dev/null
    cp pngs/000_kit0.png home.png && cp pngs/000_kit0.png away.png
) >fixture.out 2>&1 || die "the examples' files: $(cat fixture.out)"

# The options a line names: its words that start with "-" (after a "[" or
# "(" of a synopsis), up to a "=", "]", ")" or "|".
options_of() {
    local word
    for word in $1; do
        word=${word#[[(]}
        word=${word%%[]=)|]*}
        # (and setup.exe's switches: /S, /LOG)
        [[ $word =~ ^--?[A-Za-z][A-Za-z0-9-]*$ || $word =~ ^/[A-Z?]+$ ]] && echo "$word"
    done | sort -u
}
# The command words of a bigpatch line ("pack build"), or the program.
words_of() {
    local word words=
    set -f
    for word in ${1#sudo }; do
        [ -z "$words" ] && { words=$word; [ "${word##*/}" = bigpatch ] || break; continue; }
        [[ $word =~ ^[a-z]+$ ]] && [ "$(wc -w <<<"$words")" -lt 3 ] || break
        words="$words $word"
    done
    set +f
    echo "${words#bigpatch }"
}

row=0
rows=$(wc -l <rows.txt)
while IFS=$'\t' read -r number command comment; do
    row=$((row + 1))
    entry=$(sed -n "${row}p" rows.txt)
    if [ -z "$entry" ]; then
        fail "README.md:$number: an example no row of readme_examples.txt holds: $command"
        continue
    fi
    kind=$(sed 's/ *|.*//' <<<"$entry")
    listed=$(sed 's/^[^|]*| //' <<<"$entry")
    if [ "$listed" != "$command" ]; then
        # The rows follow the README in order: past the first difference
        # every row would differ.
        fail "README.md:$number: the example [$command] is not row $row of readme_examples.txt, which is [$listed]: each example needs its row, in the README's order"
        finish
    fi
    case "$kind" in
    run | "run game")
        dir=$sandbox
        [ "$kind" = "run game" ] && dir=$sandbox/game
        # GAME, the README's word for the game folder, as the folder.
        line=$(sed -E ':a; s/(^|[^$A-Za-z_])GAME([^A-Za-z_]|$)/\1"$GAME"\2/; ta' <<<"$command")
        if (cd "$dir" && HOME="$sandbox/home" WINEPREFIX= GAME="$GAME" PATH="$(dirname "$BIGPATCH"):$PATH" \
            bash -o pipefail -c "$line") >run.out 2>&1; then
            ok "README.md:$number runs: $command"
        else
            fail "README.md:$number: $command: $(tail -n 5 run.out)"
        fi
        ;;
    usage)
        status=0
        (cd "$sandbox" && PATH="$(dirname "$BIGPATCH"):$PATH" bash -c "$command") >/dev/null 2>usage.err || status=$?
        first=$(head -n 1 usage.err)
        [ "$status" -eq 2 ] && [ "$first" = "$comment" ] && ok "README.md:$number: $command: $first" ||
            fail "README.md:$number: $command: status $status, [$first], the README says [$comment]"
        ;;
    synopsis)
        words=$(words_of "$command")
        # shellcheck disable=SC2086
        help=$("$BIGPATCH" $words --help 2>&1) || { fail "README.md:$number: bigpatch $words --help fails"; continue; }
        missing=
        for option in $(options_of "$command"); do
            grep -qE -- "(^|[ ,])$option([ ,=]|$)" <<<"$help" || missing="$missing $option"
        done
        [ -z "$missing" ] && ok "README.md:$number: bigpatch $words --help has every option of [$command]" ||
            fail "README.md:$number: bigpatch $words --help lacks$missing"
        ;;
    "by "* | "tool "*)
        file=$SOURCE_DIR/${kind#* }
        [ -f "$file" ] || { fail "README.md:$number: ${kind#* } is not there"; continue; }
        # The program, or bigpatch's command words; then each option.
        words=$(words_of "$command")
        missing=
        [ "${kind%% *}" = tool ] || grep -qF -- "${words##*/}" "$file" || missing=" [${words##*/}]"
        for option in $(options_of "$command"); do
            grep -qF -- "$option" "$file" || missing="$missing $option"
        done
        [ -z "$missing" ] && ok "README.md:$number: ${kind#* } holds [$command]" ||
            fail "README.md:$number: ${kind#* } lacks$missing of [$command]"
        ;;
    *) fail "readme_examples.txt row $row: no such kind: $kind" ;;
    esac
done <examples.tsv
[ "$row" -ge "$rows" ] || fail "readme_examples.txt has $((rows - row)) row(s) past the README's examples: $(sed -n "$((row + 1)),\$p" rows.txt | head -n 3)"
finish
