#!/usr/bin/env bash
# Builds the release from the checkout: setup.exe and carsetup-tool.exe with the release's
# flags (the release preset), the licence, the changelog, the guide for mod authors and an
# example mod package, in one zip, with its SHA-256.
#   tools/release.sh OUT_DIR
# writes OUT_DIR/carsetup-VERSION-win32.zip and OUT_DIR/SHA256SUMS. VERSION is project()'s
# in CMakeLists.txt; the top entry of CHANGELOG.md must name it. The same commit gives the
# same zip, whichever folder it is built in and whenever: its times are the commit's
# (SOURCE_DATE_EPOCH, unless set). BUILD_ROOT chooses the build folder, as for the tests.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: tools/release.sh OUT_DIR" >&2
  exit 2
fi
source "$(dirname "$0")/preamble.sh"
mkdir -p "$1"
out=$(cd "$1" && pwd)
build=$build_root/release
tool_build=$build_root/release-tool
jobs=$(nproc)

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct)}
export TZ=UTC LC_ALL=C

echo "== release build ($build)"
cmake -S "$top" --preset release -B "$build" >/dev/null
version=$(cat "$build/version.txt")
entry=$(sed -n 's/^## //p' "$top/CHANGELOG.md" | head -n 1)
if [ "${entry%% *}" != "$version" ]; then
  echo "release: the top entry of $top/CHANGELOG.md is \"$entry\", not the version $version" \
       "of project() in $top/CMakeLists.txt; name the entry after the version or change the version" >&2
  exit 1
fi
cmake --build "$build" -j "$jobs" --target setup carsetup-tool minimal_window

# The example's configuration file is packed on this machine, by the tool built for it.
echo "== carsetup-tool for this machine ($tool_build)"
cmake -S "$top" -B "$tool_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DSETUP_SANITIZE=OFF -DSETUP_FUZZ=OFF \
  >/dev/null
cmake --build "$tool_build" -j "$jobs" --target carsetup-tool

name=carsetup-$version-win32
stage=$build/zip/$name
echo "== $out/$name.zip"
rm -rf "$build/zip"
mkdir -p "$stage/example"
cp "$build/app/setup.exe" "$build/tools/carsetup-tool.exe" "$stage/"
cp "$build/app/setup.exe" "$stage/example/"
"$top/tools/sample-mod.sh" "$stage/example/MOD" "$tool_build/tools/carsetup-tool"
# Plain texts with Windows' line ends, so that Notepad shows their lines.
crlf() { sed 's/$/\r/' "$1" >"$2"; }
crlf "$top/LICENSE" "$stage/LICENSE.txt"
crlf "$top/CHANGELOG.md" "$stage/CHANGELOG.txt"
crlf "$top/docs/mod-guide.txt" "$stage/GUIDE.txt"
rm -f "$out/$name.zip"
python3 "$top/tools/release_zip.py" "$out/$name.zip" "$stage"
(cd "$out" && sha256sum "$name.zip" >SHA256SUMS)

# The size figures of the benchmark table: the release's setup.exe beside the least window
# program built the same way.
printf 'program\tbytes\nsetup.exe\t%s\nminimal_window.exe\t%s\n' \
  "$(stat -c %s "$build/app/setup.exe")" "$(stat -c %s "$build/bench/windows/minimal_window.exe")" \
  >"$build/sizes.tsv"
cat "$out/SHA256SUMS"
