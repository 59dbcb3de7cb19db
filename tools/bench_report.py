#!/usr/bin/env python3
"""Writes the benchmark report: Markdown tables in which every figure stands beside its lower
bound, each as median (min-max) of the runs, with the median (min-max) of the per-run ratios
product/bound, and the files opened and bytes read per command from Wine's file trace.

Samples (of setup_bench.exe, cpu_bench.exe and bench_tool.py): figure, side, what ran,
seconds, peak KiB (-1: not measured); one line a side and run, the sides of a run in turn. A
side is the product, its bound, or the two parts of a bound taken in the same run: the floor
(setup.exe's own click, dialog and box with no work) and the work (the bare program's, timed by
itself); such a bound is the floor plus the work of that run. Every run counts, whatever its
ratio. In the decoder's and the scan's JSON (Google Benchmark, native), each benchmark whose
name (before the first "/") holds "jdlz" (or "scan") is the product; every other benchmark of
the same input (the rest of the name) is one of its bounds, and one without an input is a
bound of every input; the n-th repetitions of the two make a pair.
  bench_report.py --samples F [--samples F ...] --decoder JSON --scan JSON
                  --trace-index F --trace-log F
                  --sizes F --load-before L --load-after L
"""
import argparse
import json
import re
import statistics
import sys

# Ratios below this want a reason in the row.
LOW_RATIO = 0.9


def spread(values, unit, scale, digits):
    median = statistics.median(values) * scale
    text = f"{median:.{digits}f} {unit}"
    if len(values) > 1:
        text += f" ({min(values) * scale:.{digits}f}–{max(values) * scale:.{digits}f})"
    return text


def ratio_cell(ratios):
    if not ratios:
        return "—"
    text = f"{statistics.median(ratios):.2f}"
    if len(ratios) > 1:
        text += f" ({min(ratios):.2f}–{max(ratios):.2f})"
    return text


def read_samples(paths):
    figures = {}
    for path in paths:
        with open(path, encoding="latin-1") as lines:
            for line in lines:
                figure, side, program, seconds, peak_kib = line.rstrip("\n").split("\t")
                entry = figures.setdefault(figure, {"product": [], "bound": [], "floor": [],
                                                    "work": [], "program": {},
                                                    "peak": {"product": [], "bound": [],
                                                             "floor": []}})
                entry[side].append(float(seconds))
                entry["program"][side] = program
                if side in entry["peak"] and int(peak_kib) >= 0:
                    entry["peak"][side].append(int(peak_kib))
    return figures


def bound_runs(entry):
    """Each run's bound: given whole, or the run's floor and work together."""
    if entry["work"]:
        return [floor + work for floor, work in zip(entry["floor"], entry["work"])]
    return entry["bound"]


def bound_name(entry):
    if entry["work"]:
        return entry["program"]["floor"] + ", plus " + entry["program"]["work"]
    return entry["program"]["bound"]


def low_ratio_reason(entry, product, bound, median_ratio):
    if "(not a bound)" in bound_name(entry):
        return ("a baseline, not a lower bound: setup.exe reads a file of 64 MiB or more in two "
                "halves at once, this one in one pass")
    if len(product) < 2:
        return "one run: no spread to tell noise by"
    gap = statistics.median([b - p for p, b in zip(product, bound)])
    floor = entry["floor"]
    noise = max(max(bound) - min(bound), max(floor) - min(floor) if floor else 0)
    if gap < noise:
        return (f"the product is {gap * 1000:.1f} ms under the bound, within the spread of the "
                f"bound's runs or of the floor ({noise * 1000:.1f} ms): noise")
    if median_ratio < LOW_RATIO:
        return "UNEXPLAINED: below its bound"
    return ""


def peak_cell(peak):
    other = peak["bound"] or peak["floor"]
    if not peak["product"] or not other:
        return "—"
    return f"{max(peak['product']) / 1024:.1f} / {max(other) / 1024:.1f} MiB"


def program_rows(figures):
    rows = []
    for figure, entry in figures.items():
        product, bound = entry["product"], bound_runs(entry)
        if not product or len(bound) != len(product):
            sys.exit(f"bench_report: {figure} has not as many runs of its bound as of the "
                     "product")
        ratios = [p / b for p, b in zip(product, bound)]
        excess = [p - b for p, b in zip(product, bound)]
        notes = []
        if entry["floor"]:
            notes.append("floor " + spread(entry["floor"], "ms", 1000, 1) + ", work " +
                         spread(entry["work"], "ms", 1000, 1))
        median_ratio = statistics.median(ratios)
        if median_ratio < LOW_RATIO:
            reason = low_ratio_reason(entry, product, bound, median_ratio)
            if reason:
                notes.append(reason)
        rows.append([figure, spread(product, "ms", 1000, 1), spread(bound, "ms", 1000, 1),
                     bound_name(entry), ratio_cell(ratios), spread(excess, "ms", 1000, 1),
                     peak_cell(entry["peak"]), "; ".join(notes)])
    return rows


UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def read_benchmarks(path):
    """Seconds per iteration of each repetition of each benchmark, in the program's order."""
    with open(path, encoding="utf-8") as text:
        benchmarks = json.load(text)["benchmarks"]
    runs, order = {}, {}
    for benchmark in benchmarks:
        if benchmark.get("run_type") == "aggregate":
            continue  # the medians are taken here, from the repetitions themselves
        name = benchmark.get("run_name", benchmark["name"])
        if benchmark.get("error_occurred"):
            sys.exit(f"bench_report: {name}: {benchmark.get('error_message', 'failed')}")
        runs.setdefault(name, []).append(
            benchmark["real_time"] * UNIT_SECONDS[benchmark.get("time_unit", "ns")])
        # Repetitions interleaved at random come in any order; the table keeps the
        # benchmark's own.
        order.setdefault(name, (benchmark.get("family_index", 0),
                                benchmark.get("per_family_instance_index", 0)))
    return {name: runs[name] for name in sorted(runs, key=lambda name: order[name])}


def split_name(name):
    function, _, input_name = name.partition("/")
    return function, input_name


def benchmark_rows(runs, product_word, label, note_for):
    """Rows of a Google Benchmark program: each benchmark whose function name holds
    `product_word` beside every other benchmark of its input or of none."""
    products = [name for name in runs if product_word in split_name(name)[0].lower()]
    if not products:
        sys.exit(f"bench_report: no {product_word} figure in the {label} benchmark")
    baselines = [name for name in runs if name not in products]
    rows, paired = [], set()
    for product in products:
        input_name = split_name(product)[1]
        bounds = [b for b in baselines if split_name(b)[1] in (input_name, "")]
        times = runs[product]
        product_cell = spread(times, "ms", 1000, 2)
        if not bounds:
            rows.append([f"{label}, {product}", product_cell, "—", "none of the same input",
                         "—", "—", "—", ""])
        for bound in bounds:
            paired.add(bound)
            ratios = [p / b for p, b in zip(times, runs[bound])]
            excess = [p - b for p, b in zip(times, runs[bound])]
            rows.append([f"{label}, {product}", product_cell, spread(runs[bound], "ms", 1000, 2),
                         bound, ratio_cell(ratios), spread(excess, "ms", 1000, 2), "—",
                         note_for(bound, statistics.median(ratios))])
    for bound in baselines:
        if bound not in paired:
            rows.append([f"{label}, {bound}", "—", spread(runs[bound], "ms", 1000, 2),
                         "no figure of its input", "—", "—", "—", ""])
    return rows


def decoder_note(bound, median_ratio):
    if "lz4" not in bound.lower():
        return ""
    if median_ratio < LOW_RATIO:
        return ("lz4 decodes its own compression of the input: a baseline, not a lower bound; "
                "this input's bound is memcpy")
    return "the format's gap: one flag bit a token, far matches of 34 bytes at most"


# Wine's file trace, "+pid,trace+file": each line starts with the Windows process and thread.
TRACE_LINE = re.compile(r"^([0-9a-f]{4,8}):[0-9a-f]{4,8}:trace:file:(\w+) (.*)$")
OPEN_NAME = re.compile(r'access=([0-9a-f]+) name=L"([^"]*)".* options=([0-9a-f]+)')
READ_DONE = re.compile(r"^= SUCCESS \((\d+)\)")
MARK = re.compile(r"mark-(\d+)-([\w-]+)-(begin|end)$")
# Access to a file's data: read or write data, append, execute or the generic rights.
DATA_ACCESS = 0x1 | 0x2 | 0x4 | 0x20 | 0x80000000 | 0x40000000 | 0x20000000 | 0x10000000


def short_name(path):
    """The path inside its fixture: what follows "setup_bench\\<fixture>\\"."""
    parts = path.replace("\\\\", "\\").split("\\")
    if "setup_bench" in parts:
        parts = parts[parts.index("setup_bench") + 2:]
    return "\\".join(parts)


def read_trace(log_path):
    """Per mark label: data opens by file, other handles (rename, delete, attributes) and bytes
    read of the marked process between its two marks. The shell's look at desktop.ini after
    the folder dialog's OK is the same on both sides and left out."""
    commands, open_marks = {}, {}
    with open(log_path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = TRACE_LINE.match(line.rstrip("\n"))
            if not match:
                continue
            pid, function, rest = match.groups()
            if function == "NtCreateFile":
                opened = OPEN_NAME.search(rest)
                if not opened:
                    continue
                name = opened.group(2)
                mark = MARK.search(name)
                if mark:
                    process, label, edge = mark.groups()
                    key = f"{int(process):04x}"
                    if edge == "begin":
                        open_marks[key] = label
                        commands[label] = {"opens": {}, "other": 0, "read": 0}
                    else:
                        open_marks.pop(key, None)
                    continue
            label = open_marks.get(pid)
            if label is None:
                continue
            command = commands[label]
            if function == "NtCreateFile" and opened:
                access, name, options = opened.groups()
                if int(options, 16) & 1 or name.lower().endswith("desktop.ini"):
                    continue  # a folder, or the shell's
                if int(access, 16) & DATA_ACCESS:
                    path = short_name(name)
                    command["opens"][path] = command["opens"].get(path, 0) + 1
                else:
                    command["other"] += 1
            elif function == "NtReadFile":
                done = READ_DONE.match(rest)
                if done:
                    command["read"] += int(done.group(1))
    return commands


def io_cell(command):
    opens = sum(command["opens"].values())
    return (f"{opens} opens of {len(command['opens'])} files, {command['other']} other, "
            f"{command['read']:,} bytes read")


def trace_rows(index_path, log_path):
    commands = read_trace(log_path)
    rows = []
    with open(index_path, encoding="latin-1") as lines:
        for line in lines:
            figure, product_label, bound_label = line.rstrip("\n").split("\t")
            product, bound = commands.get(product_label), commands.get(bound_label)
            if product is None or bound is None:
                sys.exit(f"bench_report: the file trace has no marks for {figure}")
            listing = ", ".join(f"{name} ×{count}" for name, count in product["opens"].items())
            rows.append([figure, io_cell(product), io_cell(bound), listing])
    return rows


def size_rows(path):
    rows = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            figure, product_name, product_bytes, bound_name, bound_bytes = \
                line.rstrip("\n").split("\t")
            rows.append([figure, f"{int(product_bytes):,} bytes", f"{int(bound_bytes):,} bytes",
                         f"{bound_name}, against {product_name}",
                         f"{int(product_bytes) / int(bound_bytes):.2f}",
                         f"{int(product_bytes) - int(bound_bytes):,} bytes", "—", ""])
    return rows


def main():
    arguments = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    arguments.add_argument("--samples", action="append", required=True)
    arguments.add_argument("--decoder", required=True)
    arguments.add_argument("--scan", required=True)
    arguments.add_argument("--trace-index", required=True)
    arguments.add_argument("--trace-log", required=True)
    arguments.add_argument("--sizes", required=True)
    arguments.add_argument("--load-before", required=True)
    arguments.add_argument("--load-after", required=True)
    given = arguments.parse_args()

    figures = read_samples(given.samples)
    def most_runs(of_setup):
        counts = [len(entry["product"]) for entry in figures.values()
                  if (entry["program"].get("product") == "setup.exe") == of_setup]
        return max(counts) if counts else 0
    setup_runs, other_runs = most_runs(True), most_runs(False)
    io_rows = trace_rows(given.trace_index, given.trace_log)
    header = ["Figure", "Product: median (min–max)", "Bound: median (min–max)", "Bound",
              "Ratio product/bound: median (min–max) of the runs",
              "Product − bound: median (min–max) of the runs", "Peak memory product / bound",
              "Note"]
    rows = (program_rows(figures) + size_rows(given.sizes) +
            benchmark_rows(read_benchmarks(given.scan), "scan",
                           "Marker scan, 256 MiB cached (native x86-64, clang)",
                           lambda bound, median_ratio: "") +
            benchmark_rows(read_benchmarks(given.decoder), "jdlz",
                           "Decoder (native x86-64, clang)", decoder_note))
    print("# Every figure beside its lower bound")
    print()
    print(f"{setup_runs} run(s) of each figure of setup.exe, {other_runs} of the others, "
          "product and bound by turns, each run in a fresh process. "
          "Load average (1, 5, 15 min) before the run: "
          f"{given.load_before}; after: {given.load_after}.")
    print()
    print("| " + " | ".join(header) + " |")
    print("|---|---:|---:|---|---:|---:|---:|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    print("## Files opened and bytes read per command (Wine's file trace, one run)")
    print()
    print("| Command | setup.exe | Bound | setup.exe's opens of data |")
    print("|---|---|---|---|")
    for row in io_rows:
        print("| " + " | ".join(row) + " |")
    print()
    print("- Start-up: from CreateProcess until the summary box answers with the summary text; "
          "the bound, a window program of one edit control, until its edit control does. Cold: "
          "setup.exe and its package's files (the bound: its program file) dropped from the "
          "page cache before each run, those files only.")
    print("- Install and Restore original: from the OK of the folder dialog until the box that "
          "ends the command. The bound is two parts of the same run added up: setup.exe's own "
          "floor (the same click, folder dialog and box, on a folder without a game: refused at "
          "its first check, one open that fails) and the work of bare_setup.exe (plain Win32 "
          "file calls written apart from setup.exe, told where the record lies, timed by "
          "itself). Every run counts. Click to box: from the click that asks for the folder "
          "until the dialog shows, plus its OK to the box (the time the driver takes to choose "
          "the folder left out), on setup.exe and on its floor.")
    print("- Asset sizes are totals: GEOMETRY.BIN and TEXTURES.BIN of half that size each. The "
          "global memory file rows use a mod with a configuration and small asset files, and "
          "the bound does their asset work too. Cold cache: the mod's and the car's asset "
          "files and the global memory file dropped from the page cache before each Install.")
    print("- Peak memory: VmHWM of the program's Wine process when the figure is taken, the "
          "largest of the runs; for Install and Restore, setup.exe's beside its floor's.")
    print("- carsetup-tool: the native tool (bench preset), each command against a plain "
          "command that reads and writes the same bytes; both are mostly process start.")
    print("- Marker scan: the program's scan (FindAnchorEnd) of a 256 MiB file in the page cache "
          "whose only marker is its last word, beside the plainest read of the same file in the "
          "same 256 KiB chunks (pread natively, ReadFile under Wine) into a buffer of whole "
          "pages, the bytes not looked at. Two readers: setup.exe's scan of a file of 64 MiB or "
          "more (FindAnchorEndInHalves), each half on a stream and thread of its own, beside "
          "the same two halves read so. "
          "Native: Google Benchmark, repetitions interleaved at random; i686 under Wine: "
          "cpu_bench.exe, the two by turns.")
    print("- Decoder: milliseconds to decode 4 MiB. Native: each repetition of Google "
          "Benchmark's real time, the n-th repetitions of JDLZ and its bound a pair; i686 build "
          "under Wine (setup.exe's own build): cpu_bench.exe, beside memcpy of the same 4 MiB, "
          "the two by turns.")
    print("- File trace: opens of data (read, write) of regular files between the folder "
          "dialog's OK and the box (the shell's desktop.ini left out, the same on both sides), "
          "other handles (renames, removals, attributes) and the bytes that NtReadFile "
          "returned. Wine traces no flush.")
    print("- Nothing here is asserted: the figures are for reading, on whatever else the "
          "machine was doing.")


if __name__ == "__main__":
    main()
