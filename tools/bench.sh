#!/usr/bin/env bash
# Measures the program's figures, each beside its lower bound measured in the same run, and
# writes one Markdown table to stdout and to a file: start-up, and Install and Restore
# original with large asset files and large global memory files (the real setup.exe under
# Wine, driven through its windows, against programs that do the least work of the same job),
# and the JDLZ decoder against the baselines of its benchmark. Nothing about time is asserted.
#   tools/bench.sh [--quick] [--out FILE] [--no-build]
# --quick: the smallest sizes, one run each (the Windows tier's bench-smoke test runs this).
# --no-build: use the builds in $BUILD_ROOT/windows and $BUILD_ROOT/bench as they are.
# The default FILE is build/bench/report.md (BUILD_ROOT chooses build/; see build-root.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_root=$("$top/tools/build-root.sh")
windows=$build_root/windows
bench=$build_root/bench
out=$bench/report.md
quick=()
build=yes
decoder_runs=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true)
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=(--quick); decoder_runs=(--benchmark_repetitions=1 --benchmark_min_time=0.01) ;;
    --out) out=$2; shift ;;
    --no-build) build= ;;
    *) echo "usage: tools/bench.sh [--quick] [--out FILE] [--no-build]" >&2; exit 2 ;;
  esac
  shift
done
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

if [ -n "$build" ]; then
  "$top/tools/setup-machine.sh"
  cmake -S "$top" --preset windows -B "$windows" >/dev/null
  cmake --build "$windows" -j "$jobs" --target setup_bench
  cmake -S "$top" --preset bench -B "$bench" >/dev/null
  cmake --build "$bench" -j "$jobs" --target jdlz_bench
fi
driver=$windows/bench/windows/setup_bench.exe
decoder=$bench/bench/jdlz_bench
for program in "$driver" "$decoder"; do
  if [ ! -x "$program" ]; then
    echo "bench: $program is not built; tools/bench.sh without --no-build builds it" >&2
    exit 1
  fi
done

# The driver runs as the Wine test user, who writes its samples here.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0777 "$work"
samples="Z:${work//\//\\}\\samples.tsv"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Inside tools/wine-env.sh already (as the bench-smoke test is), the driver runs right here.
if [ -n "${WINEPREFIX:-}" ]; then
  wine "$driver" "${quick[@]}" "$samples"
else
  "$top/tools/wine-env.sh" "$windows" wine "$driver" "${quick[@]}" "$samples"
fi
"$decoder" --benchmark_format=json "${decoder_runs[@]}" >"$work/decoder.json"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

mkdir -p "$(dirname "$out")"
python3 "$top/tools/bench_report.py" "$work/samples.tsv" "$work/decoder.json" \
  "$load_before" "$load_after" >"$out"
# Every run's figures stay beside the table, for a closer look.
cp "$work/samples.tsv" "${out%.md}-samples.tsv"
cp "$work/decoder.json" "${out%.md}-decoder.json"
cat "$out"
echo "bench: the table is in $out, every run's figures beside it" >&2
