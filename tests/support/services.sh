#!/usr/bin/env bash
# Runs a command with the services the tests need: a throwaway PostgreSQL cluster with the
# schema loaded, and a PulseAudio daemon with null sinks. Both end with the command.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/wexo-test.XXXXXX)
chmod 755 "$work"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# PostgreSQL
export WEXO_PG_BIN=/usr/lib/postgresql/15/bin
export WEXO_PG_DATA="$work/pg/data"
export PGHOST="$work/pg" PGPORT=$(free_port) PGUSER=postgres PGDATABASE=postgres
mkdir -p "$PGHOST"
# From /, which postgres can reach when the checkout is private: its tools change back to the
# folder they started in.
as_postgres() { if [ "$(id -u)" = 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi; }
[ "$(id -u)" = 0 ] && chown postgres: "$PGHOST"
as_postgres "$WEXO_PG_BIN/initdb" -D "$WEXO_PG_DATA" -U postgres -A trust -E UTF8 --no-locale --no-sync -N >"$work/initdb.log"
export WEXO_PG_START="-k $PGHOST -p $PGPORT -c listen_addresses=127.0.0.1 -c fsync=off"
as_postgres "$WEXO_PG_BIN/pg_ctl" -D "$WEXO_PG_DATA" -l "$PGHOST/log" -w -o "$WEXO_PG_START" start >/dev/null
psql -q -v ON_ERROR_STOP=1 -f "$root/db/schema.sql" >/dev/null
export DATABASE_URL="postgresql://postgres@127.0.0.1:$PGPORT/postgres"

# Settings of the program under test live in the work folder.
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$HOME/Downloads"

# PulseAudio, in a runtime folder of its own
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export WEXO_PULSE_CONFIG="$root/tests/support/test.pa"
pulseaudio --daemonize=yes --exit-idle-time=-1 -n -F "$WEXO_PULSE_CONFIG" \
  --log-target=file:"$XDG_RUNTIME_DIR/pa.log"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

stop_services() {
  pulseaudio --kill 2>/dev/null || true
  as_postgres "$WEXO_PG_BIN/pg_ctl" -D "$WEXO_PG_DATA" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop_services EXIT
"$@"
