#!/usr/bin/env bash
# Times a start of the run command with nothing changed against the program alone, both under
# xvfb-run with no display, each up to the program's line "Database connected successfully!",
# in pairs. Optional argument: the number of pairs (default 5). Uses the checkout's own cluster.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
unset DISPLAY WAYLAND_DISPLAY

# Seconds from the command's start to the line; the command's process group ends then.
seconds_to_line() {
  local fifo start line
  fifo=$(mktemp -u /tmp/wexo-bench.XXXXXX)
  mkfifo "$fifo"
  start=$(date +%s%N)
  setsid "$@" >"$fifo" 2>/dev/null &
  local group=$!
  while IFS= read -r line; do
    [ "$line" = "Database connected successfully!" ] && break
  done <"$fifo"
  local end
  end=$(date +%s%N)
  kill -- -"$group" 2>/dev/null || true
  wait "$group" 2>/dev/null || true
  rm -f "$fifo"
  printf '%d.%03d' $(((end - start) / 1000000000)) $(((end - start) / 1000000 % 1000))
}

# The first start builds and makes what is missing; it is not counted.
url=$(scripts/cluster.sh start)
url=${url%%$'\n'*}
seconds_to_line scripts/run.sh >/dev/null
echo "pair  run.sh  program alone"
for i in $(seq "${1:-5}"); do
  run=$(seconds_to_line scripts/run.sh)
  alone=$(seconds_to_line env DATABASE_URL="$url" xvfb-run -a build/src/wexo-ai)
  echo "$i     $run   $alone"
done
