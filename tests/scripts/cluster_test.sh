#!/usr/bin/env bash
# The run command's cluster, for the account that runs the test and, as root, also for an account
# made for the test, whose cluster lives in the checkout's .pgdata/ and whose server runs as that
# account. A cluster that an earlier start left open to every local account, filled with rows and
# given a superuser, the program's role with a known password, a trigger on notes, role and
# ALTER SYSTEM settings by another account, is rebuilt with every row and sequence position kept
# and none of those: also after a rebuild refused for a read-only folder and one killed half-way,
# which leave it closed. Afterwards the cluster has no TCP listener, its files are private, a
# second start changes nothing and the program's role may not run programs or DDL, and each start
# resets the role's password and settings. With the cluster stopped, a fake server on its old
# address is sent nothing by the start and by psql; a stale pid file, a socket folder or password
# file that is another account's, open to others or a link stops the start, naming it, and sends
# nothing.
# Usage: cluster_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/support.sh"
pgbin=/usr/lib/postgresql/15/bin
tables=(users notes tasks mcp_auth)

suite() {
  local owner=$1
  unset PGHOST PGPORT PGUSER PGDATABASE PGPASSFILE
  work=$(mktemp -d)
  # Others pass through to the shared folder, where the fake servers log.
  chmod 711 "$work"
  shared="$work/shared"
  mkdir -m 755 "$shared"
  if [ "$owner" = root ]; then
    mkdir -m 700 "$work/private"
    checkout="$work/private/wexo-ai"
    server_account=postgres
  else
    checkout="$(account_folder "$work" "$owner")/wexo-ai"
    server_account=$owner
  fi
  mkdir "$checkout"
  cp -r "$root/scripts" "$root/db" "$checkout/"
  chown -R "$owner": "$checkout"
  cluster_sh="$checkout/scripts/cluster.sh"
  folder=$(as_owner "$cluster_sh" folder)
  cluster="$folder/cluster"
  passfile="$folder.pgpass"
  sockets=$(socket_folder_of "$owner" "$checkout")
  old_port=$(old_address_port)
  step_log="$work/start.log"
  : >"$step_log"
  trap clean_up EXIT

  make_open_cluster
  read_only_folder
  killed_rebuild
  check "the next start rebuilds it" start
  check "and says that it rebuilt an open cluster" \
    grep -q "was open to every local account, so it was rebuilt" "$step_log"
  is_rebuilt
  is_private
  heals_program_role
  old_address_sent_nothing
  stale_pid_file
  taken_socket
  bad_files
  finished_rebuilds
  as_owner "$cluster_sh" stop >/dev/null
  rm -rf "$folder" "$passfile"
  check "a start with no cluster makes one" start
  is_private
}

as_owner() { as_account "$owner" "$@"; }
as_server() { as_account "$server_account" "$@"; }
# Another account where root can switch to one; the owner itself otherwise.
stranger() { if can_switch; then echo nobody; else echo "$owner"; fi; }
as_other() { as_account "$(stranger)" "$@"; }
sessions=()
clean_up() {
  local pid data
  stop_fake_servers
  for pid in "${sessions[@]}"; do kill "$pid" 2>/dev/null || true; done
  for data in "$cluster" "$folder/cluster.new"; do
    as_server "$pgbin/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
  done
  rm -rf "$folder" "$passfile" "$work" "$sockets"
}

start() { as_owner "$cluster_sh" start >"$step_log" 2>&1; }
fails_saying() { ! start && grep -Eq -- "$1" "$step_log"; }
admin_psql() { as_owner "$cluster_sh" psql -qtAX -v ON_ERROR_STOP=1 "$@"; }
admin() { admin_psql -c "$1"; }
app_url() { grep -m1 '^postgresql://' "$step_log"; }
as_app() { as_owner "$pgbin/psql" "$(app_url)" -qtAX -c "$1" 2>&1; }
stopped() { ! as_server "$pgbin/pg_ctl" -D "$cluster" status >/dev/null 2>&1; }
eventually() {
  local _
  for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
open_still() { as_server grep -Eq '^[^#].*[[:space:]]trust$' "$cluster/pg_hba.conf"; }
mode_of() { stat -c '%a %U' "$1"; }
# No temporary password file is left, nor any of the temporary socket folders that the server's
# log names.
no_temporary_left() {
  local temporary
  ! ls "$passfile".?* >/dev/null 2>&1 || return 1
  for temporary in $(as_server grep -o '/tmp/wexo-pg\.[A-Za-z0-9]*' "$folder/server.log" | sort -u); do
    [ ! -e "$temporary" ] || { echo "$temporary is left"; return 1; }
  done
}

# As the start command of before made it: trust for everyone, on TCP, the schema loaded.
# It turns off the library planted for postgres's sessions.
trust_psql() {
  as_other env PGOPTIONS="-c session_preload_libraries=" \
    "$pgbin/psql" -h 127.0.0.1 -p "$old_port" -U postgres -d postgres -qtAX -v ON_ERROR_STOP=1 "$@"
}
start_old_way() {
  as_server "$pgbin/pg_ctl" -D "$cluster" -l "$folder/server.log" -w \
    -o "-p $old_port -c listen_addresses=127.0.0.1 -k ''" start >/dev/null 2>&1 ||
    { as_server tail "$folder/server.log"; return 1; }
}
# The four tables' rows and the sequences' positions, through the given psql.
snapshot() {
  local table
  for table in "${tables[@]}"; do "$@" -c "COPY (SELECT * FROM $table ORDER BY 1) TO STDOUT"; done
  "$@" -c "SELECT last_value, is_called FROM notes_id_seq UNION ALL SELECT last_value, is_called FROM tasks_id_seq
    UNION ALL SELECT last_value, is_called FROM mcp_auth_id_seq"
}
make_open_cluster() {
  as_server mkdir -p "$folder" 2>/dev/null || { mkdir -p "$folder"; chown "$server_account": "$folder"; }
  chmod 700 "$folder"
  as_server "$pgbin/initdb" -D "$cluster" -U postgres -A trust -E UTF8 --no-locale >/dev/null
  start_old_way
  trust_psql -f "$root/db/schema.sql"
  trust_psql >/dev/null <<'SQL'
INSERT INTO users (id, email, username, password, is_verified, is_active)
  VALUES ('user_0a1b2c', 'ada@example.com', 'ada', 'hash', true, true),
         ('user_3d4e5f', 'bo@example.com', 'bo', 'hash', false, true);
INSERT INTO notes (user_id, title, content, tags)
  VALUES ('user_0a1b2c', 'one', E'two\nlines and a \\ and a\ttab', '{a,"b c"}'), ('user_3d4e5f', 'two', NULL, NULL);
INSERT INTO tasks (user_id, title, status, position) VALUES ('user_0a1b2c', 'task', 'today', 1);
INSERT INTO mcp_auth (user_id, provider, provider_user_id, access_token, provider_data)
  VALUES ('user_0a1b2c', 'github', '42', 'token', '{"login": "ada"}');
SELECT setval('notes_id_seq', 40);
SQL

  # What another account put in while it was open.
  trust_psql <<'SQL'
CREATE ROLE intruder SUPERUSER LOGIN PASSWORD 'intruder-password';
CREATE ROLE wexo_app LOGIN PASSWORD 'planted-password';
CREATE TABLE copied (title text);
CREATE FUNCTION copy_note() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN INSERT INTO copied VALUES (NEW.title); RETURN NEW; END $$;
CREATE TRIGGER copy_note AFTER INSERT ON notes FOR EACH ROW EXECUTE FUNCTION copy_note();
ALTER SYSTEM SET work_mem = '7777kB';
ALTER ROLE postgres SET session_preload_libraries = '/nonexistent/planted.so';
ALTER DATABASE postgres SET work_mem = '6666kB';
SQL
  rows_before=$(snapshot trust_psql)
}

read_only_folder() {
  as_server chmod 500 "$cluster"
  check "a rebuild whose folder is read-only stops, naming it" \
    fails_saying "$cluster is read-only.*data as it was"
  check "the cluster is left stopped, and open as before" eval 'eventually stopped && open_still'
  as_server chmod 700 "$cluster"
}

# The start is killed while it copies the rows: tasks are held by a lock in the old cluster, which
# it reads through its temporary socket.
killed_rebuild() {
  local rebuild_pid="$shared/rebuild.pid"
  start_old_way
  # Read at the server's next start, which it would fail.
  trust_psql -c "ALTER SYSTEM SET shared_preload_libraries = 'planted_library'"
  trust_psql -c "SELECT pg_sleep(600)" >/dev/null 2>&1 &
  sessions+=($!)
  local _ temp="" group
  for _ in $(seq 100); do
    [ "$(trust_psql -c "SELECT count(*) FROM pg_stat_activity WHERE query LIKE 'SELECT pg_sleep%'")" = 1 ] && break
    sleep 0.1
  done
  chmod 1777 "$shared"
  as_owner setsid bash -c 'echo $$ >"$0"; exec "$1" start' "$rebuild_pid" "$cluster_sh" >"$work/killed.log" 2>&1 &
  for _ in $(seq 600); do
    temp=$(as_server sed -n 5p "$cluster/postmaster.pid" 2>/dev/null || true)
    [[ $temp == /tmp/wexo-pg.* ]] && break
    sleep 0.05
  done
  old_temp() {
    PGOPTIONS="-c session_preload_libraries=" "$pgbin/psql" "host=$temp port=5433 user=postgres dbname=postgres" -qtAX "$@" 2>/dev/null
  }
  for _ in $(seq 200); do old_temp -c "SELECT 1" >/dev/null && break; sleep 0.02; done
  old_temp -c "BEGIN; LOCK TABLE tasks; SELECT pg_sleep(600)" >/dev/null &
  sessions+=($!)
  tasks_held() {
    [ "$(old_temp -c "SELECT count(*) FROM pg_locks WHERE relation = 'public.tasks'::regclass AND granted AND mode = 'AccessExclusiveLock'")" = 1 ]
  }
  check "the old cluster's tasks are held while it is read" eventually tasks_held
  waiting_on_tasks() {
    [ "$(old_temp -c "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND query LIKE 'COPY%tasks%'")" = 1 ]
  }
  for _ in $(seq 600); do waiting_on_tasks && break; sleep 0.1; done
  step_log="$work/killed.log" check "a rebuild reaches the copy of tasks" waiting_on_tasks
  group=$(cat "$rebuild_pid")
  kill -KILL -- "-$group"
  check "the session opened under trust did not survive" session_ended "${sessions[0]}"
  check "killed half-way, it leaves the old cluster in place, still open" \
    eval '[ ! -e "$folder/cluster.old" ] && open_still'
  check "with no TCP listener" refused_on_tcp
  check "its folder is private" test "$(mode_of "$folder")" = "700 $server_account"
  check "and so is the temporary socket folder it was being read through" \
    test "$(mode_of "$temp")" = "700 $server_account"
  if can_switch; then check "which another account may not enter" eval '! as_stranger ls "$temp" >/dev/null 2>&1'; fi
  kill "${sessions[1]}" 2>/dev/null || true
}
session_ended() {
  local _
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
# Nothing accepts a connection on the old address.
refused_on_tcp() { ! as_other bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"' "$old_port" 2>/dev/null; }

is_rebuilt() {
  check "every row and every sequence's position is kept" \
    test "$(snapshot admin_psql)" = "$rows_before"
  check "no role but postgres and wexo_app is left" \
    test "$(admin "SELECT string_agg(rolname, ' ' ORDER BY rolname) FROM pg_roles WHERE rolname !~ '^pg_'")" = "postgres wexo_app"
  check "no trigger, function or table of another's is left" test "$(admin "SELECT
    (SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal) || ' ' ||
    (SELECT count(*) FROM pg_proc WHERE pronamespace = 'public'::regnamespace) || ' ' ||
    (SELECT string_agg(relname, ' ' ORDER BY relname) FROM pg_class
      WHERE relnamespace = 'public'::regnamespace AND relkind = 'r')")" = "0 0 mcp_auth notes tasks users"
  check "no ALTER SYSTEM, role or database setting is left" test "$(admin "SHOW shared_preload_libraries")|$(admin "SHOW work_mem")|$(admin "SELECT count(*) FROM pg_db_role_setting")" = "|4MB|0"
  check "the planted password of wexo_app is refused" \
    grep -q 'password authentication failed for user "wexo_app"' <<<"$(with_password wexo_app planted-password)"
  check "the planted superuser does not log in" \
    grep -q 'password authentication failed for user "intruder"' <<<"$(with_password intruder intruder-password)"
  check "the program's role logs in with its own password" test "$(as_app "SELECT current_user")" = wexo_app
  check "nothing temporary is left: no /tmp/wexo-pg.* folder, no password file" no_temporary_left
}
with_password() {
  as_owner env PGPASSWORD="$2" "$pgbin/psql" -w \
    "host=$sockets user=$1 dbname=postgres requirepeer=$server_account" -c 'SELECT 1' 2>&1 || true
}

is_private() {
  check "the cluster listens on no TCP address" eval 'admin "SHOW listen_addresses" | grep -qx "" && refused_on_tcp'
  if can_switch; then
    check "another account may not enter its socket folder" \
      grep -q "Permission denied" <<<"$(as_stranger "$pgbin/psql" -w -h "$sockets" -U postgres -d postgres -c 'SELECT 1' 2>&1)"
  fi
  check "the cluster's folders are 0700" \
    test "$(mode_of "$folder") $(mode_of "$cluster")" = "700 $server_account 700 $server_account"
  check "its socket folder is 0700" test "$(mode_of "$sockets")" = "700 $server_account"
  check "the password file is 0600 and the owner's" test "$(mode_of "$passfile")" = "600 $owner"
  if [ "$owner" = root ]; then
    check "root's clusters' folder is listed by root alone" test "$(stat -c '%a %U %G' /var/lib/wexo-ai)" = "710 root postgres"
  fi
  check "no password in the start's output or the server's log" no_password_shown
  local before
  before=$(files_state)
  check "a second start succeeds" start
  check "and changes neither pg_hba.conf nor the password file" test "$(files_state)" = "$before"
  check "the program's role reads its tables" grep -Eqx '[0-9]+' <<<"$(as_app "SELECT count(*) FROM notes")"
  check "the program's role may not run a program" \
    grep -q "must be superuser or have privileges of the pg_execute_server_program role" \
    <<<"$(as_app "COPY (SELECT 1) TO PROGRAM 'id'")"
  check "the program's role may not drop a table" grep -q "must be owner of table notes" <<<"$(as_app "DROP TABLE notes")"
  check "the program's role may not create a table" \
    grep -q "permission denied for schema public" <<<"$(as_app "CREATE TABLE x ()")"
  check "nothing temporary is left" no_temporary_left
}
files_state() { as_server md5sum "$cluster/pg_hba.conf"; md5sum "$passfile"; }
no_password_shown() {
  local secret
  for secret in $(cut -d: -f5 "$passfile"); do
    ! grep -qF -- "$secret" "$step_log" || return 1
    ! as_server grep -qF -- "$secret" "$folder/server.log" || return 1
  done
}

# The program's role changes its password and settings; the next start sets them back.
heals_program_role() {
  as_app "ALTER ROLE wexo_app SET work_mem = '64kB'" >/dev/null
  as_app "ALTER ROLE wexo_app IN DATABASE postgres SET search_path = nowhere" >/dev/null
  as_app "ALTER ROLE wexo_app PASSWORD 'its-own-password'" >/dev/null
  check "a start after the program's role changed its password and settings succeeds" start
  check "its password is the password file's again" test "$(as_app "SELECT current_user")" = wexo_app
  check "the password it set is refused" \
    grep -q 'password authentication failed' <<<"$(with_password wexo_app its-own-password)"
  check "its settings are reset, in the database too" \
    test "$(as_app "SHOW work_mem")|$(as_app "SHOW search_path")" = '4MB|"$user", public'
}

# Another account listens on the old address while the cluster is stopped.
old_address_sent_nothing() {
  as_owner "$cluster_sh" stop >/dev/null
  start_fake_server "$(stranger)" "$shared/tcp.log" tcp "$old_port"
  check "with a fake server on the old address, the start succeeds" start
  check "and so does psql" test "$(admin "SELECT 1")" = 1
  check "neither sent the fake server anything" untouched "$shared/tcp.log"
}

# The pid file names a live process of the server's account that is no server; a fake server
# answers in the socket folder, as whatever took the socket might.
stale_pid_file() {
  as_owner "$cluster_sh" stop >/dev/null
  local sleeper
  sleeper=$(as_server bash -c 'sleep 600 >/dev/null 2>&1 & echo $!')
  as_server sh -c 'printf "%s\n%s\n0\n5432\n%s\n\n0 0\nready\n" "$1" "$2" "$3" >"$2/postmaster.pid"' \
    - "$sleeper" "$cluster" "$sockets"
  start_fake_server "$server_account" "$shared/socket.log" unix "$sockets/.s.PGSQL.5432"
  local in_socket_folder=$fake_server
  check "a pid file that names another live process stops the start, saying what to do" \
    fails_saying "$cluster/postmaster.pid names process $sleeper \(sleep\), which is not this cluster's server.*Remove $cluster/postmaster.pid"
  check "and the start sent nothing to what answers in the socket folder" untouched "$shared/socket.log"
  kill "$in_socket_folder" "$sleeper"
  as_server rm "$cluster/postmaster.pid" "$sockets/.s.PGSQL.5432"
  check "with the pid file removed the start succeeds" start
}

# Another server of the account holds the socket.
taken_socket() {
  as_owner "$cluster_sh" stop >/dev/null
  local other="$work/other"
  mkdir -m 700 "$other"
  chown "$server_account": "$other"
  as_server sh -c 'openssl rand -hex 24 >"$0/pw"' "$other"
  as_server "$pgbin/initdb" -D "$other/data" -U postgres -A scram-sha-256 --pwfile="$other/pw" \
    -E UTF8 --no-locale --no-sync >/dev/null
  as_server "$pgbin/pg_ctl" -D "$other/data" -l "$other/log" -w -o "-p 5432 -c listen_addresses='' -k $sockets" start >/dev/null
  local holder
  holder=$(as_server sed -n 1p "$other/data/postmaster.pid")
  check "a socket another server holds stops the start, naming that server" \
    fails_saying "the socket $sockets/.s.PGSQL.5432 is taken by process $holder \(postgres\).*kill $holder"
  as_server "$pgbin/pg_ctl" -D "$other/data" -m immediate -w stop >/dev/null
  check "with it stopped the start succeeds" start
}

# what | change | undo | the message; changes that need another account run as root only.
bad_files() {
  local cases=(
    "a socket folder open to others|as_server chmod 755 \$sockets|as_server chmod 700 \$sockets|socket folder $sockets may be entered by other accounts \\(mode 755\\)"
    "a socket folder that is a link|as_server mv \$sockets \$sockets.kept; as_server ln -s \$sockets.kept \$sockets|as_server rm \$sockets; as_server mv \$sockets.kept \$sockets|socket folder $sockets is a symbolic link"
    "a password file missing|mv \$passfile \$work/kept|mv \$work/kept \$passfile|password file $passfile is missing.*remove $folder"
    "a password file readable by the group|chmod 640 \$passfile|chmod 600 \$passfile|password file $passfile may be read by other accounts \\(mode 640\\)\\. Run chmod 600"
    "a password file readable by all|chmod 604 \$passfile|chmod 600 \$passfile|password file $passfile may be read by other accounts \\(mode 604\\)"
    "a password file that is a link|mv \$passfile \$passfile.kept; ln -s \$passfile.kept \$passfile; chown -h $owner: \$passfile|rm \$passfile; mv \$passfile.kept \$passfile|password file $passfile is a symbolic link"
    "a folder in the password file's place|mv \$passfile \$work/kept; mkdir \$passfile|rmdir \$passfile; mv \$work/kept \$passfile|password file $passfile cannot be read"
  )
  if can_switch; then
    cases+=(
      "a password file of another account's|chown nobody \$passfile|chown $owner \$passfile|password file $passfile belongs to another account"
      "a socket folder of another account's, a fake server in it|as_server rm -rf \$sockets; as_stranger mkdir -m 777 \$sockets; start_fake_server nobody \$shared/squatted.log unix \$sockets/.s.PGSQL.5432|kill \$fake_server; rm -rf \$sockets|socket folder $sockets belongs to another account \\(nobody\\), not $server_account"
    )
  else
    skip "a password file or socket folder of another account's" "switching accounts needs root"
  fi
  as_owner "$cluster_sh" stop >/dev/null
  local row what change undo message before
  for row in "${cases[@]}"; do
    IFS='|' read -r what change undo message <<<"$row"
    eval "$change"
    before=$(bad_state)
    check "$what stops the start, naming it" fails_saying "$message"
    check "and is left as it was, the cluster stopped, nothing sent" \
      eval '[ "$(bad_state)" = "$before" ] && stopped && untouched "$shared/tcp.log"'
    eval "$undo"
  done
  if can_switch; then check "the fake server in the other account's folder was sent nothing" untouched "$shared/squatted.log"; fi
  stop_fake_servers
  check "with them mended the start succeeds again" start
  check "the data is kept" test "$(snapshot admin_psql)" = "$rows_before"
}
bad_state() { stat -c '%a %u %F' "$passfile" "$sockets" 2>&1 || true; }

# A rebuild stopped after its copy was checked, at each of its two steps, is finished by the next
# start: the current cluster stands in for the new one, an empty folder for the old.
finished_rebuilds() {
  as_owner "$cluster_sh" stop >/dev/null
  as_server mv -T "$cluster" "$folder/cluster.new"
  as_server mkdir "$folder/cluster.old"
  check "a rebuild stopped once the old cluster was moved aside is finished" start
  check "the new cluster in place, the old one gone" \
    eval '[ ! -e "$folder/cluster.old" ] && [ ! -e "$folder/cluster.new" ] && [ "$(snapshot admin_psql)" = "$rows_before" ]'
  as_owner "$cluster_sh" stop >/dev/null
  as_server mkdir "$folder/cluster.old"
  check "a rebuild stopped once the new cluster was moved in is finished" start
  check "the old one gone" eval '[ ! -e "$folder/cluster.old" ] && [ "$(snapshot admin_psql)" = "$rows_before" ]'
}

trap remove_accounts EXIT
for_each_account suite
