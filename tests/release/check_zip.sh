#!/usr/bin/env bash
# Unpacks the release's zip into UNPACKED and checks what a mod author finds in it: exactly
# the programs, the texts and the example package; programs without symbols or debug
# sections, setup.exe of the zip's version; texts with Windows' line ends.
#   check_zip.sh ZIP UNPACKED VERSION OBJDUMP CHECK_EXECUTABLE_SCRIPT
set -euo pipefail
zip=$1 unpacked=$2 version=$3 objdump=$4 check_executable=$5
top=carsetup-$version-win32
failures=0
fail() { echo "$*" >&2; failures=$((failures + 1)); }

expected="$top/CHANGELOG.txt
$top/GUIDE.txt
$top/LICENSE.txt
$top/carsetup-tool.exe
$top/example/MOD/GEOMETRY.BIN
$top/example/MOD/MOD.INI
$top/example/MOD/README.TXT
$top/example/MOD/TEXTURES.BIN
$top/example/MOD/VIEW.BMP
$top/example/MOD/shadow.drovan
$top/example/setup.exe
$top/setup.exe"
entries=$(unzip -Z1 "$zip")
if [ "$entries" != "$expected" ]; then
  fail "the zip's entries differ from the list:"
  diff <(echo "$expected") <(echo "$entries") >&2 || true
fi

rm -rf "$unpacked"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
files=$unpacked/$top

cmp -s "$files/setup.exe" "$files/example/setup.exe" ||
  fail "the example's setup.exe is not the release's"
cmake -DOBJDUMP="$objdump" -DEXE="$files/setup.exe" -P "$check_executable" >/dev/null ||
  fail "setup.exe is not a 32-bit GUI program of system DLLs only"
for program in setup.exe carsetup-tool.exe; do
  debug=$("$objdump" -h "$files/$program" | awk '$2 ~ /^\.debug/ { printf " %s", $2 }')
  [ -z "$debug" ] || fail "$program has debug sections:$debug"
  symbols=$("$objdump" -t "$files/$program" | grep -c '^\[' || true)
  [ "$symbols" -eq 0 ] || fail "$program keeps $symbols symbols"
done
# The version resource's strings are UTF-16.
strings -a -el "$files/setup.exe" | grep -qx "$version.0" ||
  fail "setup.exe's version resource does not say $version.0"

for text in LICENSE.txt CHANGELOG.txt GUIDE.txt; do
  if grep -qv $'\r$' "$files/$text"; then fail "$text has a line without CR LF"; fi
done
grep -q "^MIT License" "$files/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
grep -q "Tarvex:Drovan Car Setup" "$files/LICENSE.txt" || fail "LICENSE.txt does not name the project"
[ "$(grep -m1 '^## ' "$files/CHANGELOG.txt")" = $'## '"$version"$'\r' ] ||
  fail "CHANGELOG.txt's top entry is not $version"

[ "$failures" -eq 0 ] || exit 1
echo "$zip: $(echo "$entries" | wc -l) entries as listed"
