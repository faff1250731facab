#!/usr/bin/env bash
# The run command as root from a checkout in a folder that only root can enter, as in root's home
# folder: its cluster lives where the server, run as postgres, reaches it, the program connects
# to it as its own role and shows its window, the cluster keeps running after the window closes, the README's
# stop command stops it, and the next start uses it again. The checkout holds this tree's
# scripts and schema; its build output and npm packages are this tree's, linked, so that the
# set-up finds nothing to do instead of building everything a second time.
# Usage: run_command_test.sh <build folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: run_command_test.sh <build folder>}" && pwd)
[ "$(id -u)" = 0 ] || { echo "runs as root only"; exit 77; }
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a "$0" "$@"

work=$(mktemp -d)
chmod 700 "$work"
checkout="$work/wexo-ai"
mkdir -p "$checkout/frontend"
cp -r "$root/scripts" "$root/db" "$checkout/"
cp "$root/frontend/package-lock.json" "$checkout/frontend/"
ln -s "$build" "$checkout/build"
ln -s "$root/frontend/node_modules" "$checkout/frontend/node_modules"
if [ -d "$root/.node" ]; then ln -s "$root/.node" "$checkout/.node"; fi
WEXO_PG_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
export WEXO_PG_PORT XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
folder=$("$checkout/scripts/cluster.sh" folder)
psql_cluster() { "$checkout/scripts/cluster.sh" psql -qtAX "$@"; }
pg_ctl_cluster() { (cd / && runuser -u postgres -- /usr/lib/postgresql/15/bin/pg_ctl -D "$folder/cluster" "$@"); }

program=""
end_program() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
  program=""
}
clean_up() {
  end_program
  pg_ctl_cluster -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$folder" "$folder.pgpass" "$work"
}
trap clean_up EXIT

# Each step needs the ones before it: the first that fails ends the test.
check() {
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; exit 1; fi
}

# Whether the process shows its main window: mapped, with the program's title and its pid.
shows_window() {
  local id
  for id in $(xwininfo -root -tree | awk '/"Wexo.ai - AI-Powered Workspace"/ { print $1 }'); do
    xprop -id "$id" _NET_WM_PID | grep -q "= $1$" && xwininfo -id "$id" | grep -q IsViewable && return 0
  done
  return 1
}

# Runs the run command until the program's window shows, for two minutes at most.
run_until_window() {
  "$checkout/scripts/run.sh" >"$work/run.log" 2>&1 &
  program=$!
  for _ in $(seq 1200); do
    if shows_window "$program"; then return 0; fi
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  sed 's/^/  /' "$work/run.log"
  return 1
}

connected() { grep -q "^Database schema already exists. Skipping migrations.$" "$work/run.log"; }
answers() { [ "$(psql_cluster -c "SELECT 1")" = 1 ]; }
stopped() { ! pg_ctl_cluster status >/dev/null 2>&1; }
kept() { [ "$(psql_cluster -c "SELECT to_regclass('public.kept') IS NOT NULL")" = t ]; }

check "the first start shows the window" run_until_window
check "the program reached the cluster, with the schema loaded" connected
check "as its own role" test "$(psql_cluster -c "SELECT DISTINCT usename FROM pg_stat_activity WHERE datname = 'postgres' AND pid <> pg_backend_pid()")" = wexo_app
check "the cluster lives outside the checkout, the postgres user's" \
  test "$(stat -c %U "$folder/cluster")" = postgres -a ! -e "$checkout/.pgdata"
psql_cluster -c "CREATE TABLE kept ()"
end_program
check "the cluster keeps running after the window closes" answers
check "the stop command stops it" "$checkout/scripts/cluster.sh" stop
check "it is stopped" stopped
check "the next start shows the window" run_until_window
check "it uses the same cluster" kept
