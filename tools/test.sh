#!/usr/bin/env bash
# Installs what is missing, builds both tiers and runs every test: the host tier (portable
# code under ASan and UBSan, and a bounded fuzz run) and the Windows tier (setup.exe's code
# cross-built with mingw-w64 and run under Wine, and a quick run of tools/bench.sh, for which
# the benchmarks are built in between).
#   tools/test.sh [extra ctest arguments, e.g. -R Jdlz]
# BUILD_ROOT chooses the build folder (default: build/ in the checkout; see build-root.sh).
source "$(dirname "$0")/preamble.sh"
jobs=$(nproc)

# One tier's ctest run. Each tier's line of what passed is printed at the end, and a failed
# tier stops the command there. A selection may match the tests of one tier only, but one
# that matches no test of either tier fails.
tier_lines=()
tests_run=0
run_tier() {
  local tier=$1 log=$2 status=0 total failed
  shift 2
  rm -f "$log"
  "$@" --no-tests=ignore --output-log "$log" || status=$?
  read -r total failed < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\2 \1/p' \
    "$log" 2>/dev/null) || true
  total=${total:-0} failed=${failed:-0}
  tests_run=$((tests_run + total))
  if [ "$total" -gt 0 ]; then
    tier_lines+=("$tier: $((total - failed)) passed, $failed failed")
  else
    tier_lines+=("$tier: no test selected")
  fi
  if [ "$status" -ne 0 ]; then
    [ "$tier" = "Windows tier" ] || tier_lines+=("Windows tier: not run, since the $tier failed")
    printf '%s\n' "${tier_lines[@]}"
    exit "$status"
  fi
}

echo "== host tier"
cmake -S "$top" --preset host -B "$build_root/host" >/dev/null
cmake --build "$build_root/host" -j "$jobs"
run_tier "host tier" "$build_root/host/ctest.log" \
  ctest --test-dir "$build_root/host" -j "$jobs" --output-on-failure --timeout 300 "$@"

echo "== benchmarks (the Windows tier's bench-smoke test runs tools/bench.sh --quick on them)"
cmake -S "$top" --preset bench -B "$build_root/bench" >/dev/null
cmake --build "$build_root/bench" -j "$jobs" --target jdlz_bench scan_bench carsetup-tool

echo "== Windows tier"
cmake -S "$top" --preset windows -B "$build_root/windows" >/dev/null
cmake --build "$build_root/windows" -j "$jobs"
run_tier "Windows tier" "$build_root/windows/ctest.log" "$top/tools/wine-env.sh" "$build_root/windows" \
  ctest --test-dir "$build_root/windows" -j "$jobs" --output-on-failure --timeout 300 "$@"
printf '%s\n' "${tier_lines[@]}"
if [ "$tests_run" -eq 0 ]; then
  echo "test.sh: no test of either tier matches the selection: $*" >&2
  exit 1
fi
