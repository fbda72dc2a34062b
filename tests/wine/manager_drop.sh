#!/usr/bin/env bash
# Packs dropped on the pack manager's window. Two files at once, a folder
# and a file that is no pack each get a box and change nothing; a pack
# installs as the command line installs it on a copy, from a folder it
# cannot write to, which it leaves as it was; the same pack dropped again
# asks first, and No changes nothing.
#
#   bash manager_drop.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/manager/common.bash" "$@"
app_start_env

game_in_prefix
PACKS_WIN=$(winepath -w "$WORK/packs")
echo "no BIG archive" >"$WORK/packs/files.data"

start_manager
mdrive main 60000 || fail "no main window"
game_sums "$GAME" >"$WORK/before.txt"

# drop_refused WHAT WANTED-TEXT FILE...: a box with that text, nothing changed.
drop_refused() {
    local what=$1 wanted=$2
    shift 2
    mdrive drop "$@"
    if mdrive box 30000; then
        grep -qF "$wanted" <<<"$(field text)" && pass "$what: the box says so" || fail "$what: $(field text)"
        mdrive answer ok
    else
        fail "$what: no box"
    fi
    mdrive idle 30000
    same_sums "$what"
}
drop_refused "two files" "2 files were dropped; drop one pack at a time. Nothing was changed." \
    "$PACKS_WIN\\a.data" "$PACKS_WIN\\b.data"
drop_refused "a folder" "is a folder, not a pack. Nothing was changed." "$PACKS_WIN"
drop_refused "no pack" "files.data: not a BIG archive" "$PACKS_WIN\\files.data"
[ ! -e "$GAME/bigpatch-backup" ] && pass "no backup folder was made" || fail "bigpatch-backup was made"

# Kit A from a folder nobody may write to, as a CD's.
mkdir -p "$WORK/cd"
cp "$WORK/packs/a.data" "$WORK/cd/files.data"
chmod 444 "$WORK/cd/files.data"
chmod 555 "$WORK/cd"
cd_listing() { find "$WORK/cd" -printf '%P %m %s %T@\n' | sort; }
cd_listing >"$WORK/cd-before.txt"
copy_game
mdrive drop "$(winepath -w "$WORK/cd")\\files.data"
mdrive box 60000 && expect_eq "a pack on a read-only medium: the run's box" "$(field text)" "Setup complete" ||
    fail "read-only medium: no box"
mdrive answer ok
mdrive idle 30000
same_as_copy "a dropped pack" install --pack "$WORK/packs/a.data"
expect_eq "the pack's folder is as it was" "$(cd_listing)" "$(cat "$WORK/cd-before.txt")"
mdrive rows
expect_eq "the list shows the install" "$(echo "$DRIVE_OUT" | sed -n 's/^row=//p' | cut -d'|' -f1,2,4)" \
    "0001|Kit A|Jürgen"

# The same pack again: the question first; No changes nothing.
game_sums "$GAME" >"$WORK/before.txt"
mdrive drop "$PACKS_WIN\\a.data"
mdrive box 30000 || fail "same pack: no box"
grep -q 'It is installed already: install 0001 (Kit A 1.0) is this pack' <<<"$(field text)" ||
    fail "same pack: $(field text)"
mdrive answer no
mdrive idle 30000
same_sums "the same pack again, No"
chmod 755 "$WORK/cd"

mdrive close
mdrive gone 20000 || fail "the window did not close"
wait_manager
expect_eq "bigpatch-manager.exe exit status" "$MANAGER_RC" 0
finish
