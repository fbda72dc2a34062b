# shellcheck shell=bash
# A private display and a fresh Wine prefix for one test run.
#
# Usage (from a bash script):
#
#   source "$SOURCE_DIR/tools/wine-env.sh"
#   wine_env_start "$WORK_DIR"     # Xvfb on a free display, prefix $WORK_DIR/wineprefix
#   wine "$BUILD/setup.exe" &      # DISPLAY, WINEPREFIX, WINEARCH, WINEDEBUG are exported
#   ...
#   wine_env_stop                  # also runs by itself when the script exits
#
# wine_env_start installs wine_env_stop as the EXIT trap. A script that needs
# its own EXIT trap calls wine_env_stop from it.
#
# The prefix is 32-bit (WINEARCH=win32, for the i686 build) and every window
# opens inside one virtual desktop of WINE_ENV_DESKTOP (default 800x600). The
# Xvfb screen has exactly that size and there is no window manager, so the
# desktop covers the whole screen at 0,0: screen coordinates inside Wine are
# X coordinates, and `wine_env_screenshot FILE.png` shows what Wine shows.
#
# Variables set for the caller: WINE_ENV_DISPLAY_NUMBER, WINE_ENV_XVFB_PID,
# WINE_ENV_DIR. Progress goes to stderr; failures return non-zero.

WINE_ENV_DESKTOP=${WINE_ENV_DESKTOP:-800x600}

wine_env_log() { echo "wine-env: $*" >&2; }

# Waits until the prefix's wineserver has exited (it lingers a few seconds
# after the last program), so that registry changes are flushed to disk.
wine_env_settle() {
    wineserver -w 2>/dev/null || true
}

wine_env_start() {
    local dir=${1:?wine_env_start needs a working folder}
    mkdir -p "$dir" || return 1
    WINE_ENV_DIR=$(cd "$dir" && pwd) || return 1

    # Xvfb picks a free display itself and writes its number to the given
    # descriptor only once it accepts connections: no guessing, no polling
    # of lock files, and no race with another test grabbing the same number.
    local fdfile="$WINE_ENV_DIR/xvfb-display"
    rm -f "$fdfile"
    Xvfb -displayfd 3 -screen 0 "${WINE_ENV_DESKTOP}x24" -nolisten tcp -noreset \
        3>"$fdfile" >"$WINE_ENV_DIR/xvfb.log" 2>&1 &
    WINE_ENV_XVFB_PID=$!
    trap wine_env_stop EXIT

    local i
    for ((i = 0; i < 300; i++)); do
        if [ -s "$fdfile" ] && grep -q '^[0-9][0-9]*$' "$fdfile"; then break; fi
        if ! kill -0 "$WINE_ENV_XVFB_PID" 2>/dev/null; then
            wine_env_log "Xvfb did not start:"; cat "$WINE_ENV_DIR/xvfb.log" >&2
            return 1
        fi
        sleep 0.1
    done
    WINE_ENV_DISPLAY_NUMBER=$(tr -dc '0-9' <"$fdfile")
    if [ -z "$WINE_ENV_DISPLAY_NUMBER" ]; then
        wine_env_log "Xvfb gave no display number within 30 s"
        return 1
    fi
    export DISPLAY=":$WINE_ENV_DISPLAY_NUMBER"

    export WINEPREFIX="$WINE_ENV_DIR/wineprefix"
    export WINEARCH=win32
    export WINEDEBUG=-all
    # No Mono or Gecko: their install prompts would block an unattended run.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    rm -rf "$WINEPREFIX"

    wine_env_log "display $DISPLAY, prefix $WINEPREFIX"
    if ! wineboot -i >"$WINE_ENV_DIR/wineboot.log" 2>&1; then
        wine_env_log "wineboot -i failed:"; tail -n 20 "$WINE_ENV_DIR/wineboot.log" >&2
        return 1
    fi
    wine_env_settle

    # One virtual desktop for every program of this prefix.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$WINE_ENV_DESKTOP" /f \
            >/dev/null 2>&1 || {
        wine_env_log "could not set the virtual desktop"
        return 1
    }
    wine_env_settle
    return 0
}

# Ends every program of the prefix and the display. Safe to call twice.
wine_env_stop() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "${WINEPREFIX:-}" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then
        kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
        wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
        WINE_ENV_XVFB_PID=
    fi
}

# Saves what the display shows (the whole Wine desktop) as an image file;
# the extension picks the format (.png, .bmp, ...).
wine_env_screenshot() {
    local file=${1:?wine_env_screenshot needs a file name}
    import -display "$DISPLAY" -window root "$file" 2>/dev/null
}
