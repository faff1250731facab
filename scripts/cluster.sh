#!/usr/bin/env bash
# The run command's PostgreSQL cluster, kept between runs and listening on 127.0.0.1 only.
#   cluster.sh start   makes it when missing, starts it when stopped, loads db/schema.sql into
#                      an empty database, and prints the database's URL
#   cluster.sh stop    stops it
#   cluster.sh folder  prints the folder that holds it
# Its server must reach that folder as the user it runs as. A user's own server does under
# .pgdata/ in the checkout. Root runs it as postgres, which may not reach a private checkout
# (root's home folder is 0700), so root's cluster lives under /var/lib/wexo-ai/, in a folder
# named by the checkout's path: one a checkout. A cluster an earlier start made under .pgdata/
# stays in use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
pgbin=/usr/lib/postgresql/15/bin
port=${WEXO_PG_PORT:-54330}
as_root() { [ "$(id -u)" = 0 ]; }
# From /, which postgres can reach: its tools change back to the folder they started in.
as_postgres() { if as_root; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi; }

folder="$root/.pgdata"
if as_root && [ ! -f "$folder/cluster/PG_VERSION" ]; then
  name=$(printf %s "$root" | sha256sum)
  folder="/var/lib/wexo-ai/${name:0:16}"
fi
cluster="$folder/cluster"

start() {
  if [ ! -f "$cluster/PG_VERSION" ]; then
    mkdir -p "$folder"
    as_root && chown postgres: "$folder" && chmod 700 "$folder"
    as_postgres "$pgbin/initdb" -D "$cluster" -U postgres -A trust -E UTF8 --no-locale >/dev/null
  fi
  # TCP alone: a socket under the checkout could pass the length a socket's path may have.
  if ! as_postgres "$pgbin/pg_ctl" -D "$cluster" status >/dev/null 2>&1; then
    as_postgres "$pgbin/pg_ctl" -D "$cluster" -l "$folder/server.log" -w \
      -o "-p $port -c listen_addresses=127.0.0.1 -k ''" start >/dev/null
  fi
  local psql=(psql -h 127.0.0.1 -p "$port" -U postgres -d postgres -qtA)
  if [ "$("${psql[@]}" -c "SELECT to_regclass('public.users') IS NULL")" = t ]; then
    "${psql[@]}" -v ON_ERROR_STOP=1 -f "$root/db/schema.sql" >/dev/null
  fi
  echo "postgresql://postgres@127.0.0.1:$port/postgres"
}

case "${1:-}" in
  start) start ;;
  stop) as_postgres "$pgbin/pg_ctl" -D "$cluster" stop ;;
  folder) echo "$folder" ;;
  *) echo "usage: scripts/cluster.sh start|stop|folder" >&2; exit 2 ;;
esac
