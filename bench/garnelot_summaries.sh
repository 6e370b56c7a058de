#!/usr/bin/env bash
# Times `garnelot '<dir>/*.wpd' -o<out>` over 5,000 generated WordPerfect 6.0
# documents with summaries, beside `cat` of the same files to /dev/null, and
# reports the ratio and the peak memory of both (/usr/bin/time -v); then,
# with hyperfine, the merge file beside --format=csv and --format=jsonl.
#   bench/garnelot_summaries.sh [BUILD_DIR] [COUNT]
set -euo pipefail
build=${1:-build}
count=${2:-5000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_summary_docs" "$work/docs" "$count"
source "$(dirname "$0")/timing.sh"
cat_all() { cat "$work"/docs/*.wpd >/dev/null; }
peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}'; }
g=$(time_of "$build/bin/garnelot" "$work/docs/*.wpd" "-o$work/out.wpd")
c=$(time_of cat_all)
added=$("$build/bin/garnelot" "$work/docs/*.wpd" "-o$work/out.wpd" 2>&1 | grep '^Added')
echo "$added ($(stat -c %s "$work/out.wpd") bytes)"
echo "garnelot: ${g}s   cat to /dev/null: ${c}s   ratio: $(echo "scale=2; $g / $c" | bc)"
echo "peak memory: garnelot $(peak_kb "$build/bin/garnelot" "$work/docs/*.wpd" "-o$work/out.wpd") KB," \
     "cat $(peak_kb bash -c "cat '$work'/docs/*.wpd") KB"
# The CSV and JSON Lines outputs beside the merge file, over the same files.
if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 2 --runs 20 \
    "$build/bin/garnelot '$work/docs/*.wpd' -o$work/out.wpd" \
    "$build/bin/garnelot '$work/docs/*.wpd' --format=csv -o$work/out.csv" \
    "$build/bin/garnelot '$work/docs/*.wpd' --format=jsonl -o$work/out.jsonl"
fi
