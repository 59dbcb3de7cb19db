#!/usr/bin/env bash
# Builds setup.exe, lays out a sample mod package beside a copy of it and a sample game
# folder on the C: drive of a Wine prefix, and starts it under Wine.
#   tools/demo.sh
# On the user's display the window stays until it is closed. Without a display (or with CI or
# SETUP_XVFB set) it runs on a private Xvfb screen: a screenshot is saved to
# build/demo/screenshot.png a few seconds after start, and the program is then closed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_root=$("$top/tools/build-root.sh")
build=$build_root/windows
host_build=$build_root/host
out=$build_root/demo
jobs=$(nproc)

"$top/tools/setup-machine.sh"

echo "== building setup.exe ($build) and carsetup-tool ($host_build)"
cmake -S "$top" --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$jobs"
cmake -S "$top" --preset host -B "$host_build" >/dev/null
cmake --build "$host_build" -j "$jobs" --target carsetup-tool

# The first call creates the prefix; the sample files go onto its C: drive.
"$top/tools/wine-env.sh" "$build" true
demo=$build/wineprefix/drive_c/CarSetupDemo
mod=$demo/MOD
game=$demo/Game
car=MURCIELAGO
rm -rf "$demo"
mkdir -p "$mod" "$out"
cp "$build/app/setup.exe" "$demo/setup.exe"

echo "== sample mod package in C:\\CarSetupDemo\\MOD"
printf '[info]\r\ncar_folder=%s\r\ntarget_car_name=Shadow GT\r\nauthor=Jo Demo\r\nsettings=shadow\r\n' \
  "$car" >"$mod/MOD.INI"
printf 'Shadow GT\r\n\r\nA sample mod for the demo of the car setup.\r\nInstall: choose the game folder C:\\CarSetupDemo\\Game.\r\n' \
  >"$mod/README.TXT"
# The preview: an evening sky over a road, with a red car on it.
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
record=$out/shadow.record
: >"$record"
for i in $(seq 0 75); do printf "\\x$(printf %02x $(((i * 7 + 3) % 256)))" >>"$record"; done
head -c 8 /dev/zero >>"$record"
"$host_build/tools/carsetup-tool" pack "$record" "$mod/shadow.drovan" >/dev/null

echo "== test game folder in C:\\CarSetupDemo\\Game"
"$host_build/tools/carsetup-tool" make-game "$game"

# Wine's output goes to a file: a pipe would keep the command waiting for the wineserver.
log=$build/demo-wine.log
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && [ -z "${SETUP_XVFB:-}" ]; then
  echo "== starting C:\\CarSetupDemo\\setup.exe on $DISPLAY; close its window to end"
  "$top/tools/wine-env.sh" "$build" wine 'C:\CarSetupDemo\setup.exe' >"$log" 2>&1
  exit 0
fi

echo "== starting C:\\CarSetupDemo\\setup.exe on Xvfb"
shot=$build/demo-screenshot.png # written by the Wine user, who owns the build folder
rm -f "$shot"
"$top/tools/wine-env.sh" "$build" bash -c '
  shot=$1 log=$2
  wine "C:\\CarSetupDemo\\setup.exe" >"$log" 2>&1 &
  setup=$!
  timeout 30 xdotool search --sync --name "Tarvex:Drovan Car Setup" >/dev/null 2>&1 || true
  sleep 3
  import -window root "$shot"
  # Without /F taskkill asks the window to close, as its close box does.
  wine taskkill /IM setup.exe >>"$log" 2>&1 || true
  for _ in $(seq 50); do kill -0 "$setup" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$setup" 2>/dev/null; then
    wine taskkill /F /IM setup.exe >>"$log" 2>&1 || true
  fi
  wait "$setup" || echo "demo: setup.exe ended with code $?" >&2
' demo "$shot" "$log"
cp "$shot" "$out/screenshot.png"
echo "== screenshot: $out/screenshot.png"
