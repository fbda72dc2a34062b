#!/bin/bash
# bigpatch.exe under Wine, where every long name also has an 8.3 short
# name: a pack that names bigpatch-backup\ by its short one ("BIGPAT~1") is
# refused as one naming it in full is, and nothing it would have written
# over (a journal) changes, so the install it aimed at is still undone.
# And the pack's hash is the system's SHA-256 of it, as sha256sum gives.
# Usage: bash tests/wine/bigpatch_exe_short_names.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
source "$(dirname "$0")/exe_common.bash" "$@"
exe_wine_start

sums() { (cd d/game && find . -path ./bigpatch-backup -prune -o -type f -print | sort | xargs -d '\n' md5sum); }

"$BIGPATCH" demo d >/dev/null || die "demo"
sums >pristine.txt
runw install --game d/game --pack d/pack/files.data || die "install of the demo pack: $(cat err.txt)"
installed=$(sums)
journal=d/game/bigpatch-backup/0001/journal
[ -f $journal ] || die "the install left no journal"
cp $journal journal-before

runw pack show d/pack/files.data && grep -qx "sha256: $(sha256sum d/pack/files.data | cut -d' ' -f1)" out.txt &&
    ok "pack show gives the system's SHA-256" || fail "pack show's sha256: $(cat out.txt err.txt)"
runw history --game d/game && grep -q ", sha256 $(sha256sum d/pack/files.data | cut -d' ' -f1)$" out.txt &&
    ok "history gives the pack's SHA-256" || fail "history's sha256: $(cat out.txt err.txt)"

# The folder's short name, as the system made it up.
short=$(wine cmd /c dir /x 'd\game' 2>/dev/null | tr -d '\r' | awk '$NF == "bigpatch-backup" { print $(NF-1) }')
case $short in
*~*) ok "bigpatch-backup is also $short" ;;
*) die "no short name of bigpatch-backup in dir /x: \"$short\"" ;;
esac

# Packs that write a journal of their own over the install's, into the
# folder itself, or a file beside it, all by the short name.
mkdir -p files
printf 'bigpatch journal 1\nstate done\n' >files/journal
for target in "$short\\0001\\" "$short\\" ".\\$(echo "$short" | tr 'A-Z' 'a-z')\\0001\\"; do
    make_script files/install.exec "journal|$target|0|0"
    rm -f evil.data && "$BIGPATCH" big create evil.data files/install.exec files/journal >/dev/null || die "big create"
    runw install --game d/game --pack evil.data
    status=$?
    [ $status -eq 1 ] && grep -q "bigpatch-backup" err.txt && ok "a pack writing to $target is refused" ||
        fail "a pack writing to $target: exit $status, $(cat err.txt)"
    cmp -s $journal journal-before || fail "a pack writing to $target changed the journal"
    [ ! -e d/game/bigpatch-backup/journal ] || fail "a pack writing to $target wrote into bigpatch-backup"
    [ "$(sums)" = "$installed" ] || fail "a refused pack writing to $target changed the game"
done
runw restore --game d/game && sums | cmp -s - pristine.txt && ok "the install is still undone" ||
    fail "restore after the refused packs: $(cat err.txt)"

finish
