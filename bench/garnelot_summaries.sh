#!/usr/bin/env bash
# Times `garnelot '<dir>/*.wpd' -o<out>` over COUNT (5,000) generated
# WordPerfect 6.0 documents with summaries beside `cat` of the same files
# to /dev/null, in one hyperfine call, with the CSV and JSON Lines outputs
# of the same run beside them.
#   bench/garnelot_summaries.sh [BUILD_DIR] [COUNT]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
count=${2:-5000}
source "$(dirname "$0")/hyperfine.sh"
"$build/bin/make_summary_docs" "$work/docs" "$count"
"$build/bin/garnelot" "$work/docs/*.wpd" "-o$work/out.wpd" 2>&1 | grep '^Added' || true

q_out=$(quoted "$work/out.wpd")
q_csv=$(quoted "$work/out.csv")
q_jsonl=$(quoted "$work/out.jsonl")
compare garnelot_summaries "rm -f $q_out $q_csv $q_jsonl; sync" \
  "cat FILES" "cat $(quoted "$work/docs")/*.wpd > /dev/null" \
  "garnelot FILES -oOUT" \
  "$(quoted "$build/bin/garnelot") $(quoted "$work/docs/*.wpd") -o$q_out > /dev/null 2>&1" \
  "garnelot FILES --format=csv -oOUT" \
  "$(quoted "$build/bin/garnelot") $(quoted "$work/docs/*.wpd") --format=csv -o$q_csv > /dev/null 2>&1" \
  "garnelot FILES --format=jsonl -oOUT" \
  "$(quoted "$build/bin/garnelot") $(quoted "$work/docs/*.wpd") --format=jsonl -o$q_jsonl > /dev/null 2>&1"
