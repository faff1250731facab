#!/usr/bin/env bash
# Sets everything up, starts the local PostgreSQL cluster with the schema loaded (see
# cluster.sh for where it lives), and runs the application (under Xvfb when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" wexo-ai
DATABASE_URL=$("$root/scripts/cluster.sh" start)
export DATABASE_URL
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/src/wexo-ai" "$@"
else
  exec xvfb-run -a "$root/build/src/wexo-ai" "$@"
fi
