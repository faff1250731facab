#!/usr/bin/env bash
# The run command's PostgreSQL cluster, kept between runs. It has no TCP listener: its socket
# sits in a folder that only the server's account may enter, every connection proves a password,
# and every client checks that the server answering runs as that account (requirepeer), so that
# no password reaches a server that is not the cluster's own.
#   cluster.sh start   makes it when missing, starts it when stopped, loads db/schema.sql into
#                      an empty database and db/app-role.sql, sets the program's password, and
#                      prints the program's URL, as the role wexo_app, then "started" or
#                      "running": whether this start started the server
#   cluster.sh stop    stops it
#   cluster.sh psql    runs psql on it as the administrative role postgres (arguments follow)
#   cluster.sh folder  prints the folder that holds it
# Its server must reach that folder as the user it runs as. A user's own server does under
# .pgdata/ in the checkout. Root runs it as postgres, which may not reach a private checkout
# (root's home folder is 0700), so root's cluster lives under /var/lib/wexo-ai/, in a folder
# named by the checkout's path: one a checkout. A cluster an earlier start made under .pgdata/
# stays in use.
# The socket's folder is /tmp/wexo-ai-<uid>-<name>: under /tmp, since a checkout's path may be
# longer than a socket's path may be, and since the runtime folder of a login goes with its last
# session while the server keeps running.
# The passwords of postgres and wexo_app are generated with the cluster and kept in libpq's
# password file <folder>.pgpass, which only the user who ran the command may read: beside the
# folder, since root's folder belongs to postgres. The URLs name it; no password is ever on a
# command line. A cluster an earlier start left open to every local account is rebuilt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
pgbin=/usr/lib/postgresql/15/bin
port=5432
tables=(users notes tasks mcp_auth)
as_root() { [ "$EUID" = 0 ]; }
# From /, which postgres can reach: its tools change back to the folder they started in.
as_server() { if as_root; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi; }
say() { echo "scripts/cluster.sh: $*" >&2; }
fail() { say "$@"; exit 1; }

name=$(printf %s "$root" | sha256sum)
name=${name:0:16}
folder="$root/.pgdata"
if as_root && [ ! -f "$folder/cluster/PG_VERSION" ] && [ ! -d "$folder/cluster.old" ]; then
  folder="/var/lib/wexo-ai/$name"
fi
cluster="$folder/cluster"
passfile="$folder.pgpass"
if as_root; then server_account=postgres; else server_account=$(id -un) ||
  fail "the account $EUID has no name, which the clients need to check the server's account"; fi
server_uid=$(id -u "$server_account")
sockets="/tmp/wexo-ai-$EUID-$name"

# What the run made for itself goes when it ends, however it ends, and so does a server it
# started, unless the start finished.
temporary=()
temporary_servers=()
rebuilding_into=""
started=""
finished=""
quiet_stop() { if server_state "$1"; then as_server "$pgbin/pg_ctl" -D "$1" -m "$2" -w stop; fi; }
clean_up() {
  local data
  for data in "${temporary_servers[@]}"; do quiet_stop "$data" immediate >/dev/null 2>&1 || true; done
  if [ -n "$started" ] && [ -z "$finished" ]; then quiet_stop "$cluster" fast >/dev/null 2>&1 || true; fi
  if [ -n "$rebuilding_into" ]; then as_server rm -rf "$rebuilding_into" || true; fi
  if [ ${#temporary[@]} -gt 0 ]; then rm -rf "${temporary[@]}"; fi
}
trap clean_up EXIT
trap 'exit 1' INT TERM HUP

# A value for a URL's query: every byte percent-encoded but the unreserved ones and "/".
query_value() {
  local LC_ALL=C text=$1 char i encoded=""
  for ((i = 0; i < ${#text}; i++)); do
    char=${text:i:1}
    case $char in
      [A-Za-z0-9/._~-]) encoded+=$char ;;
      *) printf -v char '%%%02X' "'$char"; encoded+=$char ;;
    esac
  done
  printf %s "$encoded"
}
url_of() {
  printf 'postgresql://%s@/postgres?host=%s&port=%s&passfile=%s&requirepeer=%s' "$1" \
    "$(query_value "$sockets")" "$port" "$(query_value "$passfile")" "$(query_value "$server_account")"
}
admin_url=$(url_of postgres)
app_url=$(url_of wexo_app)

# The socket's folder, made by the server's account; one found there must be that account's
# folder, entered by no one else, and no symbolic link: any other stops the start before anything
# is sent.
check_sockets() {
  local owner owner_name mode kind
  read -r owner owner_name mode kind < <(stat -c '%u %U %a %F' "$sockets" 2>/dev/null) ||
    fail "the cluster's socket folder $sockets is missing: start the cluster with scripts/cluster.sh start"
  [ "$kind" = directory ] || fail "the cluster's socket folder $sockets is a $kind, not a folder." \
    "Remove it (as its owner or root) and start again."
  [ "$owner" = "$server_uid" ] || fail "the cluster's socket folder $sockets belongs to another" \
    "account ($owner_name), not $server_account. Remove it (as root: rm -rf $sockets) and start again."
  if (( 8#$mode & 8#077 )); then
    fail "the cluster's socket folder $sockets may be entered by other accounts (mode $mode)." \
      "Remove it (rm -rf $sockets) and start again."
  fi
}
make_sockets() {
  as_server mkdir -m 700 "$sockets" 2>/dev/null || true
  check_sockets
}

random_password() { od -An -N24 -tx1 /dev/urandom | tr -d ' \n'; }
# Written whole or not at all, private to this user: the passwords given, or new ones.
write_passfile() {
  local new
  new=$(mktemp "$passfile.XXXXXX") || fail "cannot write the password file $passfile"
  temporary+=("$new")
  printf '%s:*:*:%s:%s\n' "$sockets" postgres "${1:-$(random_password)}" \
    "$sockets" wexo_app "${2:-$(random_password)}" >"$new"
  mv "$new" "$passfile"
}
check_passfile() {
  [ -e "$passfile" ] || [ -L "$passfile" ] || fail "the password file $passfile is missing: the" \
    "cluster in $folder cannot be reached without it. Put it back, or remove $folder to start" \
    "again with an empty database."
  [ ! -L "$passfile" ] || fail "the password file $passfile is a symbolic link: it must be a file of your own"
  [ -f "$passfile" ] || fail "the password file $passfile cannot be read: it is no file"
  local owner mode
  read -r owner mode < <(stat -c '%u %a' "$passfile")
  [ "$owner" = "$EUID" ] || fail "the password file $passfile belongs to another account: it must be yours"
  if (( 8#$mode & 8#077 )); then
    fail "the password file $passfile may be read by other accounts (mode $mode). Run" \
      "chmod 600 $passfile and start again; change the passwords if another account read it."
  fi
  [ -r "$passfile" ] || fail "the password file $passfile cannot be read"
}
# The role's password, from the password file, into the variable secret.
read_password() {
  local host port_field database role
  while IFS=: read -r host port_field database role secret; do
    if [ "$role" = "$1" ] && [ -n "$secret" ]; then return; fi
  done <"$passfile"
  fail "the password file $passfile has no password for $1"
}
# A file that an earlier start wrote names another host: its passwords for this socket's folder.
rehost_passfile() {
  local host rest
  while IFS=: read -r host rest; do
    [ "$host" = "$sockets" ] || break
  done <"$passfile"
  [ "$host" != "$sockets" ] || return 0
  local secret admin
  read_password postgres
  admin=$secret
  read_password wexo_app
  write_passfile "$admin" "$secret"
}
alter_password() { printf "ALTER ROLE %s PASSWORD '%s';\n" "$1" "${2//\'/\'\'}"; }
quiet_session="SET log_statement = 'none'; SET log_min_duration_statement = -1; SET log_min_error_statement = 'panic';"

# A line of the data folder's pid file: 1 the pid, 4 the port, 5 the socket's folder, 6 the TCP
# address it listens on.
pid_line() { sed -n "$2p" "$1/postmaster.pid" 2>/dev/null; }
# Whether the data folder's pid file names its own live server: a process of the server binary
# whose folder is that data folder. Status 2 when it names another live process: a pid file left
# by a server that did not stop (a crash, a reboot), whose number another process has taken.
server_state() {
  local data=$1 pid
  pid=$(pid_line "$data" 1)
  [ -n "$pid" ] || return 1
  [[ $pid =~ ^[0-9]+$ ]] || return 2
  [ -e "/proc/$pid" ] || return 1
  local exe
  exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || return 2
  [ "${exe% (deleted)}" = "$pgbin/postgres" ] || return 2
  [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$(readlink -f "$data")" ] || return 2
}
running() {
  local state=0
  server_state "$1" || state=$?
  if [ "$state" = 2 ]; then
    local pid command
    pid=$(pid_line "$1" 1)
    command=$(ps -o comm= -p "$pid" 2>/dev/null || true)
    fail "$1/postmaster.pid names process $pid${command:+ ($command)}, which is not this" \
      "cluster's server: the file is left from a server that did not stop (a crash, a" \
      "reboot). Nothing was sent to anything. Remove $1/postmaster.pid and start again."
  fi
  return "$state"
}
# Stops the data folder's server if it runs (mode fast or immediate), and removes the temporary
# socket folder of a rebuild that it used, which a rebuild that was killed leaves.
stop_data() {
  running "$1" || return 0
  local socket_folder
  socket_folder=$(pid_line "$1" 5)
  as_server "$pgbin/pg_ctl" -D "$1" -m "$2" -w stop >/dev/null
  if [[ $socket_folder =~ ^/tmp/wexo-pg\.[A-Za-z0-9]{6}$ ]]; then as_server rm -rf "$socket_folder"; fi
}

# Starts the data folder's server with the options given, logging to server.log. When it does
# not start, the log's lines since tell why; a socket another process holds is named.
start_data() {
  local data=$1 options=$2 log="$folder/server.log" size=0
  size=$(as_server stat -c %s "$log" 2>/dev/null || echo 0)
  as_server "$pgbin/pg_ctl" -D "$data" -l "$log" -w -t 300 -o "$options" start >/dev/null 2>&1 && return 0
  local lines holder
  lines=$(as_server tail -c +"$((size + 1))" "$log" 2>/dev/null | grep -E '(FATAL|PANIC|ERROR|HINT):' || true)
  holder=$(sed -nE 's/.*Is another postmaster \(PID ([0-9]+)\) using socket file "([^"]+)".*/\1 \2/p' <<<"$lines" | head -1)
  if [ -n "$holder" ]; then
    fail "the socket ${holder#* } is taken by process ${holder%% *}" \
      "($(ps -o comm= -p "${holder%% *}" 2>/dev/null || echo gone)), another server of this" \
      "account. Stop that server (kill ${holder%% *}) and start again."
  fi
  fail "the server of $data could not start; its log ($log) says:"$'\n'"${lines:-  (nothing)}"
}
# With no TCP listener, its socket in the private folder alone.
cluster_options="-p $port -c listen_addresses='' -k $sockets"
listens_as_wanted() {
  [ "$(pid_line "$cluster" 4)" = "$port" ] && [ "$(pid_line "$cluster" 5)" = "$sockets" ] &&
    [ -z "$(pid_line "$cluster" 6 | tr -d ' ')" ] && as_server test -S "$sockets/.s.PGSQL.$port"
}

# Whether the cluster was open to every local account: a line of pg_hba.conf lets a connection
# in with no password, or the file is the one that an earlier start wrote over such a line when
# it converted an open cluster in place, keeping what others had put into it.
was_open() {
  as_server test -r "$cluster/pg_hba.conf" || fail "cannot read $cluster/pg_hba.conf"
  local line first=""
  while read -r line; do
    [ -n "$first" ] || first=$line
    [[ $line =~ ^[^#].*[[:space:]]trust([[:space:]]|$) ]] && return 0
  done < <(as_server cat "$cluster/pg_hba.conf")
  [ "$first" = "# Every connection proves its password." ]
}

# initdb with the password of postgres from the password file, through a pipe its own user
# opened.
init_data() {
  local secret
  read_password postgres
  printf '%s\n' "$secret" | as_server sh -c 'cat | "$0" "$@" --pwfile=/dev/stdin' "$pgbin/initdb" \
    -D "$1" -U postgres --auth-local=scram-sha-256 --auth-host=reject -E UTF8 --no-locale >/dev/null
}
make_cluster() {
  mkdir -p "$folder"
  chmod 700 "$folder"
  if as_root; then chown postgres: "$folder"; fi
  write_passfile
  init_data "$cluster"
}

# The schema into an empty database, and the program's role, its settings reset and its password
# set from the password file, at every start, in one transaction; the password's statement is
# kept out of the server's log.
load() {
  local secret
  read_password wexo_app
  {
    printf '%s\n' "SELECT to_regclass('public.users') IS NULL AS empty \\gset" '\if :empty' \
      '\i :schema' '\endif' '\i :app_role' "$quiet_session"
    alter_password wexo_app "$secret"
  } | "$pgbin/psql" "$admin_url" -1 -qX -v ON_ERROR_STOP=1 -v schema="$root/db/schema.sql" \
    -v app_role="$root/db/app-role.sql" >/dev/null
}

# A cluster that was open to every local account holds whatever anyone put into it: roles,
# functions, triggers, settings. Its rows of the four tables are copied into a cluster made afresh
# from the schema, with new passwords, and nothing else of it is kept. Both servers run on a
# temporary socket folder that only the server's account enters, with no TCP listener; the old
# one reads a configuration of this script's own and none of its own settings, and the copying
# sessions turn off what a planted role or database setting would load. The new cluster takes the
# old one's place only once every table and sequence is checked to be the same; the old one is
# then removed. A rebuild stopped before that leaves the old cluster as it was, closed, and the
# next start does it again; one stopped after it is finished by the next start.
rebuild() {
  say "the cluster in $folder was open to every local account: it is rebuilt with its rows alone"
  chmod 700 "$folder"
  if ! as_server test -w "$cluster"; then
    # Its server cannot remove its pid file there: no waiting for that.
    if running "$cluster"; then as_server "$pgbin/pg_ctl" -D "$cluster" -m fast -W stop >/dev/null; fi
    fail "the cluster's folder $cluster is read-only to its server, so the cluster could not be" \
      "rebuilt. It is stopped, its data as it was: make the folder writable and start again."
  fi
  stop_data "$cluster" fast
  local new="$folder/cluster.new" temp
  stop_data "$new" immediate
  as_server rm -rf "$new"
  temp=$(mktemp -d /tmp/wexo-pg.XXXXXX)
  temporary+=("$temp")
  if as_root; then chown postgres: "$temp"; fi
  as_server sh -c 'umask 077 && : >"$0/empty.conf" && echo "local all postgres trust" >"$0/hba.conf"' "$temp"
  # What ALTER SYSTEM wrote, which the server reads whatever its configuration file.
  if as_server test -e "$cluster/postgresql.auto.conf"; then
    as_server sh -c ': >"$0"' "$cluster/postgresql.auto.conf"
  fi
  local own="-c listen_addresses='' -k $temp -c config_file=$temp/empty.conf"
  own+=" -c hba_file=$temp/hba.conf -c ident_file=$temp/empty.conf"
  temporary_servers+=("$cluster")
  start_data "$cluster" "-p 5433 $own"
  write_passfile
  rebuilding_into=$new
  init_data "$new"
  temporary_servers+=("$new")
  start_data "$new" "-p 5432 $own"
  old_client=("$pgbin/psql" "host=$temp port=5433 user=postgres dbname=postgres requirepeer=$server_account" -qtAX -v ON_ERROR_STOP=1)
  new_client=("$pgbin/psql" "host=$temp port=5432 user=postgres dbname=postgres requirepeer=$server_account" -qtAX -v ON_ERROR_STOP=1)
  "${new_client[@]}" -f "$root/db/schema.sql" -f "$root/db/app-role.sql" >/dev/null
  local table
  for table in "${tables[@]}"; do copy_table "$table"; done
  stop_data "$new" fast
  stop_data "$cluster" fast
  temporary_servers=()
  as_server mv -T "$cluster" "$folder/cluster.old"
  rebuilding_into=""
  finish_rebuild
}
# Settings that a role or the database may carry, set by the copying session, which outranks them.
old_psql() {
  PGOPTIONS="-c session_preload_libraries= -c local_preload_libraries= -c search_path=pg_catalog" \
    "${old_client[@]}" "$@"
}
new_psql() { "${new_client[@]}" "$@"; }
# The table's rows, in the columns of the schema, and its sequences' positions; a table the old
# cluster lacks has no rows. Whatever the old cluster answers is data, never a statement: a
# sequence's position must be numbers.
copy_table() {
  local table=$1 exists columns digest before after serials column sequence position
  exists=$(old_psql -c "SELECT to_regclass('public.$table') IS NOT NULL")
  [ "$exists" = t ] || return 0
  columns=$(new_psql -c "SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) FROM pg_attribute
    WHERE attrelid = 'public.$table'::regclass AND attnum > 0 AND NOT attisdropped")
  old_psql -c "COPY (SELECT $columns FROM public.$table) TO STDOUT" | new_psql -c "COPY public.$table ($columns) FROM STDIN"
  digest="SELECT count(*) || ' ' || md5(coalesce(string_agg(r::text, E'\\n' ORDER BY r::text), ''))
    FROM (SELECT $columns FROM public.$table) r"
  before=$(old_psql -c "$digest")
  after=$(new_psql -c "$digest")
  [ "$before" = "$after" ] || fail "the rows of $table copied from the cluster in $folder differ" \
    "from the old ones; the old cluster is kept as it was, stopped. Start again to try once more."
  serials=$(new_psql -c "SELECT attname || '|' || pg_get_serial_sequence('public.$table', attname)
    FROM pg_attribute WHERE attrelid = 'public.$table'::regclass AND attnum > 0 AND NOT attisdropped
    AND pg_get_serial_sequence('public.$table', attname) IS NOT NULL")
  while IFS='|' read -r column sequence; do
    [ -n "$sequence" ] || continue
    exists=$(old_psql -c "SELECT to_regclass('$sequence') IS NOT NULL")
    if [ "$exists" = t ]; then
      position=$(old_psql -c "SELECT last_value || ',' || is_called FROM $sequence")
    else
      position=$(old_psql -c "SELECT coalesce(max($column), 1) || ',' || (count(*) > 0) FROM public.$table")
    fi
    [[ $position =~ ^[0-9]+,(t|f|true|false)$ ]] || fail "the sequence $sequence of the cluster in $folder" \
      "holds no position; the old cluster is kept as it was, stopped."
    new_psql -c "SELECT setval('$sequence', ${position%,*}, '${position#*,}')" >/dev/null
  done <<<"$serials"
}
# A rebuild whose copy was checked: the new cluster into the old one's place, the old removed.
finish_rebuild() {
  [ -d "$folder/cluster.old" ] || return 0
  if [ ! -f "$cluster/PG_VERSION" ]; then
    [ -f "$folder/cluster.new/PG_VERSION" ] || fail "the cluster in $folder was being rebuilt," \
      "but neither $cluster nor $folder/cluster.new is there; the old one is in $folder/cluster.old."
    as_server mv -T "$folder/cluster.new" "$cluster"
  fi
  as_server rm -rf "$folder/cluster.old"
  say "the cluster in $folder was open to every local account, so it was rebuilt: the rows of" \
    "${tables[*]} were copied into a new cluster with new passwords, and nothing else of it was kept"
}

prepare_root_folder() {
  # Only root lists it; postgres may pass through to its clusters, which it owns.
  if as_root && [ "$folder" = "/var/lib/wexo-ai/$name" ]; then
    mkdir -p /var/lib/wexo-ai
    chown root:postgres /var/lib/wexo-ai
    chmod 710 /var/lib/wexo-ai
  fi
}

start() {
  prepare_root_folder
  make_sockets
  finish_rebuild
  if [ ! -f "$cluster/PG_VERSION" ]; then
    make_cluster
  elif was_open; then
    rebuild
  fi
  check_passfile
  rehost_passfile
  if running "$cluster" && ! listens_as_wanted; then
    say "the cluster's server listened elsewhere than its socket folder $sockets alone; it is started again there"
    stop_data "$cluster" fast
  fi
  if ! running "$cluster"; then
    started=yes
    start_data "$cluster" "$cluster_options"
  fi
  load
  finished=yes
  echo "$app_url"
  if [ -n "$started" ]; then echo started; else echo running; fi
}

case "${1:-}" in
  start) start ;;
  stop)
    running "$cluster" || fail "the cluster in $folder is not running"
    as_server "$pgbin/pg_ctl" -D "$cluster" -m fast -w stop
    ;;
  psql)
    shift
    check_passfile
    check_sockets
    exec "$pgbin/psql" "$admin_url" "$@"
    ;;
  folder) echo "$folder" ;;
  *) echo "usage: scripts/cluster.sh start|stop|psql|folder" >&2; exit 2 ;;
esac
