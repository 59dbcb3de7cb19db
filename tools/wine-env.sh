#!/usr/bin/env bash
# Runs a command in the Windows test environment: as an ordinary user (so that a read-only
# file really refuses writing, as on Windows), with a Wine prefix of the build's own and,
# when no display is given, a private Xvfb screen of 1366 x 768.
#   tools/wine-env.sh BUILD_DIR COMMAND [ARGS...]
set -euo pipefail
build_dir=$(cd "$1" && pwd); shift
tester=setup-tester

if [ "$(id -u)" -eq 0 ]; then
  id "$tester" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$tester"
  chown -R "$tester:" "$build_dir"
  as_tester=(runuser -u "$tester" -- env HOME="$(getent passwd "$tester" | cut -d: -f6)")
else
  as_tester=(env)
fi

export WINEPREFIX="$build_dir/wineprefix" WINEDEBUG=-all WINEARCH=win32
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine-env: creating the Wine prefix $WINEPREFIX (about a minute)"
  "${as_tester[@]}" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all WINEARCH=win32 \
    sh -c 'wineboot -i >/dev/null 2>&1; wineserver -w
           wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
           wine reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
           wineserver -w'
fi

# The disks below are there for the length of the command, so that the build folder can be
# removed after.
small_disk_mounted=
power_cut_pid=
finish() {
  if [ -n "$power_cut_pid" ]; then kill "$power_cut_pid" 2>/dev/null || true; wait "$power_cut_pid" || true; fi
  if [ -n "$small_disk_mounted" ]; then umount "$small_disk" 2>/dev/null || umount -l "$small_disk" || true; fi
}
trap finish EXIT

# A small file system for the full-disk tests, reached from the prefix's C: drive as
# C:\setup-small-disk. Mounting it needs root; without it those tests fail and say why.
small_disk=$build_dir/small-disk
if [ "$(id -u)" -eq 0 ] && ! mountpoint -q "$small_disk"; then
  mkdir -p "$small_disk"
  if mount -t tmpfs -o size=4m,mode=0755 tmpfs "$small_disk" 2>"$build_dir/small-disk.log"; then
    small_disk_mounted=1
  fi
fi
if mountpoint -q "$small_disk"; then
  if [ "$(id -u)" -eq 0 ]; then chown "$tester:" "$small_disk"; fi
  ln -sfn "$small_disk" "$WINEPREFIX/drive_c/setup-small-disk"
  small_disk_state='C:\setup-small-disk'
else
  small_disk_state="unavailable: $(cat "$build_dir/small-disk.log" 2>/dev/null || true) (mounting a tmpfs at $small_disk needs root)"
fi

# An ext4 disk whose power the power-cut tests cut, reached as C:\setup-power-cut, and a
# root-side helper that cuts, remounts and syncs it when they ask (tools/power_cut_disk.py).
# Without root, a loop device or the cut, those tests fail and say why.
power_cut_state="unavailable: the power-cut disk needs root (a loop device and ext4)"
# wait_for FILE PID: until FILE is there or the process PID has ended, for 30 s at the most.
# Defined as text, so that the Wine session's script (below) runs the same lines.
wait_for_text='wait_for() {
  for _ in $(seq 300); do
    [ -f "$1" ] && return
    kill -0 "$2" 2>/dev/null || return
    sleep 0.1
  done
}'
eval "$wait_for_text"
if [ "$(id -u)" -eq 0 ]; then
  rm -f "$build_dir/power-cut-state"
  python3 "$(dirname "$0")/power_cut_disk.py" "$build_dir" "$tester" "$WINEPREFIX/drive_c" \
    >"$build_dir/power-cut.log" 2>&1 &
  power_cut_pid=$!
  wait_for "$build_dir/power-cut-state" "$power_cut_pid"
  state=$(head -n 1 "$build_dir/power-cut-state" 2>/dev/null || echo "not made within 30 s")
  if [ "$state" = ready ]; then power_cut_state='C:\setup-power-cut'
  else power_cut_state="unavailable: $state"; fi
fi

# The command runs in a Wine session whose own processes (the desktop, the services) a keeper
# program started first, once the build has made it: Wine starts them for the first program
# that needs them, and they keep that program's output handles, so a test that started them
# would keep CTest waiting for its output until its timeout. The keeper's hold nothing. The
# session lasts as long as the keeper, so a command must not wait for the wineserver to end
# (wineserver -w) itself: the script does so once the command is done. It is passed as text:
# the test user may not be able to read the checkout.
session_script=$wait_for_text'
keeper=$1; shift
keeper_pid=
ready=$WINEPREFIX/drive_c/setup-session-ready
if [ -f "$keeper" ]; then
  rm -f "$ready"
  wine "$keeper" "C:\\setup-session-ready" </dev/null >/dev/null 2>&1 &
  keeper_pid=$!
  wait_for "$ready" "$keeper_pid"
fi
"$@"
status=$?
if [ -n "$keeper_pid" ]; then kill "$keeper_pid" 2>/dev/null; wait "$keeper_pid" 2>/dev/null; fi
# Then the session ends, before its screen does; a program that outstays it is ended.
timeout 30 wineserver -w || wineserver -k
exit $status'
session=(bash -c "$session_script" wine-session "$build_dir/tests/support/session_keeper.exe")
run=("${as_tester[@]}" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all WINEARCH=win32
     SETUP_SMALL_DISK="$small_disk_state" SETUP_POWER_CUT="$power_cut_state")
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && [ -z "${SETUP_XVFB:-}" ]; then
  "${run[@]}" DISPLAY="$DISPLAY" "${session[@]}" "$@"
else
  "${run[@]}" xvfb-run -a -s "-screen 0 1366x768x24" "${session[@]}" "$@"
fi
