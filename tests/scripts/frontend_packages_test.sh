#!/usr/bin/env bash
# The set-up's rule for the pages' npm packages: npm ci runs when node_modules is missing or the
# lock file or the Node.js major version changed since the last install that succeeded, and
# only then. Runs scripts/frontend-packages.sh on a temporary folder, with a fake npm (which
# logs its calls and fails on request without touching node_modules) and node first on PATH.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/frontend"
cat >"$work/bin/npm" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_NPM_LOG"
if [ "$FAKE_NPM_FAILS" = 1 ]; then echo "npm error the fake install failed" >&2; exit 1; fi
rm -rf node_modules && mkdir node_modules
FAKE
printf '#!/bin/sh\necho "$FAKE_NODE_VERSION"\n' >"$work/bin/node"
chmod +x "$work/bin/npm" "$work/bin/node"
export PATH="$work/bin:$PATH" FAKE_NPM_LOG="$work/npm.log" FAKE_NODE_VERSION=v22.12.0
echo '{"lockfileVersion": 3}' >"$work/frontend/package-lock.json"
cd "$work"

# what | change before the run | npm fails | expected: install, skip or fail
cases=(
  "first run|:|0|install"
  "nothing changed|:|0|skip"
  "lock file changed|echo ' ' >>frontend/package-lock.json|0|install"
  "lock file touched, same content|touch frontend/package-lock.json|0|skip"
  "node_modules removed|rm -rf frontend/node_modules|0|install"
  "Node.js minor version changed|FAKE_NODE_VERSION=v22.14.1|0|skip"
  "Node.js major version changed|FAKE_NODE_VERSION=v24.1.0|0|install"
  "install fails after a lock change|cp frontend/package-lock.json before; echo ' ' >>frontend/package-lock.json|1|fail"
  "lock file back as it was before the failed install|cp before frontend/package-lock.json|0|install"
  "nothing changed after it|:|0|skip"
)
failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r what change fails expected <<<"$row"
  eval "$change"
  : >"$FAKE_NPM_LOG"
  status=0
  FAKE_NPM_FAILS=$fails "$root/scripts/frontend-packages.sh" "$work/frontend" >out 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    got=fail
    grep -q "the fake install failed" out || got="fail without npm's message"
  elif [ -s "$FAKE_NPM_LOG" ]; then
    got=install
    grep -qx "ci --no-audit --no-fund" "$FAKE_NPM_LOG" || got="install by $(cat "$FAKE_NPM_LOG")"
  else
    got=skip
  fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL $what: expected $expected, got $got"; sed 's/^/  /' out; failures=$((failures + 1))
  else
    echo "ok   $what: $got"
  fi
done
[ "$failures" = 0 ]
