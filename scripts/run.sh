#!/usr/bin/env bash
# Sets everything up, starts the local PostgreSQL cluster with the schema loaded (see
# cluster.sh for where it lives), and runs the application (under Xvfb when there is no display)
# with the URL of the program's role. When PostgreSQL is installed already, the cluster starts
# while the set-up checks the packages and the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
start_cluster() {
  exec {url}< <("$root/scripts/cluster.sh" start)
  cluster_start=$!
}
cluster_start=""
if [ -x /usr/lib/postgresql/15/bin/postgres ]; then start_cluster; fi
"$root/scripts/setup.sh" wexo-ai
[ -n "$cluster_start" ] || start_cluster
read -r DATABASE_URL <&"$url" || true
exec {url}<&-
# Its status: a start that failed has said why.
wait "$cluster_start"
export DATABASE_URL
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/src/wexo-ai" "$@"
else
  exec xvfb-run -a "$root/build/src/wexo-ai" "$@"
fi
