#!/usr/bin/env bash
# Installs the pages' npm packages (npm ci) into <frontend>/node_modules unless its stamp says
# that this lock file was installed under this Node.js major version (native modules are built
# for one). The stamp is written only after an install that succeeded.
set -euo pipefail
frontend=${1:?usage: frontend-packages.sh <frontend folder>}
stamp="$frontend/node_modules/.install-stamp"
lock_hash=$(sha256sum <"$frontend/package-lock.json")
node_version=$(node --version)
wanted="${lock_hash%% *} node ${node_version%%.*}"
[ "$(cat "$stamp" 2>/dev/null)" = "$wanted" ] && exit 0
rm -f "$stamp"
(cd "$frontend" && npm ci --no-audit --no-fund)
echo "$wanted" >"$stamp"
