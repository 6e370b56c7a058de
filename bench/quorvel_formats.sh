#!/usr/bin/env bash
# Times quorvel's document formats in one hyperfine call each: on one
# WordPerfect 6.0 document of about SIZE_MIB (50) MiB of text (made by
# make_samples --big), and on every file of the corpus in one run
# (WPUTILS_CORPUS, else ../shared/corpus/files beside the source; skipped
# when there is none). Beside them libwpd's wpd2text and wpd2html (Debian
# package libwpd-tools): text is to be well ahead of wpd2text and HTML of
# wpd2html, Markdown and HTML close to text.
#   bench/quorvel_formats.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
mib=${2:-50}
source "$here/hyperfine.sh"
for tool in wpd2text wpd2html; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool is missing: bash scripts/install-deps.sh" >&2
    exit 1
  fi
done
q=$(quoted "$build/bin/quorvel")

doc="$work/big.wpd"
"$build/bin/make_samples" --big "$doc" "$mib"
echo "document: $(stat -c %s "$doc") bytes"
d=$(quoted "$doc")
compare quorvel_formats_big "" \
  "wpd2text DOC" "wpd2text $d > /dev/null" \
  "wpd2html DOC" "wpd2html $d > /dev/null" \
  "quorvel DOC" "$q $d > /dev/null" \
  "quorvel --format=markdown DOC" "$q --format=markdown $d > /dev/null" \
  "quorvel --format=html DOC" "$q --format=html $d > /dev/null"

corpus=${WPUTILS_CORPUS:-$here/../../shared/corpus/files}
if [ ! -d "$corpus" ]; then
  echo "no corpus in $corpus: its comparison is skipped" >&2
  exit 0
fi
# The corpus's documents (files that begin with the WordPerfect signature
# and that wpd2text reads), in name order.
files=()
while IFS= read -r -d '' f; do
  [ "$(od -An -tx1 -N4 -- "$f" | tr -d ' \n')" = ff575043 ] || continue
  wpd2text "$f" > /dev/null 2>&1 || continue
  files+=("$(quoted "$f")")
done < <(find "$corpus" -maxdepth 1 -type f -print0 | sort -z)
list="${files[*]}"
echo "corpus: ${#files[@]} documents"
compare quorvel_formats_corpus "" \
  "wpd2text CORPUS" "for f in $list; do wpd2text \"\$f\"; done > /dev/null 2>&1" \
  "wpd2html CORPUS" "for f in $list; do wpd2html \"\$f\"; done > /dev/null 2>&1" \
  "quorvel CORPUS" "$q $list > /dev/null 2>&1 || true" \
  "quorvel --format=markdown CORPUS" "$q --format=markdown $list > /dev/null 2>&1 || true" \
  "quorvel --format=html CORPUS" \
  "$q --format=html --overwrite -o $(quoted "$work/site") $list > /dev/null 2>&1 || true" \
  "quorvel --format=jsonl CORPUS" "$q --format=jsonl $list > /dev/null 2>&1 || true"
