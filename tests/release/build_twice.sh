#!/usr/bin/env bash
# Builds the release of the checkout's commit twice, one build after the other, from two
# clones in folders of different names and depths, and compares the two zips byte for byte.
# The first build's zip and SHA256SUMS are left in WORK for the tests after this one.
#   build_twice.sh CHECKOUT WORK ZIP_NAME
# Only what is committed is built: the clones are of the checkout's HEAD.
set -euo pipefail
checkout=$1 work=$2 zip=$3
rm -rf "$work"
mkdir -p "$work"
clones=("$work/first/carsetup" "$work/second-build/elsewhere/src")
# The checkout may belong to another user than the one who runs the tests, and a local clone
# passes no -c option on to the side that reads the checkout.
printf '[safe]\n\tdirectory = *\n' >"$work/gitconfig"
for clone in "${clones[@]}"; do
  GIT_CONFIG_GLOBAL=$work/gitconfig git clone -q "$checkout" "$clone"
  if ! BUILD_ROOT=$clone/build "$clone/tools/release.sh" "$clone/out" >"$clone.log" 2>&1; then
    cat "$clone.log"
    echo "the release build in $clone failed (its output above)" >&2
    exit 1
  fi
  # A build folder named in a program would make the two zips differ; name it plainly.
  for program in setup.exe carsetup-tool.exe; do
    if strings -a "$clone/build/release/zip/${zip%.zip}/$program" | grep -F "$work"; then
      echo "$program of the build in $clone names a folder of the build (above)" >&2
      exit 1
    fi
  done
done

first=${clones[0]}/out second=${clones[1]}/out
if ! cmp "$first/$zip" "$second/$zip"; then
  echo "the two builds' zips differ; their entries:" >&2
  for out in "$first" "$second"; do
    unzip -Zv "$out/$zip" | grep -E '^Central directory entry|file last modified|32-bit CRC|Unix file attributes' >&2
  done
  exit 1
fi
cmp "$first/SHA256SUMS" "$second/SHA256SUMS"
cp "$first/$zip" "$first/SHA256SUMS" "$work/"
cat "$work/SHA256SUMS"
