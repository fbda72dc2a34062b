# shellcheck shell=bash
# The locales of players, for tests that run the tools under them:
#   source "$SOURCE_DIR/tests/locales.bash"
#   need_locale en_US.UTF-8 "$WORK"
# C.UTF-8 is always there; another one the machine lacks is built from its
# source (localedef) into WORK/locales, which LOCPATH then names for every
# program the test starts, Wine too. Returns non-zero when it cannot be had.

need_locale() {
    local name=$1 work=$2
    local wanted
    wanted=$(echo "$name" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    if locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/' | grep -qx "$wanted"; then
        return 0
    fi
    [ -d "$work/locales/$name" ] && return 0
    mkdir -p "$work/locales"
    localedef -i "${name%%.*}" -f UTF-8 "$work/locales/$name" >/dev/null 2>&1 || [ -d "$work/locales/$name" ] ||
        return 1
    export LOCPATH=$work/locales
}
