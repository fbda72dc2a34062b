#!/bin/bash
# The Windows file layer's failures under Wine: file_failures_test.exe runs
# the table of tests/FileFailureCases.h, which tests/os_test.cpp runs on the
# host, so both name the same path with the same kind for every failure.
# Usage: bash tests/wine/os_file_failures.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR
set -u

WIN_BUILD=$(realpath "${1:?usage: os_file_failures.sh WINDOWS_BUILD_DIR NATIVE_BIGPATCH SOURCE_DIR}")
SOURCE_DIR=$(realpath "${3:?source folder missing}")
EXE=$WIN_BUILD/tests/win32/os/file_failures_test.exe
[ -f "$EXE" ] || { echo "FAIL: $EXE is missing" >&2; exit 1; }

WORK=$(mktemp -d /tmp/bigpatch-wine-failures-XXXXXX)
cleanup() {
    type wine_env_stop >/dev/null 2>&1 && wine_env_stop
    rm -rf "$WORK"
}
trap cleanup EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# shellcheck source=/dev/null
source "$SOURCE_DIR/tools/wine-env.sh"
wine_env_start "$WORK/env" || { echo "FAIL: no Wine prefix" >&2; exit 1; }
trap cleanup EXIT

mkdir "$WORK/scratch"
wine "$EXE" "$(winepath -w "$WORK/scratch")" 2>/dev/null | tr -d '\r'
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || { echo "FAIL: file_failures_test.exe exited with $status" >&2; exit 1; }
echo "all passed"
