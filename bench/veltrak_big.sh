#!/usr/bin/env bash
# Times `veltrak IN OUT -FE` beside `cp IN OUT` (one hyperfine call) on one
# WordPerfect 6.0 document whose document area is 300 MiB of text full of
# codes (a footnote reference, an extended character and two single-byte
# codes every 16 bytes), each run writing a new OUT after a sync (untimed).
#   bench/veltrak_big.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source "$(dirname "$0")/hyperfine.sh"

# Header: signature, document area at 30, product 1, file type 10, version
# 2.0, no password, index at 16; then an index header with count 1.
printf '\xffWPC\x1e\x00\x00\x00\x01\x0a\x02\x00\x00\x00\x00\x00' > "$work/head"
printf '\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >> "$work/head"
# 16 bytes: reference code 0xD5 subgroup 14 (9 bytes), extended character
# 0xF0 (4 bytes), 'x', and single-byte codes 0x80 and 0xCC.
printf '\xd5\x0e\x09\x00\x00\x01\x00\x07\x00\xf0\x41\x01\xf0x\x80\xcc' > "$work/b"
for _ in $(seq 16); do cat "$work/b" "$work/b" > "$work/b2"; mv "$work/b2" "$work/b"; done  # 1 MiB
{ cat "$work/head"; for _ in $(seq 300); do cat "$work/b"; done; } > "$work/in.wpd"
echo "document: $(stat -c %s "$work/in.wpd") bytes"

q_in=$(quoted "$work/in.wpd")
q_out=$(quoted "$work/out.wpd")
compare veltrak_big "rm -f $q_out; sync" \
  "cp IN OUT" "cp $q_in $q_out" \
  "veltrak IN OUT -FE" "$(quoted "$build/bin/veltrak") $q_in $q_out -FE > /dev/null"
