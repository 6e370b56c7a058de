#!/usr/bin/env bash
# Prints one table of the comparisons that the benchmark scripts left in
# RESULTS_DIR (see bench/hyperfine.sh): each program beside its peer, their
# mean wall times, the ratio of the two and the peak memory of each, in
# the order the comparisons ran.
#   bench/report.sh RESULTS_DIR
set -euo pipefail
results=${1:?usage: bench/report.sh RESULTS_DIR}
format='%-36s %-26s %9s %9s %6s %10s %10s\n'
# shellcheck disable=SC2059
printf "$format" program peer "mean s" "peer s" ratio "peak KiB" "peer KiB"
while read -r name; do
  json="$results/$name.json"
  memory="$results/$name.memory"
  peer_label=$(jq -r '.results[0].command' "$json")
  peer_mean=$(jq -r '.results[0].mean' "$json")
  peer_kib=$(awk -F'\t' 'NR == 1 { print $2 }' "$memory")
  count=$(jq '.results | length' "$json")
  for ((i = 1; i < count; i++)); do
    label=$(jq -r ".results[$i].command" "$json")
    mean=$(jq -r ".results[$i].mean" "$json")
    kib=$(awk -F'\t' -v row=$((i + 1)) 'NR == row { print $2 }' "$memory")
    # shellcheck disable=SC2059
    printf "$format" "$label" "$peer_label" "$(printf '%.3f' "$mean")" \
      "$(printf '%.3f' "$peer_mean")" "$(awk -v a="$mean" -v b="$peer_mean" \
      'BEGIN { printf "%.2f", a / b }')" "$kib" "$peer_kib"
  done
done < "$results/order"
