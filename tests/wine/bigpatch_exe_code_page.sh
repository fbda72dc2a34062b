#!/bin/bash
# bigpatch.exe under Wine: an install made under one ANSI code page (1252,
# LANG=C.UTF-8) and recovered or restored by a run under another (1251,
# LANG=ru_RU.UTF-8) acts on the files the install wrote. "€" is 80 in 1252
# and 88 in 1251, where 80 is "Ђ".
# Usage: bash tests/wine/bigpatch_exe_code_page.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
source "$(dirname "$0")/exe_common.bash" "$@"
source "$SOURCE_DIR/tests/locales.bash"
need_locale ru_RU.UTF-8 "$WORK" || die "no locale ru_RU.UTF-8"
exe_wine_start

"$BIGPATCH" --codepage 1252 demo d --no-pack >/dev/null || die "demo"
cp -r d/game original
game=$(winepath -w "$WORK/d/game")
mkdir -p files && echo new >"files/€uro.txt" && echo made >"files/€new.txt"
make_script files/install.exec "$(printf '\x80uro.txt')||0|0" "$(printf '\x80new.txt')||0|0"
"$BIGPATCH" --codepage 1252 big create euro.data files/install.exec "files/€uro.txt" "files/€new.txt" >/dev/null ||
    die "big create euro.data"
pack=$(winepath -w "$WORK/euro.data")
under() { local locale=$1; shift; LANG=$locale LC_ALL=$locale runw "$@"; }
fresh() {
    rm -rf d/game && cp -r original d/game && echo old >"d/game/€uro.txt"
    under C.UTF-8 install --game "$game" --pack "$pack" || die "install under 1252: $(cat err.txt)"
}

# Ended mid-swap (the journal says swapping, every file in place).
fresh
grep -qx "codepage 1252" d/game/bigpatch-backup/0001/journal || fail "the journal names no code page 1252"
sed -i 's/^state done$/state swapping/' d/game/bigpatch-backup/0001/journal
if under ru_RU.UTF-8 history --game "$game"; then
    [ "$(cat "d/game/€uro.txt")" = old ] && [ ! -e "d/game/€new.txt" ] && [ ! -e "d/game/Ђuro.txt" ] &&
        [ ! -e d/game/bigpatch-backup ] && ok "recovered under 1251: the kept €uro.txt back, €new.txt gone" ||
        fail "recovered under 1251: $(ls d/game)"
else
    fail "history under 1251: $(cat err.txt)"
fi

fresh
if under ru_RU.UTF-8 restore --game "$game"; then
    [ "$(cat "d/game/€uro.txt")" = old ] && [ ! -e "d/game/€new.txt" ] &&
        ok "restored under 1251: $(cat out.txt)" || fail "restored under 1251: $(ls d/game)"
else
    fail "restore under 1251: $(cat err.txt)"
fi

# The run under ru_RU is one under 1251 indeed: its own journal says so, and
# the pack's byte 80 is "Ђ" to it.
under ru_RU.UTF-8 install --game "$game" --pack "$pack" || fail "install under 1251: $(cat err.txt)"
grep -qx "codepage 1251" d/game/bigpatch-backup/0001/journal && [ "$(cat "d/game/Ђnew.txt")" = made ] &&
    ok "an install under ru_RU writes its journal in 1251" || fail "under ru_RU: $(grep codepage d/game/bigpatch-backup/0001/journal)"

finish
