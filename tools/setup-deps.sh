#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian machine.
# Safe to run again: it only installs what is missing.
set -euo pipefail

# --native: only what the native command-line build needs (the demo).
native=(build-essential cmake ninja-build git libcli11-dev nlohmann-json3-dev nettle-dev libstb-dev libarchive-dev pkg-config python3 help2man)
everything=("${native[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev libsquish-dev clang-14 libclang-rt-14-dev time
  mingw-w64 wine wine64 wine32:i386 xvfb xdotool imagemagick fonts-wine binutils-mingw-w64-i686
  man-db zip unzip libarchive-tools)
if [ "${1:-}" = "--native" ]; then
  packages=("${native[@]}")
else
  packages=("${everything[@]}")
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
   ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
