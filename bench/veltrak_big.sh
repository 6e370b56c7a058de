#!/usr/bin/env bash
# Times `veltrak IN OUT -FE` beside `cp IN OUT` on one WordPerfect 6.0
# document whose document area is 300 MiB of text full of codes (a footnote
# reference, an extended character and two single-byte codes every 16
# bytes), with the peak memory of each from /usr/bin/time (-f %M, the
# "Maximum resident set size" of -v).
#   bench/veltrak_big.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Header: signature, document area at 30, product 1, file type 10, version
# 2.0, no password, index at 16; then an index header with count 1.
printf '\xffWPC\x1e\x00\x00\x00\x01\x0a\x02\x00\x00\x00\x00\x00' > "$work/head"
printf '\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >> "$work/head"
# 16 bytes: reference code 0xD5 subgroup 14 (9 bytes), extended character
# 0xF0 (4 bytes), 'x', and single-byte codes 0x80 and 0xCC.
printf '\xd5\x0e\x09\x00\x00\x01\x00\x07\x00\xf0\x41\x01\xf0x\x80\xcc' > "$work/b"
for _ in $(seq 16); do cat "$work/b" "$work/b" > "$work/b2"; mv "$work/b2" "$work/b"; done  # 1 MiB
{ cat "$work/head"; for _ in $(seq 300); do cat "$work/b"; done; } > "$work/in.wpd"
size=$(stat -c %s "$work/in.wpd")
echo "input: $size bytes"

measure() {  # label command...: best elapsed seconds of 3 runs, largest peak resident KiB
  local label=$1; shift
  local best=999999 peak=0
  for _ in 1 2 3; do
    rm -f "$work/copy.wpd" "$work/out.wpd"
    cat "$work/in.wpd" > /dev/null  # same page-cache state for every run
    sync
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" > /dev/null 2> "$work/err.txt"
    read -r secs rss < "$work/time.txt"
    best=$(awk -v a="$best" -v b="$secs" 'BEGIN { print (b < a) ? b : a }')
    peak=$(( rss > peak ? rss : peak ))
  done
  echo "$label: best elapsed ${best}s of 3, peak memory ${peak} KiB"
  echo "$best" > "$work/$label.secs"
}

measure cp cp "$work/in.wpd" "$work/copy.wpd"
# A copy through user space in blocks of veltrak's window size, for scale:
# cp copies inside the kernel (copy_file_range) where the file system allows.
measure dd dd if="$work/in.wpd" of="$work/copy.wpd" bs=45000 status=none
measure veltrak "$build/bin/veltrak" "$work/in.wpd" "$work/out.wpd" -FE
out_size=$(stat -c %s "$work/out.wpd")
changed=$(cmp -l "$work/in.wpd" "$work/out.wpd" | head -3 || true)
echo "output: $out_size bytes; first changed bytes (offset, old, new in octal):"
echo "$changed"
ratio() {
  awk -v v="$(cat "$work/veltrak.secs")" -v c="$(cat "$work/$1.secs")" \
    'BEGIN { if (c > 0) printf "%.2f", v / c; else print "n/a" }'
}
echo "ratio veltrak/cp: $(ratio cp)   veltrak/dd: $(ratio dd)"
