#!/usr/bin/env bash
# Prints the folder that the builds go to: $BUILD_ROOT when set, else build/ in the checkout.
# The Windows tests run as an ordinary user, who must reach that folder: when root runs them
# from a checkout below a folder that others cannot enter (such as /root), the builds go to
# /var/tmp instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${BUILD_ROOT:-}" ]; then
  echo "$BUILD_ROOT"
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  folder=$top
  while [ "$folder" != / ]; do
    mode=$(stat -c %A "$folder")
    case ${mode:9:1} in
      x | t) ;;
      *) echo "/var/tmp/tarvex-car-setup-build-$(echo "$top" | cksum | cut -d" " -f1)"; exit 0 ;;
    esac
    folder=$(dirname "$folder")
  done
fi
echo "$top/build"
