#!/usr/bin/env bash
# Times `tolpan IN OUT` and `dremlock IN OUT -S` beside `cp IN OUT` (one
# hyperfine call) on one WordPerfect 6.0 macro document with a document
# area of MEGABYTES million bytes, each run writing a new OUT. Every run
# starts with nothing left to write back to the disk (sync, untimed).
#   bench/rewrite_big_document.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
megabytes=${2:-300}
source "$(dirname "$0")/hyperfine.sh"
in="$work/big.wpd"
out="$work/out.wpd"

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
echo "document: $(stat -c %s "$in") bytes"

q_in=$(quoted "$in")
q_out=$(quoted "$out")
compare rewrite_big_document "rm -f $q_out; sync" \
  "cp IN OUT" "cp $q_in $q_out" \
  "tolpan IN OUT" "$(quoted "$build/bin/tolpan") $q_in $q_out > /dev/null" \
  "dremlock IN OUT -S" "$(quoted "$build/bin/dremlock") $q_in $q_out -S > /dev/null"
