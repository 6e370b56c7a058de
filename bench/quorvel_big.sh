#!/usr/bin/env bash
# Times `quorvel DOC > /dev/null` beside `wpd2text DOC > /dev/null` on one
# WordPerfect 6.0 document of about 50 MiB of text with a footnote in every
# paragraph and a table after every tenth (made by make_samples --big), with
# hyperfine where it is installed (else the best of 3 runs), and the peak
# memory of each from /usr/bin/time -v.
#   bench/quorvel_big.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail
build=${1:-build}
mib=${2:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

doc="$work/big.wpd"
"$build/bin/make_samples" --big "$doc" "$mib"
echo "document: $(stat -c %s "$doc") bytes"
quorvel=("$build/bin/quorvel" "$doc")
peer=()
if command -v wpd2text > /dev/null; then peer=(wpd2text "$doc"); fi

lines=$("${quorvel[@]}" | wc -l)
echo "quorvel prints $lines lines"

if command -v hyperfine > /dev/null; then
  cmds=("${quorvel[*]} > /dev/null")
  [ ${#peer[@]} -gt 0 ] && cmds+=("${peer[*]} > /dev/null")
  hyperfine --warmup 1 --runs 3 --export-markdown "$work/times.md" "${cmds[@]}"
  cat "$work/times.md"
else
  best_of_3() {
    local best=999999
    for _ in 1 2 3; do
      local s e
      s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N)
      best=$(awk -v a="$best" -v b="$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')" \
        'BEGIN { print (b < a) ? b : a }')
    done
    echo "$best"
  }
  echo "quorvel: best of 3: $(best_of_3 "${quorvel[@]}") s"
  [ ${#peer[@]} -gt 0 ] && echo "wpd2text: best of 3: $(best_of_3 "${peer[@]}") s"
fi

peak() {  # label command...: the peak resident memory in KiB
  /usr/bin/time -v -o "$work/time.txt" "${@:2}" > /dev/null 2>&1 || true
  echo "$1 peak memory: $(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt") KiB"
}
peak quorvel "${quorvel[@]}"
[ ${#peer[@]} -gt 0 ] && peak wpd2text "${peer[@]}"
exit 0
