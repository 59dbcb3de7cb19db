#!/usr/bin/env python3
"""Zips a folder so that the same files give the same bytes: entries in the order of their
names, each with the time of SOURCE_DATE_EPOCH and the mode 0644, and nothing of the build
machine (no owner, no extra fields, no directory entries).

    release_zip.py ZIP FOLDER

The entries are named FOLDER's own name followed by their paths inside it, with "/".
"""
import os
import sys
import time
import zipfile


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: release_zip.py ZIP FOLDER")
    archive, folder = sys.argv[1], sys.argv[2]
    # A zip's times start in 1980.
    stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
    top = os.path.basename(os.path.normpath(folder))
    names = []
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            names.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    with zipfile.ZipFile(archive, "w") as out:
        for name in sorted(names):
            entry = zipfile.ZipInfo(top + "/" + name, date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix, whatever machine makes the release
            entry.external_attr = 0o100644 << 16
            with open(os.path.join(folder, name), "rb") as data:
                out.writestr(entry, data.read(), compresslevel=9)


if __name__ == "__main__":
    main()
