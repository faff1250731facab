#!/usr/bin/env bash
# The set-up's choice of Node.js: a node binary is asked whether the build tools accept it only
# when that binary (its path, inode or change time) was not seen before, and one found too old
# gives way to the one in .node/. Sources scripts/node-env.sh with fake node binaries, each of
# which logs its calls and answers what the file beside it says.
set -euo pipefail
tree=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
system="$work/bin" local_node="$work/.node/node_modules/node/bin" other="$work/other"
mkdir -p "$system" "$local_node" "$other"
for folder in "$system" "$local_node" "$other"; do
  cat >"$folder/node" <<'FAKE'
#!/bin/sh
echo "$0 $1" >>"$FAKE_NODE_LOG"
cat "$(dirname "$0")/answer"
FAKE
  chmod +x "$folder/node"
  echo v22.12.0 >"$folder/answer"
done
export FAKE_NODE_LOG="$work/node.log"
cd "$work"

# what | change before | PATH's first folder | expected version | expected binaries asked
cases=(
  "first use|:|$system|v22.12.0|$system/node"
  "the same binary again|:|$system|v22.12.0|"
  "the binary replaced|cp $system/node $work/new && mv $work/new $system/node|$system|v22.12.0|$system/node"
  "its mode changed|chmod 700 $system/node|$system|v22.12.0|$system/node"
  "another binary first on PATH|:|$other|v22.12.0|$other/node"
  "the first one again|:|$system|v22.12.0|"
  "one too old, then the one in .node/|echo too-old >$other/answer; touch $other/node; chmod 755 $other/node|$other|v22.12.0|$other/node $local_node/node"
  "both seen before|:|$other|v22.12.0|"
)
failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r what change first expected_version expected_asked <<<"$row"
  eval "$change"
  : >"$FAKE_NODE_LOG"
  got_version=$(PATH="$first:$PATH" root="$work" bash -c '. "$0" && echo "$node_version"' \
    "$tree/scripts/node-env.sh" 2>&1) || got_version="failed: $got_version"
  asked=$(awk '$2 == "-e" { printf "%s%s", sep, $1; sep = " " }' "$FAKE_NODE_LOG")
  if [ "$got_version" != "$expected_version" ] || [ "$asked" != "$expected_asked" ]; then
    echo "FAIL $what: expected $expected_version asking '$expected_asked', got $got_version asking '$asked'"
    failures=$((failures + 1))
  else
    echo "ok   $what"
  fi
done
[ "$failures" = 0 ]
