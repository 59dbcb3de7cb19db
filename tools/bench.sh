#!/usr/bin/env bash
# Measures the program's figures, each beside its lower bound measured in the same run, and
# writes the Markdown tables to stdout and to a file: start-up, and Install and Restore
# original with large asset files and large global memory files (the real setup.exe under
# Wine, driven through its windows, against programs that do the least work of the same job),
# the files each command opens and reads (a second pass under Wine's file trace), every
# carsetup-tool command against a plain command of the same I/O, the size of setup.exe, the
# marker scan against a plain read of the same file, and the JDLZ decoder against the
# baselines of its benchmark. Nothing about time is asserted.
#   tools/bench.sh [--quick] [--out FILE] [--no-build]
# --quick: the smallest sizes, one run each (the Windows tier's bench-smoke test runs this).
# --no-build: use the builds in $BUILD_ROOT/windows and $BUILD_ROOT/bench as they are.
# The default FILE is build/bench/report.md (BUILD_ROOT chooses build/; see build-root.sh).
source "$(dirname "$0")/preamble.sh"
windows=$build_root/windows
bench=$build_root/bench
release=$build_root/release
out=$bench/report.md
quick=()
build=yes
decoder_runs=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true)
tool_runs=5
tool_global_mib=1024
while [ $# -gt 0 ]; do
  case $1 in
    --quick)
      quick=(--quick); decoder_runs=(--benchmark_repetitions=1 --benchmark_min_time=0.01)
      tool_runs=1; tool_global_mib=1 ;;
    --out) out=$2; shift ;;
    --no-build) build= ;;
    *) echo "usage: tools/bench.sh [--quick] [--out FILE] [--no-build]" >&2; exit 2 ;;
  esac
  shift
done
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

if [ -n "$build" ]; then
  cmake -S "$top" --preset windows -B "$windows" >/dev/null
  cmake --build "$windows" -j "$jobs" --target setup_bench
  cmake -S "$top" --preset bench -B "$bench" >/dev/null
  cmake --build "$bench" -j "$jobs" --target jdlz_bench scan_bench carsetup-tool
  # The size row's programs: the release build (tools/release.sh makes the same).
  cmake -S "$top" --preset release -B "$release" >/dev/null
  cmake --build "$release" -j "$jobs" --target setup minimal_window
fi
driver=$windows/bench/windows/setup_bench.exe
decoder=$bench/bench/jdlz_bench
scanner=$bench/bench/scan_bench
tool=$bench/tools/carsetup-tool
for program in "$driver" "$decoder" "$scanner" "$tool"; do
  if [ ! -x "$program" ]; then
    echo "bench: $program is not built; tools/bench.sh without --no-build builds it" >&2
    exit 1
  fi
done

# The driver runs as the Wine test user, who writes its samples here.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0777 "$work"
windows_work="Z:${work//\//\\}\\"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$SECONDS

# Inside tools/wine-env.sh already (as the bench-smoke test is), the driver runs right here.
in_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then "$@"; else "$top/tools/wine-env.sh" "$windows" "$@"; fi
}
in_wine wine "$driver" "${quick[@]}" "${windows_work}samples.tsv"
# Each command once more under Wine's file trace, which slows every file call: no times here.
in_wine env WINEDEBUG=+pid,trace+file wine "$driver" --trace "${windows_work}trace-index.tsv" \
  2>"$work/trace.log"
mkdir "$work/tool"
python3 "$top/tools/bench_tool.py" "$tool" "$work/tool" "$tool_runs" "$tool_global_mib" \
  >"$work/tool-samples.tsv"
# The program files as shipped: the release build when there is one (without --no-build there
# is), else the windows preset's; stripped of their symbols either way.
if [ -f "$release/app/setup.exe" ]; then
  sized=$release; flags="the release build"
else
  sized=$windows; flags="the windows preset's build, -O3"
fi
strip_size() {
  i686-w64-mingw32-strip -o "$work/stripped.exe" "$1" && stat -c %s "$work/stripped.exe"
}
printf 'Size of the program file, stripped\tsetup.exe (%s)\t%s\tminimal_window.exe\t%s\n' \
  "$flags" "$(strip_size "$sized/app/setup.exe")" \
  "$(strip_size "$sized/bench/windows/minimal_window.exe")" >"$work/sizes.tsv"
"$decoder" --benchmark_format=json "${decoder_runs[@]}" >"$work/decoder.json"
"$scanner" --benchmark_format=json "${decoder_runs[@]}" >"$work/scan.json"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

mkdir -p "$(dirname "$out")"
python3 "$top/tools/bench_report.py" --samples "$work/samples.tsv" \
  --samples "$work/tool-samples.tsv" --decoder "$work/decoder.json" --scan "$work/scan.json" \
  --trace-index "$work/trace-index.tsv" --trace-log "$work/trace.log" --sizes "$work/sizes.tsv" \
  --load-before "$load_before" --load-after "$load_after" >"$out"
# Every run's figures stay beside the table, for a closer look.
cat "$work/samples.tsv" "$work/tool-samples.tsv" >"${out%.md}-samples.tsv"
cp "$work/decoder.json" "${out%.md}-decoder.json"
cp "$work/scan.json" "${out%.md}-scan.json"
cp "$work/trace-index.tsv" "${out%.md}-trace-index.tsv"
cat "$out"
echo "bench: the table is in $out, every run's figures beside it; $((SECONDS - started)) s" >&2
