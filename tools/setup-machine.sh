#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need, skipping what is
# already there, and says in one line per check what it found and what it installed. Run as
# root on Debian 12; as another user it installs nothing and fails when something is missing.
set -euo pipefail

packages=(cmake make g++ clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev liblz4-dev
          g++-mingw-w64-i686 wine wine32:i386 xvfb xauth xdotool imagemagick x11-apps python3
          git unzip binutils gcc-multilib e2fsprogs)

# The host tier's format check (Format.*) takes clang-format 14.
packages+=(clang-format-14)

say() { echo "setup-machine: $*"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
version() { dpkg-query -W -f='${Version}' "$1"; }

# wine32 is a package of the i386 architecture.
architecture=found
if dpkg --print-foreign-architectures | grep -qx i386; then
  say "found the i386 architecture"
else
  say "missing the i386 architecture"
  architecture=missing
fi
missing=()
for p in "${packages[@]}"; do
  if installed "$p"; then
    say "found $p $(version "$p")"
  else
    say "missing $p"
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && [ "$architecture" = found ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  say "run this script as root to install what is missing" >&2
  exit 1
fi
if [ "$architecture" = missing ]; then
  dpkg --add-architecture i386
  say "added the i386 architecture"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
for p in "${missing[@]}"; do
  if ! installed "$p"; then
    say "$p is still missing after apt-get install" >&2
    exit 1
  fi
  say "installed $p $(version "$p")"
done
