#!/usr/bin/env bash
# Sets everything up, starts the local PostgreSQL cluster with the schema loaded (see
# cluster.sh for where it lives), and runs the application (under Xvfb when there is no display)
# with the URL of the program's role. When PostgreSQL is installed already, the cluster starts
# while the set-up checks the packages and the build. A start that fails stops the cluster's
# server if this start started it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cluster_start=""
start_cluster() {
  exec {cluster_out}< <("$root/scripts/cluster.sh" start)
  cluster_start=$!
}
# The cluster start's answer: the URL, then whether it started the server; its status, for a
# start that failed has said why and stopped what it started.
DATABASE_URL=""
cluster_state=""
cluster_status=0
finish_cluster_start() {
  [ -n "$cluster_start" ] || return 0
  { read -r DATABASE_URL && read -r cluster_state; } <&"$cluster_out" || true
  exec {cluster_out}<&-
  wait "$cluster_start" || cluster_status=$?
  cluster_start=""
}
stop_started_cluster() {
  finish_cluster_start
  if [ "$cluster_state" = started ]; then "$root/scripts/cluster.sh" stop >/dev/null 2>&1 || true; fi
}
trap 'stop_started_cluster; exit 1' INT TERM HUP

if [ -x /usr/lib/postgresql/15/bin/postgres ]; then start_cluster; fi
"$root/scripts/setup.sh" wexo-ai || { status=$?; stop_started_cluster; exit "$status"; }
[ -n "$cluster_start" ] || start_cluster
finish_cluster_start
trap - INT TERM HUP
[ "$cluster_status" = 0 ] || exit "$cluster_status"
export DATABASE_URL
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/src/wexo-ai" "$@"
else
  exec xvfb-run -a "$root/build/src/wexo-ai" "$@"
fi
