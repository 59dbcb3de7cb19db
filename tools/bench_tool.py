#!/usr/bin/env python3
"""Measures each carsetup-tool command beside its I/O floor: a plain command that reads the
same input bytes and writes the same output (cat, cp, dd, head). The two take turns, every
run a fresh process; each run prints a line of the samples format of setup_bench.exe
(figure, side, program, seconds, peak KiB) to stdout. The peak is given as -1: a child's
ru_maxrss would count the Python process that it was forked from.
  bench_tool.py TOOL WORK_FOLDER RUNS GLOBAL_MIB
The game folder made in WORK_FOLDER has a global memory file of GLOBAL_MIB MiB whose marker
stands so near the end that the car's record ends 64 bytes before it.
"""
import os
import struct
import subprocess
import sys
import time

CAR = "MURCIELAGO"
RECORD_OFFSET = 6796  # the car's record position past the marker's end, from the catalogue
RECORD_EXTENT = 316
MARKER = struct.pack("<I", 0x44A58000)
CHUNK = 256 * 1024  # the size of the scan's reads
MIB = 1024 * 1024


def write_pattern(path, size):
    # Neighbouring bytes differ by 7, so the pattern never holds the marker.
    block = bytes((i * 7) & 0xFF for i in range(MIB))
    with open(path, "wb") as out:
        for left in range(size, 0, -MIB):
            out.write(block[:min(left, MIB)])


def bitmap(width, height):
    row = (b"\x6e\xbe\x14" * width).ljust((width * 3 + 3) // 4 * 4, b"\0")
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return header + info + pixels


def make_fixture(tool, work, global_mib):
    game = os.path.join(work, "game")
    car = os.path.join(game, "CARS", CAR)
    mod = os.path.join(work, "MOD")
    for folder in (os.path.join(game, "GLOBAL"), car, mod):
        os.makedirs(folder, exist_ok=True)
    size = global_mib * MIB
    global_file = os.path.join(game, "GLOBAL", "GLOBALMEMORYFILE.BIN")
    write_pattern(global_file, size)
    marker = (size - RECORD_EXTENT - RECORD_OFFSET - 4 - 64) // 4 * 4
    with open(global_file, "r+b") as out:
        out.seek(marker)
        out.write(MARKER)
    for name, length in (("GEOMETRY.BIN", 1000), ("TEXTURES.BIN", 2000)):
        for folder in (car, mod):
            write_pattern(os.path.join(folder, name), length)
    with open(os.path.join(mod, "MOD.INI"), "w", encoding="ascii") as ini:
        ini.write(f"[info]\ncar_folder={CAR}\ntarget_car_name=Shadow GT\nauthor=Jo\n"
                  "settings=shadow\n")
    with open(os.path.join(mod, "README.TXT"), "w", encoding="ascii") as readme:
        readme.write("Shadow GT, a car for the bench.\n")
    with open(os.path.join(mod, "VIEW.BMP"), "wb") as view:
        view.write(bitmap(514, 285))
    record = os.path.join(work, "car.record")
    run_checked([tool, "extract", game, CAR, record])
    run_checked([tool, "pack", record, os.path.join(mod, "shadow.drovan")])
    other = os.path.join(work, "other.record")
    with open(record, "rb") as source, open(other, "wb") as out:
        out.write(bytes(b ^ 0x5A for b in source.read()))
    with open(os.path.join(work, "cars.txt"), "wb") as listing:
        listing.write(subprocess.run([tool, "cars"], check=True, stdout=subprocess.PIPE).stdout)
    return game, mod, global_file, marker + 4 + RECORD_OFFSET + RECORD_EXTENT


def run_checked(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def timed(command):
    """Seconds of one fresh process; its output is thrown away."""
    start = time.perf_counter()
    status = subprocess.run(command, stdout=subprocess.DEVNULL, check=False).returncode
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"bench_tool: {' '.join(command)} ended with {status}")
    return seconds


def figures(tool, work, game, mod, global_file, needed):
    record = os.path.join(work, "car.record")
    other = os.path.join(work, "other.record")
    drovan = os.path.join(mod, "shadow.drovan")
    out = os.path.join(work, "out")
    chunks = (needed + CHUNK - 1) // CHUNK
    small = [os.path.join(mod, name) for name in ("MOD.INI", "README.TXT", "VIEW.BMP",
                                                  "shadow.drovan")]
    return [
        ("cars", [tool, "cars"], "cat of its output", ["cat", os.path.join(work, "cars.txt")]),
        (f"extract, global memory file {os.path.getsize(global_file) // MIB} MiB, marker near "
         "the end", [tool, "extract", game, CAR, out + ".record"],
         "dd reading up to the record in the scan's 256 KiB chunks",
         ["dd", f"if={global_file}", "of=/dev/null", f"bs={CHUNK}", f"count={chunks}",
          "status=none"]),
        ("pack", [tool, "pack", record, out + ".drovan"], "cp of the record",
         ["cp", record, out + "-cp.drovan"]),
        ("unpack", [tool, "unpack", drovan, out + "-unpacked.record"],
         "cp of the configuration file", ["cp", drovan, out + "-cp.record"]),
        ("show", [tool, "show", record], "cat of the record", ["cat", record]),
        ("diff", [tool, "diff", record, other], "cat of both records", ["cat", record, other]),
        ("check with the game folder", [tool, "check", mod, game],
         "one cat of the package's files and the global memory file (64 bytes past the record)",
         ["cat"] + small + [global_file]),
    ]


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    tool, work, runs, global_mib = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    game, mod, global_file, needed = make_fixture(tool, work, global_mib)
    for figure, product, floor_name, floor in figures(tool, work, game, mod, global_file, needed):
        figure = "carsetup-tool " + figure
        timed(product)  # the first run of each warms the cache for both
        for _ in range(runs):
            for side, program, command in (("product", "carsetup-tool", product),
                                           ("bound", floor_name, floor)):
                print(f"{figure}\t{side}\t{program}\t{timed(command):.6f}\t-1", flush=True)


if __name__ == "__main__":
    main()
