# shellcheck shell=bash
# Shared by the benchmark scripts: `source "$(dirname "$0")/hyperfine.sh"`.
#
# compare NAME PREPARE PEER_LABEL PEER_COMMAND PROGRAM_LABEL PROGRAM_COMMAND...
#   Times one or more programs beside their peer in one hyperfine call (sh
#   command lines; PREPARE, when not empty, runs before every timed run and
#   is not timed), then takes the peak resident memory of one run of each
#   from /usr/bin/time -v. Results go to $WPUTILS_BENCH_RESULTS (a fresh
#   folder when unset):
#     NAME.json    hyperfine's export; the peer is the first result
#     NAME.memory  "LABEL<TAB>KiB" for each command, peer first
#     order        the names, one a line, in the order they ran
#   bench/report.sh prints the table of every comparison there.
# Sets $work, a scratch folder removed when the script exits.
# BENCH_WARMUP and BENCH_RUNS set hyperfine's warm-up runs and timed runs.
set -euo pipefail

: "${BENCH_WARMUP:=1}"
: "${BENCH_RUNS:=5}"
if [ -z "${WPUTILS_BENCH_RESULTS:-}" ]; then
  WPUTILS_BENCH_RESULTS=$(mktemp -d "${TMPDIR:-/tmp}/wputils-bench-results-XXXXXX")
  echo "results in $WPUTILS_BENCH_RESULTS"
fi
export WPUTILS_BENCH_RESULTS

# work: the script's scratch folder, removed when the script exits.
work=$(mktemp -d "${TMPDIR:-/tmp}/wputils-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

for tool in hyperfine jq /usr/bin/time; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool is missing: bash scripts/install-deps.sh hyperfine jq" >&2
    exit 1
  fi
done

# peak_kib PREPARE COMMAND: the peak resident memory of one run, in KiB.
peak_kib() {
  local report
  report=$(mktemp)
  [ -z "$1" ] || sh -c "$1"
  /usr/bin/time -v -o "$report" sh -c "$2" > /dev/null 2>&1 || true
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$report"
  rm -f "$report"
}

compare() {
  local name=$1 prepare=$2
  shift 2
  local args=(--warmup "$BENCH_WARMUP" --runs "$BENCH_RUNS"
              --export-json "$WPUTILS_BENCH_RESULTS/$name.json")
  [ -z "$prepare" ] || args+=(--prepare "$prepare")
  local labels=() commands=()
  while [ $# -ge 2 ]; do
    labels+=("$1")
    commands+=("$2")
    args+=(-n "$1")
    shift 2
  done
  hyperfine "${args[@]}" "${commands[@]}"
  local i
  for i in "${!commands[@]}"; do
    printf '%s\t%s\n' "${labels[$i]}" "$(peak_kib "$prepare" "${commands[$i]}")"
  done > "$WPUTILS_BENCH_RESULTS/$name.memory"
  echo "$name" >> "$WPUTILS_BENCH_RESULTS/order"
}

# quoted TEXT: TEXT in single quotes for sh.
quoted() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
