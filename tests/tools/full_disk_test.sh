#!/usr/bin/env bash
# The tool's outputs on a full disk: pack, unpack, extract and make-game each fail naming the
# file, leave an earlier file under the output's name as it was, and leave nothing beside it.
# It mounts a small tmpfs of its own, which takes root.
#   full_disk_test.sh TOOL WORK_FOLDER
set -euo pipefail
tool=$1 work=$2
disk=$work/disk
fail() { echo "$1" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "the full-disk test mounts a tmpfs, which takes root; run it as root"
mkdir -p "$disk"
if mountpoint -q "$disk"; then umount "$disk"; fi
mount -t tmpfs -o size=256k tmpfs "$disk" || fail "cannot mount a tmpfs at $disk"
trap 'umount "$disk"' EXIT

# The inputs lie off the small disk; the outputs on it, each with an earlier file of that name.
cd "$work"
rm -rf inputs && mkdir inputs
"$tool" make-game inputs/Game >/dev/null
"$tool" extract inputs/Game MURCIELAGO inputs/car.record >/dev/null
"$tool" pack inputs/car.record inputs/car.drovan >/dev/null
for name in record drovan; do printf 'the earlier %s\n' "$name" >"$disk/out.$name"; done
cp "$disk/out.record" earlier.record
cp "$disk/out.drovan" earlier.drovan
# The rest of the disk taken: dd stops when it is full.
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
[ "$(df --output=avail "$disk" | tail -1 | tr -d ' ')" -eq 0 ] || fail "the small disk is not full"

expect_refusal() { # OUTPUT_PATH, then the command's arguments
  local output=$1
  shift
  local status=0
  "$tool" "$@" >out.txt 2>err.txt || status=$?
  [ "$status" -eq 1 ] || fail "$* ended with $status, not 1: $(cat err.txt)"
  grep -qxF "$output: error: cannot write the file" err.txt ||
    fail "$* did not name $output: $(cat err.txt)"
}
expect_refusal "$disk/out.drovan" pack inputs/car.record "$disk/out.drovan"
expect_refusal "$disk/out.record" unpack inputs/car.drovan "$disk/out.record"
expect_refusal "$disk/out.record" extract inputs/Game MURCIELAGO "$disk/out.record"
cmp -s "$disk/out.record" earlier.record || fail "a failed write changed the earlier out.record"
cmp -s "$disk/out.drovan" earlier.drovan || fail "a failed write changed the earlier out.drovan"

status=0
"$tool" make-game "$disk/Game" >out.txt 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "make-game on a full disk ended with $status, not 1"
grep -q ': error: cannot ' err.txt || fail "make-game did not say what failed: $(cat err.txt)"

left=$(cd "$disk" && ls -A | sort | tr '\n' ' ')
[ "$left" = "filler out.drovan out.record " ] || fail "files left on the full disk: $left"
echo "every output refused on the full disk; earlier files kept, nothing left beside them"
