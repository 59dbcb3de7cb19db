#!/usr/bin/env python3
"""Writes the benchmark report: one Markdown table in which every figure stands beside its
lower bound, as median (min-max) of the runs, with the ratio product/bound.

Reads the samples of setup_bench.exe (figure, side, program, seconds, peak KiB; one line a
run) and the JSON of a Google Benchmark program. In the JSON, each benchmark whose name
(before the first "/") holds "jdlz" is the product; every other benchmark of the same input
(the rest of the name) is one of its bounds, and a benchmark without an input is a bound of
every input.
  bench_report.py SAMPLES DECODER_JSON LOAD_BEFORE LOAD_AFTER
"""
import json
import statistics
import sys

MIB = 1024 * 1024


def spread(values, unit, scale, digits):
    median = statistics.median(values) * scale
    text = f"{median:.{digits}f} {unit}"
    if len(values) > 1:
        text += f" ({min(values) * scale:.{digits}f}–{max(values) * scale:.{digits}f})"
    return text


def read_samples(path):
    figures = {}
    with open(path, encoding="latin-1") as lines:
        for line in lines:
            figure, side, program, seconds, peak_kib = line.rstrip("\n").split("\t")
            entry = figures.setdefault(figure, {"product": [], "bound": [], "program": {},
                                                "peak": {"product": [], "bound": []}})
            entry[side].append(float(seconds))
            entry["program"][side] = program
            entry["peak"][side].append(int(peak_kib))
    return figures


def read_decoder(path):
    with open(path, encoding="utf-8") as text:
        benchmarks = json.load(text)["benchmarks"]
    runs, order = {}, {}
    for benchmark in benchmarks:
        if benchmark.get("run_type") == "aggregate":
            continue  # the medians are taken here, from the repetitions themselves
        name = benchmark.get("run_name", benchmark["name"])
        if benchmark.get("error_occurred"):
            sys.exit(f"bench_report: {name}: {benchmark.get('error_message', 'failed')}")
        if "bytes_per_second" in benchmark:
            runs.setdefault(name, []).append(benchmark["bytes_per_second"])
            # Repetitions interleaved at random come in any order; the table keeps the
            # benchmark's own.
            order.setdefault(name, (benchmark.get("family_index", 0),
                                    benchmark.get("per_family_instance_index", 0)))
    return {name: runs[name] for name in sorted(runs, key=lambda name: order[name])}


def split_name(name):
    function, _, input_name = name.partition("/")
    return function, input_name


def program_rows(figures):
    rows = []
    for figure, entry in figures.items():
        product, bound = entry["product"], entry["bound"]
        if not product or not bound:
            sys.exit(f"bench_report: {figure} has no runs of the product or of its bound")
        ratio = statistics.median(product) / statistics.median(bound)
        peak = entry["peak"]
        rows.append([figure, spread(product, "ms", 1000, 1), spread(bound, "ms", 1000, 1),
                     entry["program"]["bound"], f"{ratio:.2f}",
                     f"{max(peak['product']) / 1024:.1f} / {max(peak['bound']) / 1024:.1f} MiB"])
    return rows


def decoder_rows(runs):
    products = [name for name in runs if "jdlz" in split_name(name)[0].lower()]
    if not products:
        sys.exit("bench_report: the decoder's benchmark has no JDLZ figure")
    baselines = [name for name in runs if name not in products]
    rows, paired = [], set()
    for product in products:
        input_name = split_name(product)[1]
        bounds = [b for b in baselines if split_name(b)[1] in (input_name, "")]
        speed = runs[product]
        product_cell = spread(speed, "MiB/s", 1 / MIB, 0)
        if not bounds:
            rows.append([f"Decoder, {product}", product_cell, "—", "none of the same input",
                         "—", "—"])
        for bound in bounds:
            paired.add(bound)
            # Speeds: the ratio of the times is the bound's speed over the product's.
            ratio = statistics.median(runs[bound]) / statistics.median(speed)
            rows.append([f"Decoder, {product}", product_cell, spread(runs[bound], "MiB/s", 1 / MIB, 0),
                         bound, f"{ratio:.2f}", "—"])
    for bound in baselines:
        if bound not in paired:
            rows.append([f"Decoder, {bound}", "—", spread(runs[bound], "MiB/s", 1 / MIB, 0),
                         "no JDLZ figure of its input", "—", "—"])
    return rows


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    samples, decoder, load_before, load_after = sys.argv[1:]
    figures = read_samples(samples)
    runs = max(len(entry["product"]) for entry in figures.values())
    header = ["Figure", "Product: median (min–max)", "Bound: median (min–max)", "Bound",
              "Ratio product/bound", "Peak memory product / bound"]
    rows = program_rows(figures) + decoder_rows(read_decoder(decoder))
    print("# Every figure beside its lower bound")
    print()
    print(f"{runs} run(s) of each figure of the whole program, product and bound by turns, each "
          "run in a fresh process under Wine. Load average (1, 5, 15 min) before the run: "
          f"{load_before}; after: {load_after}.")
    print()
    print("| " + " | ".join(header) + " |")
    print("|---|---:|---:|---|---:|---:|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    print("- Start-up: from CreateProcess until the summary box answers with the summary text; "
          "the bound, a window program of one edit control, until its edit control does.")
    print("- Install and Restore original: from the OK that closes setup.exe's folder dialog "
          "until its success box shows; the bound, a bare program of plain Win32 file calls, "
          "from the OK of its first box until its second. Process start is outside both. "
          "Both sides also close one dialog and show one message box, which is most of what "
          "the smallest jobs measure.")
    print("- Asset sizes are totals: GEOMETRY.BIN and TEXTURES.BIN of half that size each. The "
          "global memory file rows use a mod with a configuration and small asset files, and "
          "the bound does their asset work too.")
    print("- Peak memory: VmHWM of the program's Wine process when the figure is taken, the "
          "largest of the runs.")
    print("- Decoder: Google Benchmark's bytes_per_second of each repetition; the ratio of the "
          "times is the bound's speed over JDLZ's.")
    print("- Nothing here is asserted: the figures are for reading, on whatever else the "
          "machine was doing.")


if __name__ == "__main__":
    main()
