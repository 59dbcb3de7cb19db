#!/usr/bin/env bash
# Installs what is missing, builds both tiers and runs every test: the host tier (portable
# code under ASan and UBSan, and a bounded fuzz run) and the Windows tier (setup.exe's code
# cross-built with mingw-w64 and run under Wine, and a quick run of tools/bench.sh, for which
# the benchmarks are built in between).
#   tools/test.sh [extra ctest arguments, e.g. -R Jdlz]
# BUILD_ROOT chooses the build folder (default: build/ in the checkout; see build-root.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_root=$("$top/tools/build-root.sh")
jobs=$(nproc)

"$top/tools/setup-machine.sh"

echo "== host tier"
cmake -S "$top" --preset host -B "$build_root/host" >/dev/null
cmake --build "$build_root/host" -j "$jobs"
ctest --test-dir "$build_root/host" -j "$jobs" --output-on-failure --timeout 300 "$@"

echo "== benchmarks (the Windows tier's bench-smoke test runs tools/bench.sh --quick on them)"
cmake -S "$top" --preset bench -B "$build_root/bench" >/dev/null
cmake --build "$build_root/bench" -j "$jobs" --target jdlz_bench scan_bench carsetup-tool

echo "== Windows tier"
cmake -S "$top" --preset windows -B "$build_root/windows" >/dev/null
cmake --build "$build_root/windows" -j "$jobs"
"$top/tools/wine-env.sh" "$build_root/windows" \
  ctest --test-dir "$build_root/windows" -j "$jobs" --output-on-failure --timeout 300 "$@"
