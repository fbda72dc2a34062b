# shellcheck shell=bash
# The start of a test of bigpatch.exe under Wine, sourced with the script's
# arguments:
#   source "$(dirname "$0")/exe_common.bash" "$@"
# gives the command-line tests' helpers (tests/cli/common.bash) with the
# native build as $BIGPATCH, $WIN_BUILD and $EXE, the Windows program, and
# runw, which runs it.
# Then exe_wine_start makes the Wine prefix, taken down with $WORK at exit.
WIN_BUILD=$(realpath "${1:?usage: $(basename "$0") WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR}")
source "${3:?source folder missing}/tests/cli/common.bash" "${2:?native bigpatch missing}"
EXE=$WIN_BUILD/cli/bigpatch.exe
[ -f "$EXE" ] || die "$EXE is missing"

# Wine spells host file names in the locale's character set, so it must be
# UTF-8 as the native build's are; under this locale the prefix's ANSI code
# page is 1252.
exe_wine_start() {
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    source "$SOURCE_DIR/tools/wine-env.sh"
    wine_env_start "$WORK/env" || die "no Wine prefix"
    trap 'wine_env_stop; rm -rf "$WORK"' EXIT
}

# runw ARGS...: bigpatch.exe with stdout in out.txt and stderr in err.txt,
# line ends made Unix; returns its exit status.
runw() {
    wine "$EXE" "$@" >out.raw 2>err.raw
    local status=$?
    tr -d '\r' <out.raw >out.txt
    tr -d '\r' <err.raw >err.txt
    return $status
}
