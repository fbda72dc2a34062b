#!/usr/bin/env bash
# Every test: installs what it needs, builds the Windows programs with
# mingw-w64, runs the native tests under the sanitizers and the fuzz targets
# for a bounded time, then builds the native tool and tests and runs them all
# through CTest (the Windows ones under Wine, on a private Xvfb display).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps.sh
jobs=$(nproc)

cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build build-win32 -j"$jobs"

# The whole native suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (without the Wine tests): any report fails it.
cmake -S . -B build-asan -G Ninja -DBIGPATCH_SANITIZE=address,undefined
cmake --build build-asan -j"$jobs"
(cd build-asan &&
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -j"$jobs" --output-on-failure)

# Every reader of outside input under libFuzzer for a bounded time each.
tools/fuzz.sh 30 "$jobs"

cmake -S . -B build -G Ninja -DBIGPATCH_TESTS=ON -DBIGPATCH_WINDOWS_BUILD_DIR="$PWD/build-win32"
cmake --build build -j"$jobs"
cd build
ctest -j"$jobs" --output-on-failure
