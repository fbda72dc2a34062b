#!/usr/bin/env bash
# The progress window under Wine. In-process (wait_window_test.exe): the
# calls of runs with 0, 1, 3 and 40 records, then a real install of the demo
# pack through the window's adapter, each checked after every call (range
# 0..N+4, k of N+4 at the k-th record, full before it closes), and an install
# while the process holds the game's lock (the waiting notice in the progress
# window, then the box naming the lock). Then pictures: the waiting notice,
# the window held mid-run, and setup.exe's own progress window during a
# larger install, which must still end with "Setup complete".
#
#   bash app_wait_window.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR

source "$(dirname "$0")/app/common.bash" "$@"
app_start_env

TEST_EXE="$WIN_BUILD/tests/win32/app/wait_window_test.exe"

if wine "$TEST_EXE" 2>/dev/null | tr -d '\r' | tee "$ARTIFACTS/progress-calls.log"; then
    pass "progress calls"
else
    fail "progress calls (see above)"
fi

"$BIGPATCH" demo "$WORK/demo" >/dev/null
GAME="$WINEPREFIX/drive_c/Games/FIFA 2005"
mkdir -p "$(dirname "$GAME")"
cp -r "$WORK/demo/game" "$GAME"
PACK_DIR="$WORK/pack"
mkdir -p "$PACK_DIR" "$WORK/script"
cp "$WORK/demo/pack/files.data" "$PACK_DIR/"
"$BIGPATCH" big extract "$PACK_DIR/files.data" install.exec -C "$WORK/script" >/dev/null
records=$(( $(stat -c %s "$WORK/script/install.exec") / 402 ))
if (cd "$PACK_DIR" && wine "$TEST_EXE" 'C:\Games\FIFA 2005\' files.data "$records" 2>/dev/null) |
        tr -d '\r' | tee "$ARTIFACTS/demo-install.log"; then
    pass "demo install ($records records) through the progress window"
else
    fail "demo install through the progress window (see above)"
fi

# An install while the game is held by another: the notice in the progress
# window, then the box naming the lock, every file as it was.
sums() { (cd "$GAME" && find . -type f -print | sort | xargs md5sum); }
sums >"$WORK/before-held.txt"
if (cd "$PACK_DIR" && wine "$TEST_EXE" --waiting 'C:\Games\FIFA 2005\' files.data 2>/dev/null) |
        tr -d '\r' | tee "$ARTIFACTS/install-while-held.log"; then
    pass "install while the game is held: the waiting notice, then the lock's box"
else
    fail "install while the game is held (see above)"
fi
sums | cmp -s - "$WORK/before-held.txt" && pass "install while held: every file as it was" ||
    fail "install while held changed the game: $(sums | diff "$WORK/before-held.txt" -)"

# The waiting notice on screen.
(cd "$WORK" && exec wine "$TEST_EXE" --hold-waiting waiting.marker >/dev/null 2>&1) &
hold_pid=$!
for _ in $(seq 1 300); do [ -e "$WORK/waiting.marker" ] && break; sleep 0.1; done
if [ -e "$WORK/waiting.marker" ]; then
    sleep 0.5
    screenshot progress-window-waiting
    rm -f "$WORK/waiting.marker"
else
    fail "the waiting notice never came up"
fi
wait "$hold_pid" || fail "the waiting notice's program failed"

# The window on screen part-way through: 13 of 24.
(cd "$WORK" && exec wine "$TEST_EXE" --hold held.marker >/dev/null 2>&1) &
hold_pid=$!
for _ in $(seq 1 300); do [ -e "$WORK/held.marker" ] && break; sleep 0.1; done
if [ -e "$WORK/held.marker" ]; then
    sleep 0.5
    screenshot progress-window-held
    rm -f "$WORK/held.marker"
else
    fail "the held progress window never came up"
fi
wait "$hold_pid" || fail "the held progress window's program failed"

# setup.exe's own progress window, during an install long enough to be seen
# (some seconds): large entries added to one archive, and many loose files.
mkdir -p "$WORK/big" "$WORK/bigpack"
specs=()
for i in $(seq -w 1 20); do
    head -c 2000000 /dev/urandom >"$WORK/big/stadium$i.dat"
    specs+=("stadium$i.dat|data\\zdata_01.big|1|0")
done
for i in $(seq -w 1 600); do
    echo "chant $i" >"$WORK/big/chant$i.txt"
    specs+=("chant$i.txt|data\\|0|0")
done
make_script "$WORK/big/install.exec" "${specs[@]}"
"$BIGPATCH" big create "$WORK/bigpack/files.data" --from "$WORK/big" >/dev/null
set_game_folder 'C:\Games\FIFA 2005'
start_setup "$WORK/bigpack"
drive main 60000 || fail "no main window"
pressed_at=$(date +%s%N)
drive press
if drive progress 60000; then
    screenshot progress-window-setup
    # And once more a little later, further along (a picture, not a check).
    sleep 2
    screenshot progress-window-setup-later
    expect_eq "progress window has no caption bar" "$(field progress_caption_bar)" 0
else
    fail "setup.exe's progress window never showed"
fi
if drive box 300000; then
    echo "larger install: box after $(( ($(date +%s%N) - pressed_at) / 1000000 )) ms" >&2
    expect_eq "larger install: box text" "$(field text)" "Setup complete"
    expect_eq "larger install: caption" "$(field caption)" "ok"
    drive dismiss
else
    fail "larger install: no box"
fi
drive esc
drive gone 20000 || fail "Esc did not close the window"
wait_setup >/dev/null
"$BIGPATCH" fat verify --game "$GAME" >"$WORK/verify.log" 2>&1 && pass "larger install: fat verify" ||
    fail "larger install: fat verify: $(tail -n 3 "$WORK/verify.log")"

finish
