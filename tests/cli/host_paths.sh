#!/bin/bash
# Game folders, packs and outputs of any name: what the user names is used as
# the system spells it, never mapped through the code page (a folder the code
# page cannot spell) and never split at a backslash (a folder of that name).
# The demo game installs, plans, verifies and restores under each, in each
# locale, exactly as under a plain name; messages name the folder as typed;
# the registry of a Wine prefix may name such a folder too.
source "$(dirname "$0")/common.bash" "$1"

# The locales of the players, built here when the machine lacks them.
source "$SOURCE_DIR/tests/locales.bash"
for loc in en_US.UTF-8 ru_RU.UTF-8; do
    need_locale "$loc" "$WORK" || die "cannot build the locale $loc"
done

"$BIGPATCH" demo d >/dev/null || die "demo"
sums() { (cd "$1" && find . -path ./bigpatch-backup -prune -o -type f -print | sort | xargs -d '\n' md5sum); }
sums d/game >pristine.txt

# The same pack installed under a plain name: what every other folder must hold.
cp -r d/game reference
"$BIGPATCH" install --game reference --pack d/pack/files.data >/dev/null 2>&1 || die "install under a plain name"
sums reference >installed.txt

# locale|folder: each folder named as a player would, the pack and the game
# inside it. Café is beyond the code page under ru_RU (1251); the backslash
# is a letter of the name on Linux.
cases=(
    "C.UTF-8|Игры/FIFA 2005"
    "C.UTF-8|Café"
    "C.UTF-8|we\\ird"
    "C.UTF-8|日本語"
    "en_US.UTF-8|Игры/FIFA 2005"
    "en_US.UTF-8|Café"
    "en_US.UTF-8|we\\ird"
    "en_US.UTF-8|日本語"
    "ru_RU.UTF-8|Café"
    "ru_RU.UTF-8|we\\ird/日本語"
)
first_pack() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1], encoding="utf-8"))["installs"][0]["pack"])' "$1"; }
n=0
for entry in "${cases[@]}"; do
    IFS='|' read -r loc name <<<"$entry"
    n=$((n + 1))
    top="$WORK/$n/$name"
    game="$top/game"
    pack="$top/files.data"
    what="$name under $loc"
    mkdir -p "$top" && cp -r d/game "$game" && cp d/pack/files.data "$pack" || die "$what: fixture"
    run() { LANG=$loc LC_ALL=$loc "$BIGPATCH" "$@" >out.txt 2>&1; }
    run plan --game "$game" --pack "$pack" && grep -q '^record 1: copy ' out.txt && ok "$what: plan" ||
        fail "$what: plan: $(tail -3 out.txt)"
    run install --game "$game" --pack "$pack" && grep -qx 'Setup complete' out.txt && ok "$what: install" ||
        fail "$what: install: $(cat out.txt)"
    sums "$game" | cmp -s - installed.txt && ok "$what: the game holds what a plain folder's does" ||
        fail "$what: the game differs from the install under a plain name"
    [ ! -e "$WORK/$n/we/ird" ] || fail "$what: a folder was made at the backslash"
    run fat verify --game "$game" && grep -qxF "$game/data/fifa.fat: matches the archives (242 records)" out.txt &&
        ok "$what: fat verify names the index as typed" || fail "$what: fat verify: $(cat out.txt)"
    run history --game "$game" --json && [ "$(first_pack out.txt)" = "$pack" ] &&
        ok "$what: history --json names the pack as typed" || fail "$what: history --json: $(cat out.txt)"
    run big list "$game/data/zdata_01.big" && grep -q 'penalty_00000.txt' out.txt && ok "$what: big list" ||
        fail "$what: big list: $(cat out.txt)"
    run restore --game "$game" && sums "$game" | cmp -s - pristine.txt && ok "$what: restore gives back every byte" ||
        fail "$what: restore: $(cat out.txt)"
    # A failure names the file as the folder was typed, the rest as the pack
    # spells it.
    mkdir "$game/readme_demo_pack.txt"
    run install --game "$game" --pack "$pack"
    grep -qxF "A file error occurred with $game/readme_demo_pack.txt:" out.txt &&
        ok "$what: a file error names the folder as typed" || fail "$what: file error: $(cat out.txt)"
    rmdir "$game/readme_demo_pack.txt"
done

# Archives, packs and folders named on the command line are host paths too.
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
mkdir -p "tools/Игры" "tools/we\\ird"
"$BIGPATCH" big extract reference/data/zdata_01.big -C "tools/Игры/out" >out.txt 2>&1 &&
    [ -f "tools/Игры/out/data/db/penalty_00000.txt" ] && ok "big extract -C into a folder of any name" ||
    fail "big extract -C: $(cat out.txt)"
"$BIGPATCH" big create "tools/we\\ird/made.big" --from "tools/Игры/out" >out.txt 2>&1 &&
    "$BIGPATCH" big list "tools/we\\ird/made.big" >list.txt 2>&1 && grep -q 'penalty_00000.txt' list.txt &&
    ok "big create and list of a file of any name" || fail "big create: $(cat out.txt list.txt)"
"$BIGPATCH" pack init "tools/Игры/pack" >out.txt 2>&1 &&
    "$BIGPATCH" pack build "tools/Игры/pack/manifest.txt" -o "tools/we\\ird/files.data" >out.txt 2>&1 &&
    "$BIGPATCH" pack show "tools/we\\ird/files.data" >out.txt 2>&1 && ok "pack init, build and show in folders of any name" ||
    fail "pack: $(cat out.txt)"
# A source of any name, written with either separator.
mkdir -p "tools/Игры/pack/Файлы"
echo "read me" >"tools/Игры/pack/Файлы/łódź.txt"
printf 'copy readme.txt "" "Файлы\\łódź.txt"\ncopy notes.txt docs\\ Файлы/łódź.txt\n' >"tools/Игры/pack/manifest.txt"
"$BIGPATCH" pack build "tools/Игры/pack/manifest.txt" -o "tools/Игры/files.data" >out.txt 2>&1 &&
    "$BIGPATCH" pack show "tools/Игры/files.data" >show.txt 2>&1 && grep -q 'notes.txt' show.txt &&
    ok "pack build reads sources of any name" || fail "pack build of sources of any name: $(cat out.txt show.txt)"

# The registry of a Wine prefix names a folder beyond the code page: Wine
# writes such characters as \x escapes of their UTF-16 units.
mkdir -p "prefix/drive_c/Игры" prefix/dosdevices && ln -s ../drive_c prefix/dosdevices/c:
cp -r d/game "prefix/drive_c/Игры/FIFA 2005"
printf '%s\n' 'WINE REGISTRY Version 2' ';; All keys relative to \\Machine' '' '#arch=win32' '' \
    '[Software\\EA SPORTS\\FIFA 2005] 1700000000' '#time=1d9' \
    '"Install Dir"="C:\\\x0418\x0433\x0440\x044b\\FIFA 2005\\"' >prefix/system.reg
registered="$WORK/prefix/drive_c/Игры/FIFA 2005/"
for loc in C.UTF-8 en_US.UTF-8 ru_RU.UTF-8; do
    LANG=$loc LC_ALL=$loc WINEPREFIX=$WORK/prefix "$BIGPATCH" fat verify >out.txt 2>&1 &&
        grep -qF "${registered}data/fifa.fat: matches the archives (" out.txt &&
        ok "the registry's C:\\Игры\\FIFA 2005\\ under $loc" || fail "the registry's folder under $loc: $(cat out.txt)"
    LANG=$loc LC_ALL=$loc WINEPREFIX=$WORK/prefix "$BIGPATCH" plan --pack d/pack/files.data >out.txt 2>&1 &&
        ok "plan in the registry's folder under $loc" || fail "plan in the registry's folder under $loc: $(tail -3 out.txt)"
done

finish
