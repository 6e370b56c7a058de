#!/usr/bin/env bash
# Times `kestrand '<tree>/*.*' -E` beside `find <tree> -type f -print0 |
# xargs -0 head -qc16` (which opens each file and reads its first bytes, as
# kestrand must) in one hyperfine call, on a tree of 20,000 small files in
# 100 folders, a fifth of them WordPerfect documents.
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
  "kestrand -E" "$(quoted "$build/bin/kestrand") $(quoted "$tree/*.*") -E > /dev/null"
