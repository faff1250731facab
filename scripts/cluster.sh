#!/usr/bin/env bash
# The run command's PostgreSQL cluster, kept between runs, listening on 127.0.0.1 only, where
# every connection proves a password.
#   cluster.sh start   makes it when missing, starts it when stopped, loads db/schema.sql into
#                      an empty database and db/app-role.sql, and prints the program's URL, as
#                      the role wexo_app
#   cluster.sh stop    stops it
#   cluster.sh psql    runs psql on it as the administrative role postgres (arguments follow)
#   cluster.sh folder  prints the folder that holds it
# Its server must reach that folder as the user it runs as. A user's own server does under
# .pgdata/ in the checkout. Root runs it as postgres, which may not reach a private checkout
# (root's home folder is 0700), so root's cluster lives under /var/lib/wexo-ai/, in a folder
# named by the checkout's path: one a checkout. A cluster an earlier start made under .pgdata/
# stays in use.
# The passwords of postgres and wexo_app are generated with the cluster and kept in libpq's
# password file <folder>.pgpass, which only the user who ran the command may read: beside the
# folder, since root's folder belongs to postgres. The URLs name it; no password is ever on a
# command line. A cluster an earlier start made open to every local account is converted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
pgbin=/usr/lib/postgresql/15/bin
port=${WEXO_PG_PORT:-54330}
as_root() { [ "$EUID" = 0 ]; }
# From /, which postgres can reach: its tools change back to the folder they started in.
as_postgres() { if as_root; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi; }
fail() { echo "scripts/cluster.sh: $*" >&2; exit 1; }

folder="$root/.pgdata"
if as_root && [ ! -f "$folder/cluster/PG_VERSION" ]; then
  name=$(printf %s "$root" | sha256sum)
  folder="/var/lib/wexo-ai/${name:0:16}"
fi
cluster="$folder/cluster"
passfile="$folder.pgpass"

# The password file's path as a URL's query value: every byte percent-encoded but the
# unreserved ones and "/".
query_value() {
  local LC_ALL=C char i
  query=""
  for ((i = 0; i < ${#passfile}; i++)); do
    char=${passfile:i:1}
    case $char in
      [A-Za-z0-9/._~-]) query+=$char ;;
      *) printf -v char '%%%02X' "'$char"; query+=$char ;;
    esac
  done
}
query_value
admin_url="postgresql://postgres@127.0.0.1:$port/postgres?passfile=$query"
app_url="postgresql://wexo_app@127.0.0.1:$port/postgres?passfile=$query"

random_password() { od -An -N24 -tx1 /dev/urandom | tr -d ' \n'; }
# Written whole or not at all; mktemp makes the file private to this user.
write_passfile() {
  local new
  new=$(mktemp "$passfile.XXXXXX") || fail "cannot write the password file $passfile"
  printf '127.0.0.1:*:*:%s:%s\n' postgres "$(random_password)" wexo_app "$(random_password)" >"$new"
  mv "$new" "$passfile"
}
check_passfile() {
  [ -e "$passfile" ] || fail "the password file $passfile is missing: the cluster in $folder" \
    "cannot be reached without it. Put it back, or remove $folder to start again with an empty" \
    "database."
  [ -f "$passfile" ] && [ -r "$passfile" ] || fail "the password file $passfile cannot be read"
  local owner mode
  read -r owner mode < <(stat -c '%u %a' "$passfile")
  [ "$owner" = "$EUID" ] || fail "the password file $passfile belongs to another account: it must be yours"
  if (( 8#$mode & 8#077 )); then
    fail "the password file $passfile may be read by other accounts (mode $mode). Run" \
      "chmod 600 $passfile and start again; change the passwords if another account read it."
  fi
}
# The role's password, from the password file, into the variable secret.
read_password() {
  local host port_field database role
  while IFS=: read -r host port_field database role secret; do
    if [ "$role" = "$1" ] && [ -n "$secret" ]; then return; fi
  done <"$passfile"
  fail "the password file $passfile has no password for $1"
}
alter_password() { printf "ALTER ROLE %s PASSWORD '%s';\n" "$1" "${2//\'/\'\'}"; }

# As pg_ctl status tells it, without starting pg_ctl: its pid file names a live process.
running() {
  local pid
  { read -r pid <"$cluster/postmaster.pid"; } 2>/dev/null && kill -0 "$pid" 2>/dev/null
}
stop_server() { if running; then as_postgres "$pgbin/pg_ctl" -D "$cluster" -m fast -w stop >/dev/null; fi; }
# TCP alone: a socket under the checkout could pass the length a socket's path may have.
start_server() {
  as_postgres "$pgbin/pg_ctl" -D "$cluster" -l "$folder/server.log" -w \
    -o "-p $port -c listen_addresses=127.0.0.1 -k ''" start >/dev/null
}
# Whether a line of pg_hba.conf lets a connection in with no password.
trusts() {
  [ -r "$cluster/pg_hba.conf" ] || fail "cannot read $cluster/pg_hba.conf"
  local line
  while read -r line; do
    [[ $line =~ ^[^#].*[[:space:]]trust([[:space:]]|$) ]] && return 0
  done <"$cluster/pg_hba.conf"
  return 1
}

make_cluster() {
  mkdir -p "$folder"
  chmod 700 "$folder"
  if as_root; then chown postgres: "$folder"; fi
  write_passfile
  local secret
  read_password postgres
  # The password reaches initdb through a pipe that its own user opened.
  printf '%s\n' "$secret" | as_postgres sh -c 'cat | "$0" "$@" --pwfile=/dev/stdin' "$pgbin/initdb" \
    -D "$cluster" -U postgres --auth=scram-sha-256 -E UTF8 --no-locale >/dev/null
}

# A cluster made with trust: restarted with no TCP listener and its socket in a private folder,
# so that no one else gets in and no session from before survives; postgres gets its password
# there, and pg_hba.conf is written once the server is down. A start stopped at any point leaves
# the data as it was and trust in pg_hba.conf, so the next start converts it again.
convert() {
  echo "scripts/cluster.sh: the cluster in $folder let every local account in; it now asks for" \
    "the passwords in $passfile" >&2
  if ! as_postgres test -w "$cluster"; then
    # Its server cannot remove its pid file there: no waiting for that.
    if running; then as_postgres "$pgbin/pg_ctl" -D "$cluster" -m fast -W stop >/dev/null; fi
    fail "the cluster's folder $cluster is read-only to its server, so the cluster could not be" \
      "converted. It is stopped, its data as it was: make the folder writable and start again."
  fi
  stop_server || fail "cannot stop the cluster in $folder to convert it; its data is as it was"
  chmod 700 "$folder"
  [ -e "$passfile" ] || write_passfile
  check_passfile
  local secret
  read_password postgres
  sockets=$(mktemp -d /tmp/wexo-pg.XXXXXX)
  if as_root; then chown postgres: "$sockets"; fi
  trap 'stop_server >/dev/null 2>&1 || true; rm -rf "$sockets"' EXIT
  trap 'exit 1' INT TERM HUP
  local options="-p $port -c listen_addresses='' -k $sockets -c log_statement=none"
  options+=" -c log_min_duration_statement=-1 -c log_min_error_statement=panic"
  as_postgres "$pgbin/pg_ctl" -D "$cluster" -l "$folder/server.log" -w -o "$options" start >/dev/null ||
    fail "the cluster in $folder could not be started to convert it; its data is as it was." \
      "Mend the cause above (a read-only folder?) and start again."
  alter_password postgres "$secret" |
    "$pgbin/psql" -h "$sockets" -p "$port" -U postgres -d postgres -qX -v ON_ERROR_STOP=1 >/dev/null
  stop_server
  trap - EXIT INT TERM HUP
  rm -rf "$sockets"
  as_postgres sh -c 'umask 077 && cat >"$0.new" && mv "$0.new" "$0"' "$cluster/pg_hba.conf" <<'HBA' ||
# Every connection proves its password.
local   all             all                                     scram-sha-256
host    all             all             127.0.0.1/32            scram-sha-256
host    all             all             ::1/128                 scram-sha-256
local   replication     all                                     scram-sha-256
host    replication     all             127.0.0.1/32            scram-sha-256
host    replication     all             ::1/128                 scram-sha-256
HBA
    fail "cannot write $cluster/pg_hba.conf; its data is as it was. Mend that and start again."
}

# The schema into an empty database, the program's role at every start, and the role's password
# when it has none, in one transaction; that statement is kept out of the server's log.
load() {
  local secret
  read_password wexo_app
  {
    printf '%s\n' "SELECT to_regclass('public.users') IS NULL AS empty \\gset" '\if :empty' \
      '\i :schema' '\endif' '\i :app_role' \
      "SELECT rolpassword IS NULL AS unset FROM pg_authid WHERE rolname = 'wexo_app' \\gset" \
      '\if :unset' "SET log_statement = 'none'; SET log_min_duration_statement = -1;" \
      "SET log_min_error_statement = 'panic';"
    alter_password wexo_app "$secret"
    echo '\endif'
  } | "$pgbin/psql" "$admin_url" -1 -qX -v ON_ERROR_STOP=1 -v schema="$root/db/schema.sql" \
    -v app_role="$root/db/app-role.sql" >/dev/null
}

start() {
  if [ ! -f "$cluster/PG_VERSION" ]; then
    make_cluster
  elif trusts; then
    convert
  fi
  check_passfile
  running || start_server
  load
  echo "$app_url"
}

case "${1:-}" in
  start) start ;;
  stop) as_postgres "$pgbin/pg_ctl" -D "$cluster" stop ;;
  psql) shift; check_passfile; exec "$pgbin/psql" "$admin_url" "$@" ;;
  folder) echo "$folder" ;;
  *) echo "usage: scripts/cluster.sh start|stop|psql|folder" >&2; exit 2 ;;
esac
