#!/usr/bin/env bash
# Runs every comparison benchmark on a built tree and prints one table
# (bench/report.sh); `make bench` runs it after a build. The results stay
# in BUILD_DIR/bench-results.
#   bench/run_all.sh [BUILD_DIR]
set -euo pipefail
here=$(dirname "$0")
build=$(cd "${1:-build}" && pwd)
export WPUTILS_BENCH_RESULTS="$build/bench-results"
rm -rf "$WPUTILS_BENCH_RESULTS"
mkdir -p "$WPUTILS_BENCH_RESULTS"
for bench in rewrite_big_document kestrand_tree veltrak_big garnelot_summaries quorvel_big quorvel_formats; do
  echo "== $bench"
  bash "$here/$bench.sh" "$build"
done
echo
bash "$here/report.sh" "$WPUTILS_BENCH_RESULTS"
