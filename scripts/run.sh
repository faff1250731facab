#!/usr/bin/env bash
# Sets everything up, starts a local PostgreSQL cluster under .pgdata/ with the schema loaded,
# and runs the application (under Xvfb when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" wexo-ai

pgbin=/usr/lib/postgresql/15/bin
data="$root/.pgdata"
port=${WEXO_PG_PORT:-54330}
as_postgres() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
if [ ! -f "$data/cluster/PG_VERSION" ]; then
  mkdir -p "$data"
  [ "$(id -u)" = 0 ] && chown postgres: "$data"
  as_postgres "$pgbin/initdb" -D "$data/cluster" -U postgres -A trust -E UTF8 --no-locale >/dev/null
fi
if ! as_postgres "$pgbin/pg_ctl" -D "$data/cluster" status >/dev/null 2>&1; then
  as_postgres "$pgbin/pg_ctl" -D "$data/cluster" -l "$data/server.log" -w \
    -o "-k $data -p $port -c listen_addresses=127.0.0.1" start >/dev/null
fi
psql_local() { psql -h "$data" -p "$port" -U postgres -d postgres -qtA "$@"; }
if [ "$(psql_local -c "SELECT to_regclass('public.users') IS NULL")" = t ]; then
  psql_local -v ON_ERROR_STOP=1 -f "$root/db/schema.sql" >/dev/null
fi

export DATABASE_URL="postgresql://postgres@127.0.0.1:$port/postgres"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/src/wexo-ai" "$@"
else
  exec xvfb-run -a "$root/build/src/wexo-ai" "$@"
fi
