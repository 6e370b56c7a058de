#!/usr/bin/env bash
# Times quorvel's printing, `quorvel DOC > /dev/null`, beside `wpd2text DOC
# > /dev/null` (libwpd's converter, Debian package libwpd-tools) in one
# hyperfine call, on one WordPerfect 6.0 document of about SIZE_MIB (50) MiB
# of text with a footnote in every paragraph and a table after every tenth
# (made by make_samples --big).
#   bench/quorvel_big.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
mib=${2:-50}
source "$(dirname "$0")/hyperfine.sh"
if ! command -v wpd2text > /dev/null; then
  echo "wpd2text is missing: bash scripts/install-deps.sh" >&2
  exit 1
fi
doc="$work/big.wpd"
"$build/bin/make_samples" --big "$doc" "$mib"
echo "document: $(stat -c %s "$doc") bytes; quorvel prints $("$build/bin/quorvel" "$doc" | wc -l) lines"

q_doc=$(quoted "$doc")
compare quorvel_big "" \
  "wpd2text DOC" "wpd2text $q_doc > /dev/null" \
  "quorvel DOC" "$(quoted "$build/bin/quorvel") $q_doc > /dev/null"
