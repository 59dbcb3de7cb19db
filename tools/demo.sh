#!/usr/bin/env bash
# Builds setup.exe, lays out a sample mod package beside a copy of it and a sample game
# folder on the C: drive of a Wine prefix, and starts it under Wine.
#   tools/demo.sh
# On the user's display the window stays until it is closed. Without a display (or with CI or
# SETUP_XVFB set) it runs on a private Xvfb screen: a screenshot is saved to
# build/demo/screenshot.png a few seconds after start, and the program is then closed.
source "$(dirname "$0")/preamble.sh"
build=$build_root/windows
host_build=$build_root/host
out=$build_root/demo
jobs=$(nproc)

# Only what the demo runs: setup.exe, and the tool that lays out the package and the game.
echo "== building setup.exe ($build) and carsetup-tool ($host_build)"
cmake -S "$top" --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target setup
cmake -S "$top" --preset host -B "$host_build" >/dev/null
cmake --build "$host_build" -j "$jobs" --target carsetup-tool

# The first call creates the prefix; the sample files go onto its C: drive.
"$top/tools/wine-env.sh" "$build" true
demo=$build/wineprefix/drive_c/CarSetupDemo
mod=$demo/MOD
game=$demo/Game
rm -rf "$demo"
mkdir -p "$mod" "$out"
cp "$build/app/setup.exe" "$demo/setup.exe"

echo "== sample mod package in C:\\CarSetupDemo\\MOD"
"$top/tools/sample-mod.sh" "$mod" "$host_build/tools/carsetup-tool"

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
