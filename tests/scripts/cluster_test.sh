#!/usr/bin/env bash
# The run command's cluster as root: one that an earlier start made open to every local account
# (trust), with a user and notes, is converted to passwords by the next start, also after
# starts that could not finish the conversion; afterwards another account gets in as no role,
# the program's role may not run programs or DDL, the files are private, a second start
# changes nothing, and a password file that is missing or not private stops the start.
# Usage: cluster_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" = 0 ] || { echo "runs as root only"; exit 77; }
pgbin=/usr/lib/postgresql/15/bin

work=$(mktemp -d)
chmod 700 "$work"
checkout="$work/wexo-ai"
mkdir -p "$checkout"
cp -r "$root/scripts" "$root/db" "$checkout/"
WEXO_PG_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
export WEXO_PG_PORT
cluster_sh="$checkout/scripts/cluster.sh"
folder=$("$cluster_sh" folder)
cluster="$folder/cluster"
passfile="$folder.pgpass"
as_postgres() { (cd / && runuser -u postgres -- "$@"); }

session=""
clean_up() {
  if [ -n "$session" ]; then kill "$session" 2>/dev/null || true; fi
  as_postgres "$pgbin/pg_ctl" -D "$cluster" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$folder" "$passfile" "$work"
}
trap clean_up EXIT
: >"$work/start.log"

# Each step needs the ones before it: the first that fails ends the test.
check() {
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; sed 's/^/  /' "$work/start.log"; exit 1; fi
}

# As the start command of before made it: trust for everyone, the schema loaded.
trust_psql() { psql -h 127.0.0.1 -p "$WEXO_PG_PORT" -U postgres -d postgres -qtAX "$@"; }
start_old_way() {
  as_postgres "$pgbin/pg_ctl" -D "$cluster" -l "$folder/server.log" -w \
    -o "-p $WEXO_PG_PORT -c listen_addresses=127.0.0.1 -k ''" start >/dev/null
}
make_old_cluster() {
  mkdir -p "$folder"
  chown postgres: "$folder"
  chmod 700 "$folder"
  as_postgres "$pgbin/initdb" -D "$cluster" -U postgres -A trust -E UTF8 --no-locale >/dev/null
  start_old_way
  trust_psql -v ON_ERROR_STOP=1 -f "$root/db/schema.sql"
  trust_psql -c "INSERT INTO users (id, email, username, password, is_verified, is_active)
    VALUES ('user_0a1b2c', 'ada@example.com', 'ada', 'hash', true, true)"
  trust_psql -c "INSERT INTO notes (user_id, title) VALUES ('user_0a1b2c', 'one'), ('user_0a1b2c', 'two')"
}

start() { "$cluster_sh" start >"$work/start.log" 2>&1; }
fails_saying() { ! start && grep -Eq -- "$1" "$work/start.log"; }
stopped() { ! as_postgres "$pgbin/pg_ctl" -D "$cluster" status >/dev/null 2>&1; }
trusting() { grep -Eq '^[^#].*[[:space:]]trust$' "$cluster/pg_hba.conf"; }
admin() { "$cluster_sh" psql -qtAX -c "$1"; }
rows_kept() { [ "$(admin "SELECT (SELECT count(*) FROM users) || ' ' || (SELECT count(*) FROM notes)")" = "1 2" ]; }
app_url() { grep -m1 '^postgresql://' "$work/start.log"; }
as_app() { psql "$(app_url)" -qtAX -c "$1" 2>&1; }
session_ended() {
  for _ in $(seq 100); do kill -0 "$session" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
# Another local account, as each role, with no password of its own to give.
others_refused() {
  local role out
  for role in postgres wexo_app; do
    out=$(runuser -u nobody -- psql -w -h 127.0.0.1 -p "$WEXO_PG_PORT" -U "$role" -d postgres \
      -c 'SELECT 1' </dev/null 2>&1) && return 1
    grep -Eq 'password authentication failed|no password supplied' <<<"$out" || { echo "$out"; return 1; }
  done
}
state() { md5sum "$cluster/pg_hba.conf" "$passfile"; }
mode_of() { stat -c '%a %U' "$1"; }
file_state() { stat -c '%a %U %F' "$passfile" 2>/dev/null || echo missing; }
# Neither password in the start's output or the server's log.
no_password_shown() {
  local secret
  for secret in $(cut -d: -f5 "$passfile"); do
    ! grep -qF -- "$secret" "$work/start.log" "$folder/server.log" || return 1
  done
}

# A cluster that only its passwords open, and a program's role without DDL.
is_private() {
  check "another local account is refused as postgres and as wexo_app" others_refused
  check "the cluster's folders are 0700" test "$(mode_of "$folder") $(mode_of "$cluster")" = "700 postgres 700 postgres"
  check "the password file is 0600 and root's" test "$(mode_of "$passfile")" = "600 root"
  check "no password in the start's output or the server's log" no_password_shown
  before=$(state)
  check "a second start succeeds" start
  check "and changes neither pg_hba.conf nor the password file" test "$(state)" = "$before"

  check "the program's role reads its tables" grep -Eqx '[0-9]+' <<<"$(as_app "SELECT count(*) FROM notes")"
  check "the program's role may not run a program" \
    grep -q "must be superuser or have privileges of the pg_execute_server_program role" \
    <<<"$(as_app "COPY (SELECT 1) TO PROGRAM 'id'")"
  check "the program's role may not drop a table" grep -q "must be owner of table notes" <<<"$(as_app "DROP TABLE notes")"
  check "the program's role may not create a table" \
    grep -q "permission denied for schema public" <<<"$(as_app "CREATE TABLE x ()")"
}

make_old_cluster
as_postgres "$pgbin/pg_ctl" -D "$cluster" -m fast -w stop >/dev/null
chmod 500 "$cluster"
check "a read-only cluster folder stops the conversion, naming it" \
  fails_saying "$cluster is read-only.*data as it was"
check "the cluster is left stopped, with trust as before" eval 'stopped && trusting'
chmod 700 "$cluster"

# pg_hba.conf cannot be replaced: the conversion stops after the password was set.
mkdir "$cluster/pg_hba.conf.new"
check "a pg_hba.conf that cannot be written stops the conversion, naming it" \
  fails_saying "cannot write $cluster/pg_hba.conf"
check "the cluster is left stopped" stopped
rmdir "$cluster/pg_hba.conf.new"
passwords=$(md5sum <"$passfile")

start_old_way
trust_psql -c "SELECT pg_sleep(600)" >/dev/null 2>&1 &
session=$!
for _ in $(seq 100); do
  [ "$(trust_psql -c "SELECT count(*) FROM pg_stat_activity WHERE query LIKE 'SELECT pg_sleep%'")" = 1 ] && break
  sleep 0.1
done
check "the next start finishes the conversion" start
check "with the passwords of the start before" test "$(md5sum <"$passfile")" = "$passwords"
check "every row is kept" rows_kept
check "the session opened under trust did not survive" session_ended
is_private

# what | change | undo | the message
cases=(
  "missing|mv \"\$passfile\" \"\$work/kept\"|mv \"\$work/kept\" \"\$passfile\"|password file $passfile is missing.*remove $folder"
  "readable by the group|chmod 640 \"\$passfile\"|chmod 600 \"\$passfile\"|password file $passfile may be read by other accounts \\(mode 640\\)\\. Run chmod 600"
  "readable by all|chmod 604 \"\$passfile\"|chmod 600 \"\$passfile\"|password file $passfile may be read by other accounts \\(mode 604\\)"
  "another account's|chown nobody \"\$passfile\"|chown root \"\$passfile\"|password file $passfile belongs to another account"
  "a folder in its place|mv \"\$passfile\" \"\$work/kept\"; mkdir \"\$passfile\"|rmdir \"\$passfile\"; mv \"\$work/kept\" \"\$passfile\"|password file $passfile cannot be read"
)
for row in "${cases[@]}"; do
  IFS='|' read -r what change undo message <<<"$row"
  eval "$change"
  before=$(file_state)
  check "a password file $what stops the start, naming it" fails_saying "$message"
  check "and is left as it was" test "$(file_state)" = "$before"
  eval "$undo"
done
check "with it mended the start succeeds again" start
check "the data is kept" rows_kept

as_postgres "$pgbin/pg_ctl" -D "$cluster" -m fast -w stop >/dev/null
rm -rf "$folder" "$passfile"
check "a start with no cluster makes one" start
is_private
