# Shared by the benchmark scripts: `source "$(dirname "$0")/timing.sh"`.

# time_of COMMAND...: the best wall time of 5 runs, in seconds.
time_of() {
  local best=999
  for _ in 1 2 3 4 5; do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    best=$(echo "$best $(echo "$e - $s" | bc)" | awk '{print ($2 < $1) ? $2 : $1}')
  done
  echo "$best"
}
