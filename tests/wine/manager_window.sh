#!/usr/bin/env bash
# The pack manager's window under Wine, driven from outside as a player
# would use it: three packs installed by the command line show as rows equal
# to history --json; the details and conflicts windows name who the game
# reads; Check game, Remove (restore N), Install pack... (with the boxes for
# the same pack again, for overrides and for program files, each with No
# and with Yes), Free space... (prune) and Remove all (restore --all) each
# leave the game byte for byte as the command line leaves a copy of it; the
# window answers within 100 ms throughout a remove; Enter shows the details;
# the list follows the window's size, which the next start has again.
#
#   bash manager_window.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/manager/common.bash" "$@"
app_start_env

game_in_prefix installed
PACKS_WIN=$(winepath -w "$WORK/packs")

# The rows as the list view holds them against history --json.
expected_rows() {
    "$BIGPATCH" history --json --game "$GAME" | python3 -c '
import json, sys
def size(n):  # as install/SizeText.h: three figures, cut
    if n < 1024: return "%d byte%s" % (n, "" if n == 1 else "s")
    units, whole, rest, u = ["KB", "MB", "GB", "TB", "PB", "EB"], n // 1024, n % 1024, 0
    while whole >= 1024 and u + 1 < len(units): whole, rest, u = whole // 1024, whole % 1024, u + 1
    h = rest * 100 // 1024
    if whole < 10: return "%d.%02d %s" % (whole, h, units[u])
    if whole < 100: return "%d.%d %s" % (whole, h // 10, units[u])
    return "%d %s" % (whole, units[u])
for i in json.load(sys.stdin)["installs"]:
    pack = i["pack"].replace("\\", "/").rsplit("/", 1)[-1]
    files = sum(1 for f in i["files"] if f["kind"] == "file")
    wrote = ", ".join(x for x in [
        "%d file%s" % (files, "" if files == 1 else "s") if files else "",
    ] if x)
    print("|".join([i["folder"], i["name"] or pack, i["version"] or "", i["author"] or pack,
                    "pack", "installed" if i["state"] == "done" else i["state"], size(i["restoreBytes"])]))
'
}
shown_rows() {
    # number, name, version, author, kind, state, restore data: the cells
    # history --json gives as they are (the date and the counts are below).
    echo "$DRIVE_OUT" | sed -n 's/^row=//p' | awk -F'|' '{ print $1 "|" $2 "|" $3 "|" $4 "|" $5 "|" $7 "|" $9 }'
}

# choose_pack FILE: Install pack..., FILE of $WORK/packs chosen in the file
# dialog, and the box that comes of it.
choose_pack() {
    mdrive press $ID_INSTALL
    mdrive open "$PACKS_WIN\\$1" 10000 || { fail "$1: no file dialog"; return 1; }
    mdrive box 30000
}

start_manager
mdrive main 60000 || fail "no main window"
expect_eq "the title names the game folder" "$(field title)" 'C:\\Games\\FIFA 2005 - bigpatch manager'
mdrive rows
expect_eq "rows against history --json" "$(shown_rows)" "$(expected_rows)"
expect_eq "what each install wrote" "$(echo "$DRIVE_OUT" | sed -n 's/^row=//p' | cut -d'|' -f8 | tr '\n' ';')" \
    "1 file, 2 entries;2 entries;1 file, 1 entry;"
date_cell=$(echo "$DRIVE_OUT" | sed -n 's/^row=//p' | head -n 1 | cut -d'|' -f6)
[[ $date_cell =~ ^20[0-9][0-9]-[01][0-9]-[0-3][0-9]\ [0-2][0-9]:[0-5][0-9]$ ]] && pass "date cell $date_cell" ||
    fail "date cell: [$date_cell]"
screenshot three-packs

# A click on a heading sorts by its column, a second click the other way;
# the number's heading puts them back in install order.
numbers() { mdrive rows && echo "$DRIVE_OUT" | sed -n 's/^row=//p' | cut -d'|' -f1 | tr '\n' ' '; }
mdrive sort 1
expect_eq "sorted by name" "$(numbers)" "0003 0001 0002 "
mdrive sort 1
expect_eq "sorted by name, descending" "$(numbers)" "0002 0001 0003 "
mdrive sort 0
expect_eq "sorted by number" "$(numbers)" "0001 0002 0003 "

# Details of Kit A (Enter on its row): its readme and both entries are
# overridden by later installs.
mdrive select 0001
mdrive key $VK_RETURN
if mdrive text 10000; then
    details=$(field text)
    grep -q 'kits_readme.txt (copy): overridden by install 0003 (Faces 3)' <<<"$details" ||
        fail "details: the readme's owner: $details"
    grep -q 'data\\\\zdata_02.big: data\\\\ini\\\\kit.ini (add): overridden by install 0002 (Kit B 2.0)' <<<"$details" &&
        pass "details name the later install the game reads" || fail "details: $details"
else
    fail "no details window"
fi
mdrive press $ID_CONFLICTS
if mdrive text 10000; then
    conflicts=$(field text)
    grep -q 'install 0002 (Kit B 2.0): replace, read by the game' <<<"$conflicts" &&
        pass "conflicts name the install the game reads" || fail "conflicts: $conflicts"
else
    fail "no conflicts window"
fi

# A journal from before writes were recorded: its loose file is still told,
# as owners and history N tell it, and what it did in archives is said to
# be unknown.
cp "$GAME/bigpatch-backup/0003/journal" "$WORK/journal-0003"
grep -v '^write ' "$WORK/journal-0003" >"$GAME/bigpatch-backup/0003/journal"
mdrive key $VK_F5
mdrive idle 30000
mdrive select 0003
mdrive key $VK_RETURN
if mdrive text 10000; then
    details=$(field text)
    grep -q 'kits_readme.txt (copy): read by the game' <<<"$details" &&
        grep -q "predates the record of the archive entries it wrote" <<<"$details" &&
        pass "details of an old journal tell its loose file" || fail "details of an old journal: $details"
else
    fail "no details window for the old journal"
fi
cp "$WORK/journal-0003" "$GAME/bigpatch-backup/0003/journal"
mdrive key $VK_F5
mdrive idle 30000

# Check game: a box with the result, nothing changed.
mdrive press $ID_CHECK
mdrive box 30000 && expect_eq "check game" "$(field text)" \
    "The game's index matches its archives, and so do its 4 header files." || fail "check game: no box"
mdrive answer ok
mdrive idle 30000

# Remove install 2 by the Del key: a question, then restore 2; the window
# answers throughout.
copy_game
mdrive select 0002
mdrive key $VK_DELETE
mdrive box 10000 || fail "remove: no question"
grep -q '^Remove install 0002 (Kit B 2.0) from the game?' <<<"$(field text)" || fail "remove question: $(field text)"
wine "$MDRIVER" ping 120000 >"$WORK/ping-remove.out" 2>/dev/null &
pinger=$!
sleep 0.3
mdrive answer yes
wait "$pinger"
tr -d '\r' <"$WORK/ping-remove.out" | sed 's/^/    [ping] /' >&2
expect_eq "remove: pings unanswered within 100 ms" "$(tr -d '\r' <"$WORK/ping-remove.out" | sed -n 's/^misses=//p')" 0
mdrive idle 60000
same_as_copy "remove 0002" restore 2
mdrive rows
expect_eq "rows after the remove" "$(shown_rows)" "$(expected_rows)"

# Install pack... with Faces once more: the box says it is installed already.
# No changes nothing; Yes installs it again, as install --again.
game_sums "$GAME" >"$WORK/before.txt"
choose_pack c.data || fail "same pack: no box"
grep -q 'It is installed already: install 0003 (Faces 3) is this pack, byte for byte' <<<"$(field text)" ||
    fail "same pack: $(field text)"
expect_eq "same pack: a Yes/No box" "$(field yes)$(field no)" 11
mdrive answer no
mdrive idle 30000
same_sums "same pack, No"
expect_eq "same pack, No: the rows" "$(mdrive rows && shown_rows | wc -l)" 2

copy_game
choose_pack c.data || fail "same pack: no box"
mdrive answer yes
mdrive box 60000 && expect_eq "same pack, Yes: the run's box" "$(field text)" "Setup complete" ||
    fail "same pack, Yes: no box"
mdrive answer ok
mdrive idle 30000
same_as_copy "install of the same pack again" install --again --pack "$WORK/packs/c.data"

# Kit B again writes over Kit A's entries: the box lists the install.
game_sums "$GAME" >"$WORK/before.txt"
copy_game
choose_pack b.data || fail "overrides: no box"
grep -q 'It writes over what earlier installs put into the game: install 0001 (Kit A 1.0)' <<<"$(field text)" ||
    fail "overrides: $(field text)"
mdrive answer no
mdrive idle 30000
same_sums "overrides, No"
choose_pack b.data || fail "overrides: no box"
mdrive answer yes
mdrive box 60000 && expect_eq "overrides, Yes: the run's box" "$(field text)" "Setup complete"
mdrive answer ok
mdrive idle 30000
same_as_copy "install over earlier installs" install --pack "$WORK/packs/b.data"

# A pack that brings a program file: the box names it; No changes nothing.
mkdir -p "$WORK/packs/p"
echo "not really a program" >"$WORK/packs/p/mod.asi"
printf '%s\n' 'name Loader' 'copy mod.asi "" mod.asi' >"$WORK/packs/p/manifest.txt"
"$BIGPATCH" pack build "$WORK/packs/p/manifest.txt" -o "$WORK/packs/p.data" >/dev/null || fail "pack p"
game_sums "$GAME" >"$WORK/before.txt"
choose_pack p.data || fail "program file: no box"
grep -q 'It puts program files into the game folder, which run with your rights: mod.asi' <<<"$(field text)" ||
    fail "program file: $(field text)"
mdrive answer no
mdrive idle 30000
same_sums "program file, No"
[ ! -e "$GAME/mod.asi" ] && pass "program file, No: no mod.asi" || fail "program file, No: mod.asi is there"

# A file that is no pack: the install's own box, nothing changed.
echo "no BIG archive" >"$WORK/packs/notapack.data"
choose_pack notapack.data && grep -q 'notapack.data' <<<"$(field text)" && pass "no pack: a box naming it" ||
    fail "no pack: $(field text)"
mdrive answer ok
mdrive idle 30000
same_sums "no pack"

# Free space... with the last install selected: all but it give up their
# restore data, as prune --keep 1 --yes.
copy_game
mdrive key $VK_F5
mdrive rows
last=$(shown_rows | tail -n 1 | cut -d'|' -f1)
mdrive select "$last"
mdrive press $ID_FREE_SPACE
mdrive box 30000 || fail "free space: no box"
grep -q '^Free [0-9.]* [KM]B ([0-9]* bytes): the restore data of install 0001 (Kit A 1.0), ' <<<"$(field text)" ||
    fail "free space: $(field text)"
mdrive answer yes
mdrive idle 30000
same_as_copy "free space" prune --keep 1 --yes
if diff <(cd "$GAME/bigpatch-backup" && ls) <(cd "$WORK/copy/bigpatch-backup" && ls) >/dev/null; then
    pass "free space: the backup folder holds what prune leaves"
else
    fail "free space: backup folders differ: $(ls "$GAME/bigpatch-backup") / $(ls "$WORK/copy/bigpatch-backup")"
fi

# Remove all: a box, then restore --all.
copy_game
mdrive press $ID_REMOVE_ALL
mdrive box 10000 || fail "remove all: no box"
mdrive answer yes
mdrive idle 60000
same_as_copy "remove all" restore --all
mdrive rows
expect_eq "rows after remove all" "$(shown_rows)" "$(expected_rows)"

# A new size: the list takes the space, and the next start has it again.
mdrive resize 700 450
list_before=$(field list)
mdrive resize 640 400
[ "$(field list)" != "$list_before" ] && pass "the list follows the window's size" ||
    fail "the list kept its size: $(field list)"
mdrive close
mdrive gone 20000 || fail "the window did not close"
wait_manager
expect_eq "bigpatch-manager.exe exit status" "$MANAGER_RC" 0
start_manager
mdrive main 60000 || fail "no main window at the second start"
expect_eq "the size is remembered" "$(field outer | cut -d, -f3,4)" "640,400"
mdrive close
mdrive gone 20000 || fail "the window did not close"
wait_manager >/dev/null

finish
