#!/usr/bin/env bash
# Times `kestrand '<tree>/*.*' -E` beside `find <tree> -type f` on a tree of
# 20,000 small files, a fifth of them WordPerfect headers.
#   bench/kestrand_tree.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
"$build/bin/make_sample_tree" "$tree/t" 20000 200
source "$(dirname "$0")/timing.sh"
k=$(time_of "$build/bin/kestrand" "$tree/t/*.*" -E)
f=$(time_of find "$tree/t" -type f)
reported=$("$build/bin/kestrand" "$tree/t/*.*" -E | grep -c '^ Total')
echo "files reported by kestrand: $reported"
echo "kestrand -E: ${k}s   find -type f: ${f}s   ratio: $(echo "scale=2; $k / $f" | bc)"
