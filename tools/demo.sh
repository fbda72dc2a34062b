#!/usr/bin/env bash
# The main job on the bundled demo: build the command-line tool, make a demo
# game, build the demo pack from its manifest (demo/pack/manifest.txt),
# install the pack into the game, and check the game's index.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps.sh --native
cmake -S . -B build-demo -G Ninja -DBIGPATCH_TESTS=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target bigpatch
bigpatch=$PWD/build-demo/cli/bigpatch

demo=${1:-$PWD/out/demo}
rm -rf "$demo"
"$bigpatch" demo "$demo" --no-pack
echo "== build the pack from demo/pack/manifest.txt"
mkdir -p "$demo/pack"
"$bigpatch" pack build demo/pack/manifest.txt -o "$demo/pack/files.data" --game "$demo/game"
echo "== the pack's install script"
"$bigpatch" pack show "$demo/pack/files.data"
"$bigpatch" pack check "$demo/pack/files.data" --game "$demo/game"
echo "== install"
(cd "$demo/pack" && "$bigpatch" install --game "$demo/game")
echo "== check the game's index against its archives"
"$bigpatch" fat verify --game "$demo/game"
