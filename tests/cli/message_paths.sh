#!/bin/bash
# Every path a message or a --json report names is one the shell can open:
# the game's own part with slashes, as the system spells it (an archive's
# entry names keep their backslashes); --json gives each file's path on the
# host beside its name in the game ("relative", as the game spells it).
# Opened here, in a game folder whose name holds letters beyond ASCII.
source "$(dirname "$0")/common.bash" "$1"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

"$BIGPATCH" demo d >/dev/null || die "demo"
game="$WORK/Игры/FIFA 2005"
mkdir -p "$WORK/Игры" "$WORK/packs" && cp -r d/game "$game" && cp d/pack/files.data packs/ || die "fixture"

# opens WHAT PATH...: each path is there, and none has a backslash of a
# folder in it (the folder names here hold none).
opens() {
    local what=$1 path bad=
    shift
    [ $# -gt 0 ] || { fail "$what: no path to open"; return; }
    for path in "$@"; do
        [ -e "$path" ] && [[ $path != *\\* ]] || bad="$bad [$path]"
    done
    [ -z "$bad" ] && ok "$what: $# paths open" || fail "$what: cannot open$bad"
}
json_paths() {  # json_paths FILE PYTHON-EXPRESSION: one path a line
    python3 -c 'import json, sys; doc = json.load(open(sys.argv[1], encoding="utf-8")); print("\n".join(eval(sys.argv[2])))' "$@"
}

# plan: the pack, each file it writes (relative to the game), and --json.
"$BIGPATCH" plan --game "$game" --pack packs >plan.txt 2>&1 || fail "plan: $(cat plan.txt)"
mapfile -t created < <(sed -n 's/^create \(.*\) (.*$/\1/p' plan.txt)
mapfile -t changed < <(sed -n 's/^\(change\|index\) \(.*\) (.*$/\2/p' plan.txt)
opens "plan: the files it changes" "${changed[@]/#/$game/}"
grep -q '^pack: ' plan.txt && opens "plan: the pack" "$(sed -n 's/^pack: //p' plan.txt | head -n 1)"
grep -qF 'add sceneassets\banner\demo_banner.fsh to data/zdata_02.big' plan.txt &&
    ok "plan: an entry's name keeps its backslashes, the archive has slashes" || fail "plan: $(grep '^record 3' plan.txt)"
"$BIGPATCH" plan --game "$game" --pack packs --json >plan.json || fail "plan --json"
mapfile -t paths < <(json_paths plan.json '[f["path"] for f in doc["files"] if f["change"] != "create"] + [doc["pack"]["file"]]')
opens "plan --json: path of each file changed, and the pack" "${paths[@]}"
json_check plan.json 'assert all(f["path"].endswith("/" + f["relative"].replace(chr(92), "/")) and chr(92) in "".join(g["relative"] for g in doc["files"]) for f in doc["files"]), doc["files"]' ||
    fail "plan --json: relative is not the path's game part"

# install; then history, history N, restore --dry-run, and the files made.
"$BIGPATCH" install --game "$game" --pack packs >install.txt 2>&1 || fail "install: $(cat install.txt)"
opens "plan: the files it creates, once made" "${created[@]/#/$game/}"
"$BIGPATCH" history --game "$game" >history.txt 2>&1 || fail "history"
opens "history: the pack" "$(awk '{print $5}' history.txt | head -n 1)"
"$BIGPATCH" history --game "$game" --json >history.json || fail "history --json"
mapfile -t paths < <(json_paths history.json '[f["path"] for i in doc["installs"] for f in i["files"]] + [i["pack"] for i in doc["installs"]]')
opens "history --json: each file and the pack" "${paths[@]}"
"$BIGPATCH" history 1 --game "$game" >history1.txt 2>&1 || fail "history 1"
mapfile -t paths < <(sed -n 's/^  \(changed\|created\) //p' history1.txt)
opens "history 1: each file changed or created" "${paths[@]/#/$game/}"
"$BIGPATCH" restore --game "$game" --dry-run --json >dry.json || fail "restore --dry-run --json"
mapfile -t paths < <(json_paths dry.json '[s["path"] for s in doc["steps"]]')
opens "restore --dry-run --json: each step's file" "${paths[@]}"
"$BIGPATCH" fat verify --game "$game" --json >verify.json || fail "fat verify --json"
opens "fat verify --json: the index" "$(json_paths verify.json '[doc["index"]["file"]]')"

# Failures: a folder where a file goes, an archive that is no archive.
"$BIGPATCH" restore --game "$game" >/dev/null 2>&1 || fail "restore"
mkdir "$game/readme_demo_pack.txt"
"$BIGPATCH" install --game "$game" --pack packs >fail.txt 2>&1 && fail "install over a folder succeeded"
opens "a file error's box" "$(sed -n 's/^A file error occurred with \(.*\):$/\1/p' fail.txt)"
rmdir "$game/readme_demo_pack.txt"
printf 'not an archive' >"$game/data/zdata_09.big"
"$BIGPATCH" big list "$game/data/zdata_09.big" >/dev/null 2>bad.txt && fail "big list of no archive succeeded"
opens "big list of no archive" "$(sed -n 's/^bigpatch: \(.*\): not a BIG archive.*/\1/p' bad.txt)"
finish
