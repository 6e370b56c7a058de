#!/usr/bin/env bash
# Times `kestrand '<tree>/*.*' -E` beside `find <tree> -type f -print0 |
# xargs -0 head -qc16` (which opens each file and reads its first bytes, as
# kestrand must) in one hyperfine call, on a tree of 20,000 small files in
# 100 folders, a fifth of them WordPerfect documents; with them the JSON
# Lines inventory of the same tree, from the tree walk, from a list of
# names, and from that list split over two jobs by GNU parallel.
#   bench/kestrand_tree.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source "$(dirname "$0")/hyperfine.sh"
tree="$work/t"
"$build/bin/make_sample_tree" "$tree" 20000 200
echo "documents reported by kestrand: $("$build/bin/kestrand" "$tree/*.*" -E | grep -c '^ Total')"

q_tree=$(quoted "$tree")
compare kestrand_tree "" \
  "find | xargs head -qc16" "find $q_tree -type f -print0 | xargs -0 head -qc16 > /dev/null" \
  "kestrand -E" "$(quoted "$build/bin/kestrand") $(quoted "$tree/*.*") -E > /dev/null" \
  "kestrand -E --format=jsonl" \
  "$(quoted "$build/bin/kestrand") $(quoted "$tree/*.*") -E --format=jsonl > /dev/null" \
  "find | kestrand --files0-from=- --format=jsonl" \
  "find $q_tree -type f -print0 | $(quoted "$build/bin/kestrand") --files0-from=- --format=jsonl > /dev/null" \
  "find | parallel -j2 kestrand --files0-from=-" \
  "find $q_tree -type f -print0 | parallel --pipe --round-robin --recend '\\0' --block 200k -j2 $(quoted "$build/bin/kestrand") --files0-from=- --format=jsonl > /dev/null"
