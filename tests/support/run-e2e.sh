#!/usr/bin/env bash
# Runs one end-to-end file. When a page process of the web engine crashed meanwhile, the driver
# has dropped its session and the file cannot go on: it runs once more, and says so.
set -uo pipefail
output=$(mktemp)
trap 'rm -f "$output"' EXIT
node --test "$1" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
if [ "$status" != 0 ] && grep -Eq "The page of window .+ crashed; loading it again$" "$output"; then
  echo "# A page process crashed during the run, which ended its session: the file runs once more."
  node --test "$1"
  status=$?
fi
exit "$status"
