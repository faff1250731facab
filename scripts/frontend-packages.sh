#!/usr/bin/env bash
# Installs the pages' npm packages (npm ci) into <frontend>/node_modules unless its stamp says
# that this lock file was installed under this Node.js major version (native modules are built
# for one). The stamp is written only after an install that succeeded. The version of the node
# on PATH is asked of it unless the caller, who knows it, gives it.
set -euo pipefail
frontend=${1:?usage: frontend-packages.sh <frontend folder> [node version]}
stamp="$frontend/node_modules/.install-stamp"
lock_hash=$(sha256sum <"$frontend/package-lock.json")
node_version=${2:-$(node --version)}
wanted="${lock_hash%% *} node ${node_version%%.*}"
installed=""
read -r installed 2>/dev/null <"$stamp" || true
[ "$installed" = "$wanted" ] && exit 0
rm -f "$stamp"
(cd "$frontend" && npm ci --no-audit --no-fund)
echo "$wanted" >"$stamp"
