#!/usr/bin/env bash
# Every test: installs what it needs, builds the Windows programs with
# mingw-w64 and the native tool and tests, then runs them all through CTest
# (the Windows ones under Wine, on a private Xvfb display).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps.sh
jobs=$(nproc)

cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build build-win32 -j"$jobs"

cmake -S . -B build -G Ninja -DBIGPATCH_WINDOWS_BUILD_DIR="$PWD/build-win32"
cmake --build build -j"$jobs"
cd build
ctest -j"$jobs" --output-on-failure
