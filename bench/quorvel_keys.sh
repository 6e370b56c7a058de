#!/usr/bin/env bash
# Times quorvel on a terminal (tmux at 80 x 25) over the WordPerfect 6.0
# document of about 50 MiB that make_samples --big writes:
#   - End on the first page until the last page stands on the screen (wall
#     time, measured from outside by polling the screen, so tmux's own delay
#     is in it: an upper bound);
#   - keys that show pages already rendered (PgUp and PgDn among the pages
#     seen) and keys that move one line (Down and Up): the processor time
#     quorvel spends on each, drawing included, from two runs that differ
#     only in 400 such keys;
#   - once End has completed the page index, going to pages by number
#     anywhere in the document, and PgUp from the last page;
#   - / for a word the document does not hold.
#   bench/quorvel_keys.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
mib=${2:-50}
work=$(mktemp -d)
sock="$work/tmux.sock"
cleanup() { tmux -S "$sock" kill-server 2> /dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

doc="$work/big.wpd"
"$build/bin/make_samples" --big "$doc" "$mib"
echo "document: $(stat -c %s "$doc") bytes"

first="PgD, [End], [Home], N(ext), Q(uit), S(earch), F(ind), h: help"
middle="PgD, [End], PgU, [Home], N(ext), Q(uit), S(earch), F(ind), h: help"
last="PgU, [Home], N(ext), Q(uit), h: help"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Waits until a row of the screen is $1, blanks around it aside.
wait_for() {
  local deadline=$(( $(now_ms) + 60000 ))
  until tmux -S "$sock" capture-pane -p -t t | sed 's/^ *//; s/ *$//' | grep -qxF -- "$1"; do
    if [ "$(now_ms)" -gt "$deadline" ]; then echo "timed out waiting for: $1" >&2; exit 1; fi
  done
}
keys() { tmux -S "$sock" send-keys -t t "$@"; }
# Starts quorvel on the document under /usr/bin/time and waits for its
# first page of text (the summary page comes first).
start() {
  tmux -S "$sock" kill-server 2> /dev/null || true
  rm -f "$work/time.txt"
  tmux -S "$sock" -f /dev/null new-session -d -s t -x 80 -y 25 \
    "LC_ALL=C.UTF-8 /usr/bin/time -f '%U %S' -o '$work/time.txt' '$build/bin/quorvel' '$doc'; sleep 100000"
  wait_for "$first"
  keys PageDown
  wait_for "$middle"
}
# Quits and prints the processor seconds (user + system) of the run.
finish() {
  keys q
  until [ -s "$work/time.txt" ]; do sleep 0.05; done
  awk '{ print $1 + $2 }' "$work/time.txt"
}

start
begin=$(now_ms)
keys End
wait_for "$last"
end_ms=$(( $(now_ms) - begin ))
end_cpu=$(finish)
echo "End on the first page: the last page shown after $end_ms ms" \
  "(the whole run took $end_cpu s of processor time)"

# Ten pages rendered, then back and forth among them: by screens, then by
# lines.
rounds=25
for way in page line; do
  for n in 0 $rounds; do
    start
    keys $(printf 'PageDown %.0s' $(seq 10))
    for _ in $(seq "$n"); do
      if [ "$way" = page ]; then
        keys $(printf 'PageUp %.0s' $(seq 8)) $(printf 'PageDown %.0s' $(seq 8))
      else
        keys $(printf 'Up %.0s' $(seq 8)) $(printf 'Down %.0s' $(seq 8))
      fi
    done
    cpu[$n]=$(finish)
  done
  awk -v a="${cpu[0]}" -v b="${cpu[$rounds]}" -v k=$(( rounds * 16 )) -v w="$way" \
    'BEGIN { printf "one %s back or forth among pages seen: %.2f ms of processor time a key (%d keys)\n", w, (b - a) * 1000 / k, k }'
done

# After End, pages by number all over the document, then PgUp from the end.
jumps=20
for n in 0 $jumps; do
  start
  keys End
  wait_for "$last"
  for k in $(seq "$n"); do
    keys : C-y "$(( (k * 7919) % 20000 + 1 ))" Enter
    keys End PageUp
  done
  cpu[$n]=$(finish)
done
awk -v a="${cpu[0]}" -v b="${cpu[$jumps]}" -v k=$(( jumps * 3 )) \
  'BEGIN { printf "with the index complete, a page by number, End or PgUp: %.2f ms of processor time a key (%d keys)\n", (b - a) * 1000 / k, k }'

# / for a word the document does not hold, from the second page: the
# processor time of the search alone (a run that searches less one that
# does not).
for n in 0 1; do
  start
  if [ "$n" = 1 ]; then
    keys /
    tmux -S "$sock" send-keys -t t -l "zebrawordmissing"
    keys Enter
    wait_for "Pattern not found"
  fi
  cpu[$n]=$(finish)
done
awk -v a="${cpu[0]}" -v b="${cpu[1]}" \
  'BEGIN { printf "/ for a word not in the document: %.2f s of processor time\n", b - a }'
