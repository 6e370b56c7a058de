#!/usr/bin/env bash
# Times `tolpan IN OUT`, `dremlock IN OUT -S` and `cp IN OUT` on one
# WordPerfect 6.0 macro document with a 300 MB document area, and reports
# wall time, peak memory (/usr/bin/time -v) and the ratios to cp.
# Both tools flush their output to disk before renaming it into place, so
# `cp IN OUT && sync OUT` is timed as well.
#   bench/rewrite_big_document.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
megabytes=${2:-300}
work=$(mktemp -d "${TMPDIR:-/tmp}/wputils-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
in="$work/big.wpd"

le32() {  # four little-endian bytes as printf escapes
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) \
    $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}
# Header, index header (count 4), three entries (run packet, summary, PS
# table) of 100 bytes each, their data, then the document area.
entry() { printf "\\x00\\x$1\\x00\\x00\\x00\\x00$(le32 100)$(le32 "$2")"; }
{
  printf "\\xffWPC$(le32 372)\\x01\\x0a\\x02\\x00\\x00\\x00\\x00\\x00"
  printf '\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  entry 0a 72
  entry 12 172
  entry 21 272
  head -c 300 /dev/zero | tr '\0' 'p'
  head -c $((megabytes * 1000000)) /dev/zero | tr '\0' 'x'
} >"$in"
ls -l "$in"

measure() {  # label, command...: best wall time of 3 runs and its peak memory
  local label=$1
  shift
  local best="" best_rss=""
  for _ in 1 2 3; do
    rm -f "$work/out.wpd" "$work"/*.F?? "$work"/*.M??
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1
    local wall rss
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
             n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' \
           "$work/time.txt")
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    if [ -z "$best" ] || awk "BEGIN {exit !($wall < $best)}"; then
      best=$wall
      best_rss=$rss
    fi
  done
  printf '%-28s %8.2f s   peak %7d KiB\n' "$label" "$best" "$best_rss" >&2
  echo "$best"
}

cat "$in" >/dev/null  # warm the page cache for every contestant alike
t_cp=$(measure "cp IN OUT" cp "$in" "$work/out.wpd")
t_cps=$(measure "cp IN OUT && sync OUT" sh -c "cp '$in' '$work/out.wpd' && sync '$work/out.wpd'")
t_tolpan=$(measure "tolpan IN OUT" "$build/bin/tolpan" "$in" "$work/out.wpd")
t_dremlock=$(measure "dremlock IN OUT -S" "$build/bin/dremlock" "$in" "$work/out.wpd" -S)
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
echo "tolpan / cp: $(ratio "$t_tolpan" "$t_cp")   tolpan / (cp + sync): $(ratio "$t_tolpan" "$t_cps")"
echo "dremlock -S / cp: $(ratio "$t_dremlock" "$t_cp")   dremlock -S / (cp + sync): $(ratio "$t_dremlock" "$t_cps")"
