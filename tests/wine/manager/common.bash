# shellcheck shell=bash
# What the pack manager's tests (tests/wine/manager_*.sh) share, on top of
# the installer's (app/common.bash): the program, its driver, three packs
# installed by the command line, and the game's files compared with a copy
# on which the command line did the same.
#
#   source "$(dirname "$0")/manager/common.bash" "$@"

source "$(dirname "${BASH_SOURCE[0]}")/../app/common.bash" "$@"

MANAGER_EXE="$WIN_BUILD/manager/bigpatch-manager.exe"
MDRIVER="$WIN_BUILD/tests/win32/manager/manager_driver.exe"
for f in "$MANAGER_EXE" "$MDRIVER"; do
    [ -e "$f" ] || { echo "missing: $f" >&2; exit 1; }
done

# Control ids of the buttons (manager/ManagerResource.h).
ID_INSTALL=2001 ID_REMOVE=2002 ID_REMOVE_ALL=2003 ID_FREE_SPACE=2004 ID_CHECK=2005
ID_DETAILS=2006 ID_CONFLICTS=2007 ID_REFRESH=2008
VK_RETURN=13 VK_DELETE=46 VK_F5=116

mdrive() {
    local rc=0
    DRIVE_OUT=$(wine "$MDRIVER" "$@" 2>/dev/null | tr -d '\r') || rc=$?
    echo "$DRIVE_OUT" | sed "s/^/    [$1] /" >&2
    return $rc
}

MANAGER_PID=
start_manager() {
    (exec wine "$MANAGER_EXE" >"$WORK/manager-$(date +%s%N).log" 2>&1) &
    MANAGER_PID=$!
}

# Waits for the manager to end; its exit status in MANAGER_RC. (In this
# shell, never in a $(...): a subshell is not the manager's parent.)
MANAGER_RC=
wait_manager() {
    MANAGER_RC=0
    wait "$MANAGER_PID" || MANAGER_RC=$?
    MANAGER_PID=
}

# three_packs: $WORK/packs/{a,b,c}.data. Kit A replaces a game entry, adds
# one and copies a readme; Kit B replaces both entries; Faces adds an entry
# of its own and copies over Kit A's readme.
three_packs() {
    local p=$WORK/packs
    mkdir -p "$p/a" "$p/b" "$p/c"
    echo "Kit A foul" >"$p/a/foul.ini"; echo "Kit A kit" >"$p/a/kit.ini"; echo "A readme" >"$p/a/readme.txt"
    echo "Kit B foul" >"$p/b/foul.ini"; echo "Kit B kit" >"$p/b/kit.ini"
    echo "faces" >"$p/c/face.ini"; echo "C readme" >"$p/c/readme.txt"
    printf '%s\n' 'name "Kit A"' 'version 1.0' 'author "Jürgen"' \
        'replace data\ini\foul_00060.ini data\zdata_02.big foul.ini' \
        'add     data\ini\kit.ini        data\zdata_02.big kit.ini' \
        'copy    kits_readme.txt         ""                readme.txt' >"$p/a/manifest.txt"
    printf '%s\n' 'name "Kit B"' 'version 2.0' \
        'replace data\ini\foul_00060.ini data\zdata_02.big foul.ini' \
        'replace data\ini\kit.ini        data\zdata_02.big kit.ini' >"$p/b/manifest.txt"
    printf '%s\n' 'name Faces' 'version 3' \
        'add  data\ini\face.ini data\zdata_03.big face.ini' \
        'copy kits_readme.txt   ""                readme.txt' >"$p/c/manifest.txt"
    local k
    for k in a b c; do
        "$BIGPATCH" pack build "$p/$k/manifest.txt" -o "$p/$k.data" >/dev/null || fail "pack $k does not build"
    done
}

# game_in_prefix [installed]: the demo game as C:\Games\FIFA 2005 ($GAME), the
# registry naming it, three_packs made; "installed": the three installed by
# the command line, in order.
game_in_prefix() {
    "$BIGPATCH" demo --no-pack "$WORK/demo" >/dev/null || fail "the demo game is not made"
    GAME="$WINEPREFIX/drive_c/Games/FIFA 2005"
    mkdir -p "$(dirname "$GAME")"
    cp -r "$WORK/demo/game" "$GAME"
    set_game_folder 'C:\Games\FIFA 2005'
    three_packs
    [ "${1:-}" = installed ] || return 0
    local k
    for k in a b c; do
        "$BIGPATCH" install --game "$GAME" --pack "$WORK/packs/$k.data" >/dev/null 2>&1 || fail "install $k.data"
    done
}

# The game's files, backup folder aside, with their sums.
game_sums() {
    (cd "$1" && find . -path ./bigpatch-backup -prune -o -type f -print | LC_ALL=C sort | xargs -d '\n' md5sum)
}

# copy_game: the game as it stands now, into $WORK/copy (backup folder and all).
copy_game() {
    rm -rf "$WORK/copy"
    cp -a "$GAME" "$WORK/copy"
}

# same_as_copy WHAT CLI-ARGUMENTS...: runs the command line on the copy and
# compares the two games' files.
same_as_copy() {
    local what=$1
    shift
    "$BIGPATCH" "$@" --game "$WORK/copy" >"$WORK/cli.out" 2>&1 || fail "$what: the command line failed: $(cat "$WORK/cli.out")"
    if diff <(game_sums "$GAME") <(game_sums "$WORK/copy") >"$WORK/diff.txt"; then
        pass "$what: the game is byte for byte as bigpatch $* leaves a copy"
    else
        fail "$what: the game differs from the copy: $(cat "$WORK/diff.txt")"
    fi
}

# same_sums WHAT: the game's files are as $WORK/before.txt (game_sums) has them.
same_sums() {
    if diff "$WORK/before.txt" <(game_sums "$GAME") >"$WORK/diff.txt"; then
        pass "$1: the game is unchanged"
    else
        fail "$1: the game changed: $(cat "$WORK/diff.txt")"
    fi
}
