#!/usr/bin/env python3
"""A disk whose power can be cut, for the real-kernel power-cut tests; run as root by
tools/wine-env.sh for the length of its command.

  power_cut_disk.py BUILD_DIR OWNER DRIVE_C

Makes an ext4 image on a loop device and mounts it at BUILD_DIR/power-cut-disk with
noauto_da_alloc (ext4 otherwise flushes a file renamed over another, which hides a missing
flush that other file systems would show), owned by OWNER and reached through the link
DRIVE_C/setup-power-cut (C:\\setup-power-cut). Then, until it is ended with SIGTERM, it answers
requests that the tests, running as OWNER, put in DRIVE_C/setup-power-cut-requests/request:
  sync     everything on the disk so far made durable (syncfs)
  cut      the power cut: EXT4_IOC_SHUTDOWN without flushing the journal, so that what the
           last commit did not hold is lost as in a power cut
  remount  unmount and mount again, which replays the journal
Each request is answered in .../reply: "ok", or what failed. The first line of
BUILD_DIR/power-cut-state is "ready" or what made the disk unavailable."""

import fcntl
import os
import signal
import struct
import subprocess
import sys
import time

EXT4_IOC_SHUTDOWN = 0x8004587D
EXT4_GOING_FLAGS_NOLOGFLUSH = 2
MOUNT_OPTIONS = "noauto_da_alloc"


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   timeout=60)


def failure_text(error):
    if isinstance(error, subprocess.CalledProcessError):
        return f"{' '.join(error.cmd)}: {error.stderr.decode(errors='replace').strip()}"
    return str(error)


def cut(mount_point):
    folder = os.open(mount_point, os.O_RDONLY)
    try:
        fcntl.ioctl(folder, EXT4_IOC_SHUTDOWN, struct.pack("I", EXT4_GOING_FLAGS_NOLOGFLUSH))
    finally:
        os.close(folder)


def remount(device, mount_point):
    # The programs that held files there have ended, but the kernel may take a moment to
    # let go of them.
    deadline = time.monotonic() + 30
    while True:
        try:
            run("umount", mount_point)
            break
        except subprocess.CalledProcessError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)
    run("mount", "-t", "ext4", "-o", MOUNT_OPTIONS, device, mount_point)


def serve(device, mount_point, requests):
    request, reply = os.path.join(requests, "request"), os.path.join(requests, "reply")
    parent = os.getppid()
    # Ends with wine-env.sh also when that was killed before it could end this.
    while os.getppid() == parent:
        if not os.path.exists(request):
            time.sleep(0.02)
            continue
        with open(request) as f:
            what = f.read().strip()
        os.unlink(request)
        try:
            if what == "sync":
                run("sync", "-f", mount_point)
            elif what == "cut":
                cut(mount_point)
            elif what == "remount":
                remount(device, mount_point)
            else:
                raise ValueError(f"unknown request {what!r}")
            answer = "ok"
        except (OSError, ValueError, subprocess.SubprocessError) as error:
            answer = f"{what} failed: {failure_text(error)}"
        with open(reply + ".tmp", "w") as f:
            f.write(answer + "\n")
        os.rename(reply + ".tmp", reply)


def write_state(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text + "\n")
    os.rename(path + ".tmp", path)


def main():
    build, owner, drive = sys.argv[1:4]
    image = os.path.join(build, "power-cut.img")
    mount_point = os.path.join(build, "power-cut-disk")
    link = os.path.join(drive, "setup-power-cut")
    requests = os.path.join(drive, "setup-power-cut-requests")
    state = os.path.join(build, "power-cut-state")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    device = None
    mounted = False
    try:
        try:
            if os.path.ismount(mount_point):
                raise OSError(f"{mount_point} is in use by another command of this build folder")
            os.makedirs(mount_point, exist_ok=True)
            os.makedirs(requests, exist_ok=True)
            for name in ("request", "reply"):
                if os.path.exists(os.path.join(requests, name)):
                    os.unlink(os.path.join(requests, name))
            with open(image, "wb") as f:
                f.truncate(64 << 20)
            device = subprocess.run(["losetup", "-f", "--show", image], check=True,
                                    capture_output=True, text=True, timeout=60).stdout.strip()
            run("mkfs.ext4", "-q", "-F", device)
            run("mount", "-t", "ext4", "-o", MOUNT_OPTIONS, device, mount_point)
            mounted = True
            run("chown", f"{owner}:", mount_point, requests)
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(mount_point, link)
        except (OSError, subprocess.SubprocessError) as error:
            write_state(state, f"{failure_text(error)} (a loop device with ext4 needs root)")
            return
        write_state(state, "ready")
        serve(device, mount_point, requests)
    finally:
        # A cut disk may refuse a plain unmount for a moment.
        if mounted and subprocess.run(["umount", mount_point], stderr=subprocess.DEVNULL).returncode:
            subprocess.run(["umount", "-l", mount_point], stderr=subprocess.DEVNULL)
        if device:
            subprocess.run(["losetup", "-d", device], stderr=subprocess.DEVNULL)
        if os.path.exists(image):
            os.unlink(image)


if __name__ == "__main__":
    main()
