#!/bin/bash
# The tool installs as a program of the system: `cmake --install` into a
# prefix gives PREFIX/bin/bigpatch that tells its version, a manual page man
# reads and completion scripts that complete (tools/release.sh's packages:
# release_packages.sh).
source "$(dirname "$0")/common.bash" "$1"

build=$(dirname "$(dirname "$BIGPATCH")")
[ -f "$build/CMakeCache.txt" ] || die "no build folder above $BIGPATCH"

# --- cmake --install into a prefix of its own ---
cmake --install "$build" --prefix "$WORK/prefix" >install.out 2>&1 || die "cmake --install: $(cat install.out)"
"$WORK/prefix/bin/bigpatch" --version >out 2>err
status=$?
[ $status -eq 0 ] && grep -qE '^bigpatch [0-9]+\.[0-9]+\.[0-9]+' out && [ "$(wc -l <out)" -eq 1 ] &&
    ok "installed bigpatch --version: $(cat out)" || fail "--version: status $status, [$(cat out err)]"
[ "$(cat out)" = "$("$BIGPATCH" --version)" ] || fail "installed and built tools differ: $(cat out)"
# The version is the last tag and the commit the build was made from
# (which need not be HEAD: a commit since asks for a build).
grep -qxE 'bigpatch [0-9]+\.[0-9]+\.[0-9]+(-[0-9]+-g[0-9a-f]{7,}|\+g[0-9a-f]{7,})?(-dirty)?' out && ok "the version names the commit" ||
    fail "version without a commit: $(cat out)"

page=$WORK/prefix/share/man/man1/bigpatch.1
[ -f "$page" ] || fail "no manual page at $page"
MANWIDTH=100 man -l "$page" >man.txt 2>man.err
status=$?
[ $status -eq 0 ] && grep -q "^NAME" man.txt && grep -q "bigpatch - installs FIFA 2005 content packs" man.txt &&
    grep -qE "^ +install( |$)" man.txt && grep -q "EXIT STATUS" man.txt &&
    grep -qF "bigpatch COMMAND --help" man.txt &&
    grep -qF "$(cat out | cut -d' ' -f2)" man.txt &&
    ok "man -l of the installed page" || fail "man -l: status $status, [$(head -30 man.txt) $(cat man.err)]"

# --- completion: what a shell offers after each of these words ---
bashcomp=$WORK/prefix/share/bash-completion/completions/bigpatch
[ -f "$bashcomp" ] || fail "no bash completion at $bashcomp"
completes() {  # completes WORD... : what bash offers for the last word
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _bigpatch; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$bashcomp" "$@"
}
while IFS='|' read -r words expected; do
    # shellcheck disable=SC2086
    got=$(completes $words | sort | tr '\n' ' ')
    [ "$got" = "$expected" ] && ok "bash completes [$words] to [$got]" || fail "bash [$words]: [$got], not [$expected]"
done <<'TABLE'
bigpatch ins|install |
bigpatch big l|list |
bigpatch pack c|check |
bigpatch install --pa|--pack |
bigpatch --codepage 1252 fat v|verify |
bigpatch restore --ga|--game |
TABLE
zshcomp=$WORK/prefix/share/zsh/vendor-completions/_bigpatch
[ -f "$zshcomp" ] && head -1 "$zshcomp" | grep -qx '#compdef bigpatch' || fail "no zsh completion at $zshcomp"
if command -v zsh >/dev/null; then zsh -n "$zshcomp" || fail "zsh completion does not parse"; fi
bash -n "$bashcomp" || fail "bash completion does not parse"

finish
