#!/usr/bin/env bash
# Runs Windows tests under a Wine that refuses what Windows refuses and Wine allows: a rename
# onto a read-only file (strict_rename.c). The wrappers go into a fresh wineserver, which does
# the renames, of a copy of the build's prefix, so that the tests beside it keep theirs.
#   strict_wine.sh BUILD_DIR PROBE_EXE TEST_EXE GTEST_FILTER LIBRARY...
# Runs inside tools/wine-env.sh (WINEPREFIX set, as the test user).
set -euo pipefail
build=$1 probe=$2 tests=$3 filter=$4
shift 4
shared=$WINEPREFIX
prefix=$build/strict-prefix
log=$build/strict-wine.log
rm -rf "$prefix"
mkdir -p "$prefix/drive_c"
for name in "$shared"/*; do
  [ "$(basename "$name")" = drive_c ] || cp -a "$name" "$prefix/"
done
for name in "$shared"/drive_c/*; do
  case $(basename "$name") in setup-*) ;; *) cp -a "$name" "$prefix/drive_c/" ;; esac
done
export WINEPREFIX=$prefix
# The loader skips the library of the other word size, with a warning.
export LD_PRELOAD="$*"
finish() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$prefix" "$log"
}
trap finish EXIT
# Wine's output goes to a file: the wineserver and the programs it starts would hold a pipe
# open.
status=0
wine "$probe" >"$log" 2>&1 && wine "$tests" --gtest_filter="$filter" >>"$log" 2>&1 || status=$?
grep -v 'ERROR: ld.so: object' "$log" || true
exit "$status"
