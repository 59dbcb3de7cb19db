#!/usr/bin/env bash
# In a clone that has built its release, names another version in the top entry of
# CHANGELOG.md and runs the release again: it must refuse, say why, and write no zip.
#   other_version.sh CLONE
set -euo pipefail
clone=$1
out=$clone/out-other-version
trap 'git -C "$clone" checkout -q -- CHANGELOG.md' EXIT
sed -i '0,/^## .*/s//## 9.9.9/' "$clone/CHANGELOG.md"
status=0
BUILD_ROOT=$clone/build "$clone/tools/release.sh" "$out" >"$out.log" 2>&1 || status=$?
if [ "$status" -ne 1 ]; then
  cat "$out.log"
  echo "the release ended with $status, not 1, for a changelog of another version" >&2
  exit 1
fi
grep -F "release: the top entry of $clone/CHANGELOG.md is \"9.9.9\", not the version" "$out.log" ||
  { cat "$out.log"; echo "the release did not say which entry it refused" >&2; exit 1; }
if [ -n "$(ls -A "$out")" ]; then
  echo "the refused release wrote $(ls "$out")" >&2
  exit 1
fi
