#!/usr/bin/env bash
# Lays out the sample mod "Shadow GT" for MURCIELAGO in MOD_FOLDER: MOD.INI, README.TXT, a
# 514 x 285 preview picture, the two asset files and the configuration file shadow.drovan,
# packed by the given carsetup-tool. The demo runs it, and the release ships it as its example.
#   tools/sample-mod.sh MOD_FOLDER CARSETUP_TOOL
# The same tool makes the same bytes, so that the release's example is reproducible.
set -euo pipefail
mod=$1 tool=$2
car=MURCIELAGO
mkdir -p "$mod"

printf '[info]\r\ncar_folder=%s\r\ntarget_car_name=Shadow GT\r\nauthor=Jo Demo\r\nsettings=shadow\r\n' \
  "$car" >"$mod/MOD.INI"
printf 'Shadow GT\r\n\r\nA sample mod for the car setup.\r\nInstall: choose the game'"'"'s main folder, the one that holds GLOBAL and CARS.\r\n' \
  >"$mod/README.TXT"
# The preview: an evening sky over a road, with a red car on it; 24-bit, bottom-up,
# uncompressed, the form that every Windows loads.
convert -size 514x285 gradient:'#0d1b3d-#e8875a' \
  -fill '#2b2b2b' -draw 'rectangle 0,190 514,285' \
  -fill '#d8d8d8' -draw 'rectangle 0,216 514,220' \
  -fill '#c81e1e' -draw 'roundrectangle 170,150 350,190 12,12' \
  -fill '#c81e1e' -draw 'polygon 205,150 235,122 300,122 325,150' \
  -fill '#9fc6e8' -draw 'polygon 215,148 239,127 296,127 315,148' \
  -fill '#111111' -draw 'circle 210,190 210,172' -draw 'circle 312,190 312,172' \
  -fill '#888888' -draw 'circle 210,190 210,182' -draw 'circle 312,190 312,182' \
  -type TrueColor BMP3:"$mod/VIEW.BMP"
printf 'Shadow GT geometry\n' >"$mod/GEOMETRY.BIN"
printf 'Shadow GT textures\n' >"$mod/TEXTURES.BIN"

# The car's configuration record: 76 bytes of settings, extra switch 0, four zero bytes.
record=$(mktemp)
trap 'rm -f "$record"' EXIT
for i in $(seq 0 75); do printf "\\x$(printf %02x $(((i * 7 + 3) % 256)))" >>"$record"; done
head -c 8 /dev/zero >>"$record"
"$tool" pack "$record" "$mod/shadow.drovan" >/dev/null
