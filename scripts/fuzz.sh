#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang++ (CMake preset fuzz, in
# build-fuzz), runs each for FUZZ_SECONDS (default 600) with its seeds and
# the dictionary, FUZZ_JOBS targets at a time (default: the machine's
# cores), then replays the inputs kept in fuzz/regressions/ (the tests of
# the build labelled "fuzz"). New inputs go to build-fuzz/fuzz/corpus/<target>;
# crashes, hangs and leaks to build-fuzz/fuzz/findings/<target>/, logs to
# build-fuzz/fuzz/logs/. Fails when a target found something or a
# regression input fails again.
#   FUZZ_TARGETS="fuzz_header fuzz_summary" limits the run to those targets;
#   FUZZ_NO_BUILD=1 uses the build folder as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz  # the folder of the preset
seconds=${FUZZ_SECONDS:-600}
jobs=${FUZZ_JOBS:-$(nproc)}

if [[ "${FUZZ_NO_BUILD:-0}" != 1 ]]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake --preset fuzz "${launcher[@]}" ${CMAKE_ARGS:-}
  cmake --build --preset fuzz -j"$jobs"
fi
# The targets, as fuzz/CMakeLists.txt lists them.
targets=${FUZZ_TARGETS:-$(cat "$build/fuzz/targets.txt")}

work=$build/fuzz
mkdir -p "$work/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

run_one() {
  local target=$1
  mkdir -p "$work/corpus/$target" "$work/findings/$target"
  if "$build/bin/$target" "$work/corpus/$target" "$work/seeds/$target" \
      -dict=fuzz/wordperfect.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/findings/$target/" \
      >"$work/logs/$target.log" 2>&1; then
    echo "$target: ok"
  else
    echo "$target: FOUND SOMETHING (see $work/logs/$target.log)"
    return 1
  fi
}
export -f run_one
export build work seconds

echo "== fuzzing for ${seconds}s per target, $jobs at a time"
status=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1

echo "== per target: executions, coverage, features"
for target in $targets; do
  log=$work/logs/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-20s executions %-10s cov %-6s ft %-6s findings %s\n' "$target" "${runs:-?}" \
    "${cov:-?}" "${ft:-?}" "$(find "$work/findings/$target" -type f | wc -l)"
done

echo "== replaying fuzz/regressions"
ctest --preset fuzz -j"$jobs" || status=1
exit $status
