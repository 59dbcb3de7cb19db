#!/usr/bin/env bash
# Runs the walk-through "Make a mod in five steps" of README.md exactly as written: its sh
# blocks, in order, in a folder that holds what the walk-through takes as given (the mod's own
# files in MOD/), with the built carsetup-tool on the PATH.
#   readme_walkthrough.sh README.md TOOL_FOLDER WORK_FOLDER
set -euo pipefail
readme=$1 tools=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# The sh blocks of the section, each without the indentation of its fence.
awk '
  /^### Make a mod in five steps/ { inside = 1; next }
  inside && /^##/ { exit }
  inside && /^ *```sh$/ { block = 1; indent = index($0, "`") - 1; next }
  block && /^ *```$/ { block = 0; next }
  block { print substr($0, indent + 1) }
' "$readme" >walkthrough.sh
if [ ! -s walkthrough.sh ]; then
  echo "no sh block in the section \"Make a mod in five steps\" of $readme" >&2
  exit 1
fi

# Little-endian numbers as bytes.
le32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
le16() { printf "$(printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)))"; }

# The mod's own files, with a 24-bit preview of the window's 514 x 285.
mkdir -p MOD
printf 'Shadow GT\r\n' >MOD/README.TXT
printf 'Shadow GT geometry\n' >MOD/GEOMETRY.BIN
printf 'Shadow GT textures\n' >MOD/TEXTURES.BIN
pixels=$((1544 * 285))
{
  printf 'BM'; le32 $((54 + pixels)); le32 0; le32 54
  le32 40; le32 514; le32 285; le16 1; le16 24; le32 0; le32 $pixels; le32 0; le32 0; le32 0; le32 0
  head -c $pixels /dev/zero
} >MOD/VIEW.BMP

if ! PATH="$tools:$PATH" bash -euo pipefail walkthrough.sh >out.txt 2>err.txt; then
  echo "the walk-through failed:" >&2
  cat walkthrough.sh out.txt err.txt >&2
  exit 1
fi
cat out.txt

# It made a package that setup.exe starts with and that carries the car's record.
fail() { echo "$1" >&2; cat out.txt err.txt >&2; exit 1; }
[ ! -s err.txt ] || fail "the walk-through warned or failed"
grep -qx "0 errors, 0 warnings" out.txt || fail "check found faults"
grep -qx "    Mod: Shadow GT by: Jo Demo" out.txt || fail "no summary"
"$tools/carsetup-tool" unpack MOD/shadow.drovan back.record >/dev/null
cmp -s back.record shadow.record || fail "MOD/shadow.drovan does not hold the extracted record"
