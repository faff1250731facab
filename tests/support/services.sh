#!/usr/bin/env bash
# Runs a command with the services the tests need: a throwaway PostgreSQL cluster with the
# schema and the program's role loaded, and a PulseAudio daemon with null sinks. Both end with
# the command. Where the machine allows it, the services and the command run in a network
# namespace of their own, with loopback only, so that no other account reaches their ports.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

# WEXO_TEST_NETWORK tells the tree which namespace it got; WEXO_HOST_NETWORK names the host's,
# kept by this script's first process, which waits for the rest.
if [ -z "${WEXO_TEST_NETWORK:-}" ]; then
  if [ "$(id -u)" = 0 ]; then
    private=(unshare --net -- bash -c 'ip link set lo up && exec "$@"' private)
  else
    # Root of a user namespace of its own may bring loopback up; a nested one maps the caller
    # back, since PostgreSQL refuses to run as root.
    private=(unshare --user --map-root-user --net -- bash -c \
      'ip link set lo up && exec unshare --user --map-user="$1" --map-group="$2" -- "${@:3}"' \
      private "$(id -u)" "$(id -g)")
  fi
  if "${private[@]}" true 2>/dev/null; then
    echo "test services: in a private network namespace" >&2
    status=0
    WEXO_TEST_NETWORK=private WEXO_HOST_NETWORK=/proc/$$/ns/net "${private[@]}" "$0" "$@" || status=$?
    exit "$status"
  fi
  echo "test services: unshare failed, so they run in the host's network namespace, on loopback only, where other local accounts reach their ports" >&2
  export WEXO_TEST_NETWORK=host
fi

work=$(mktemp -d /tmp/wexo-test.XXXXXX)
# PostgreSQL's folder only its owner enters: postgres when root runs the tests.
export PGHOST=$(mktemp -d /tmp/wexo-test-pg.XXXXXX)
export WEXO_PG_BIN=/usr/lib/postgresql/15/bin WEXO_PG_DATA="$PGHOST/data"
export XDG_RUNTIME_DIR="$work/run"
# From /, which postgres can reach when the checkout is private: its tools change back to the
# folder they started in.
as_postgres() { if [ "$(id -u)" = 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi; }
stop_services() {
  pulseaudio --kill 2>/dev/null || true
  as_postgres "$WEXO_PG_BIN/pg_ctl" -D "$WEXO_PG_DATA" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work" "$PGHOST"
}
trap stop_services EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# PostgreSQL asks a password on TCP and the socket alike. The passwords are made for this run
# and kept only in the password file, which the caller may place (WEXO_TEST_PASSFILE) to search
# the output for them afterwards.
export PGPORT=$(free_port) PGUSER=postgres PGDATABASE=postgres
export PGPASSFILE=${WEXO_TEST_PASSFILE:-$work/pgpass}
admin_password=$(openssl rand -hex 24)
app_password=$(openssl rand -hex 24)
(umask 077 && printf '*:%s:*:postgres:%s\n*:%s:*:wexo_app:%s\n' \
  "$PGPORT" "$admin_password" "$PGPORT" "$app_password" >"$PGPASSFILE")
[ "$(id -u)" = 0 ] && chown postgres: "$PGHOST"
(umask 077 && printf '%s\n' "$admin_password" >"$PGHOST/pwfile")
[ "$(id -u)" = 0 ] && chown postgres: "$PGHOST/pwfile"
as_postgres "$WEXO_PG_BIN/initdb" -D "$WEXO_PG_DATA" -U postgres --pwfile="$PGHOST/pwfile" \
  -A scram-sha-256 -E UTF8 --no-locale --no-sync -N >"$work/initdb.log"
rm "$PGHOST/pwfile"
export WEXO_PG_START="-k $PGHOST -p $PGPORT -c listen_addresses=127.0.0.1 -c fsync=off"
as_postgres "$WEXO_PG_BIN/pg_ctl" -D "$WEXO_PG_DATA" -l "$PGHOST/log" -w -o "$WEXO_PG_START" start >/dev/null
psql -q -v ON_ERROR_STOP=1 -f "$root/db/schema.sql" -f "$root/db/app-role.sql" >/dev/null
# On stdin, and kept out of the server's log should it fail.
psql -q -v ON_ERROR_STOP=1 >/dev/null <<<"SET log_min_error_statement = panic;
ALTER ROLE wexo_app PASSWORD '$app_password';"
export DATABASE_URL="postgresql://wexo_app@127.0.0.1:$PGPORT/postgres"
export WEXO_ADMIN_DATABASE_URL="postgresql://postgres@127.0.0.1:$PGPORT/postgres"

# Settings of the program under test live in the work folder.
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$HOME/Downloads"

# PulseAudio, in a runtime folder of its own
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export WEXO_PULSE_CONFIG="$root/tests/support/test.pa"
pulseaudio --daemonize=yes --exit-idle-time=-1 -n -F "$WEXO_PULSE_CONFIG" \
  --log-target=file:"$XDG_RUNTIME_DIR/pa.log"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

"$@"
