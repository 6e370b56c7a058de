#!/usr/bin/env bash
# Times `kestrand '<tree>/*.*' -E` beside `find <tree> -type f` on a tree of
# 20,000 small files, a fifth of them WordPerfect headers.
#   bench/kestrand_tree.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
"$build/bin/make_sample_tree" "$tree/t" 20000 200
time_of() {  # best of 5 runs, seconds
  local best=999
  for _ in 1 2 3 4 5; do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    best=$(echo "$best $(echo "$e - $s" | bc)" | awk '{print ($2 < $1) ? $2 : $1}')
  done
  echo "$best"
}
k=$(time_of "$build/bin/kestrand" "$tree/t/*.*" -E)
f=$(time_of find "$tree/t" -type f)
reported=$("$build/bin/kestrand" "$tree/t/*.*" -E | grep -c '^ Total')
echo "files reported by kestrand: $reported"
echo "kestrand -E: ${k}s   find -type f: ${f}s   ratio: $(echo "scale=2; $k / $f" | bc)"
