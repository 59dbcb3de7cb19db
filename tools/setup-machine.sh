#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need, skipping what is
# already there. Run as root on Debian 12.
set -euo pipefail

packages=(cmake make g++ clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev liblz4-dev
          g++-mingw-w64-i686 wine wine32:i386 xvfb xauth xdotool imagemagick x11-apps python3
          git unzip binutils gcc-multilib e2fsprogs)

# The host tier's format check (Format.*) takes clang-format 14.
packages+=(clang-format-14)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup-machine: missing packages: ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi
echo "setup-machine: installing ${missing[*]}"
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
