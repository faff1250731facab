#!/usr/bin/env bash
# The run command, for the account that runs the test and, as root, also for an account made for
# the test, from a checkout in a folder that only its owner enters (as root's home folder is).
# With another account's fake server on the cluster's old TCP address, the program shows its
# window, connected to its cluster as its own role, and neither the start nor the README's psql
# command sends the fake server anything. The cluster lives where its server reaches it, keeps
# running after the window closes, the README's stop command stops it, and the next start uses
# it again. A start whose set-up fails for missing packages names them and the command that
# installs them as root, opens no window and leaves no server running. As root, two accounts run
# the run command at once with the defaults, and both reach their databases.
# The checkout of the account that runs the test holds this tree's scripts and schema, its build
# output and npm packages linked, so that the set-up finds nothing to do. No other account may
# run this tree's build, so an account made for the test has a build folder of its own that holds
# a copy of the built program and a build file that says it is built.
# Usage: run_command_test.sh <build folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: run_command_test.sh <build folder>}" && pwd)
. "$here/support.sh"
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a "$0" "$@"
pgbin=/usr/lib/postgresql/15/bin

# A checkout for the account in the work folder; sets checkout and account_home.
make_checkout() {
  local account=$1 work=$2
  if [ "$account" = "$(id -un)" ]; then
    account_home="$work/private"
    mkdir -m 700 "$account_home"
  else
    account_home=$(account_folder "$work" "$account")
  fi
  checkout="$account_home/wexo-ai"
  mkdir -p "$checkout/frontend"
  cp -r "$root/scripts" "$root/db" "$checkout/"
  cp "$root/frontend/package-lock.json" "$checkout/frontend/"
  if [ "$account" = "$(id -un)" ]; then
    ln -s "$build" "$checkout/build"
    ln -s "$root/frontend/node_modules" "$checkout/frontend/node_modules"
    if [ -d "$root/.node" ]; then ln -s "$root/.node" "$checkout/.node"; fi
  else
    stand_in_build "$checkout"
    mkdir -p "$checkout/frontend/node_modules"
    cp "$root/frontend/node_modules/.install-stamp" "$checkout/frontend/node_modules/"
    if [ -d "$root/.node" ]; then cp -a "$root/.node" "$checkout/.node"; fi
    # The display's key, which only root may read where it is.
    cp "$XAUTHORITY" "$account_home/Xauthority"
    chown -R "$account": "$checkout" "$account_home/Xauthority"
  fi
}

# A build folder of the checkout's own, which the set-up finds built: a copy of the program.
stand_in_build() {
  mkdir -p "$1/build/src"
  cp "$build/src/wexo-ai" "$1/build/src/"
  printf '%s\n' "# Built: the program is a copy of the one built in $build." \
    'build wexo-ai: phony src/wexo-ai' >"$1/build/build.ninja"
}

# The run command as the account, until the program's window shows, for two minutes at most;
# sets program to the program's pid (the run command becomes the program).
# Its log and pid file go into the account's folder.
run_env() {
  local account=$1 home=$2
  echo "XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache"
  [ "$account" = "$(id -un)" ] || echo "XAUTHORITY=$home/Xauthority"
}
start_run() {
  local account=$1 home=$2 checkout=$3 log=$4
  rm -f "$log.pid"
  # shellcheck disable=SC2046
  as_account "$account" env $(run_env "$account" "$home") PATH="${run_path:-$PATH}" \
    bash -c 'echo $$ >"$0"; exec "$1"' "$log.pid" "$checkout/scripts/run.sh" >"$log" 2>&1 &
}
wait_for_window() {
  local log=$1 _ pid=""
  for _ in $(seq 1200); do
    [ -n "$pid" ] || pid=$(cat "$log.pid" 2>/dev/null || true)
    if [ -n "$pid" ] && shows_window "$pid"; then echo "$pid"; return 0; fi
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  sed 's/^/  /' "$log" >&2
  return 1
}
run_until_window() {
  start_run "$owner" "$account_home" "$checkout" "$account_home/run.log"
  program=$(wait_for_window "$account_home/run.log")
}
# Whether the process shows its main window: mapped, with the program's title and its pid.
shows_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Wexo.ai - AI-Powered Workspace"/ { print $1 }'); do
    xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $1$" &&
      xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && return 0
  done
  return 1
}
end_process() {
  local _
  [ -n "${1:-}" ] || return 0
  kill "$1" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
}

connected() { grep -q "^Database schema already exists. Skipping migrations.$" "$1"; }
# The names of the roles of the program's sessions in the cluster of the account's checkout.
program_roles() {
  as_account "$1" "$2/scripts/cluster.sh" psql -qtAX -c \
    "SELECT DISTINCT usename FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()"
}
# Stops the cluster of the account's checkout, waits for the account's last processes and
# removes the cluster.
stop_cluster_of() {
  local folder
  folder=$(as_account "$1" "$2/scripts/cluster.sh" folder)
  as_account "$(server_account_of "$1")" "$pgbin/pg_ctl" -D "$folder/cluster" -m immediate stop >/dev/null 2>&1 || true
  [ "$1" = root ] || account_idle "$1" || true
  rm -rf "$folder" "$folder.pgpass" "$(socket_folder_of "$1" "$2")"
}
server_account_of() { if [ "$1" = root ]; then echo postgres; else echo "$1"; fi; }

suite() {
  owner=$1
  work=$(mktemp -d)
  chmod 711 "$work"
  shared="$work/shared"
  mkdir -m 755 "$shared"
  make_checkout "$owner" "$work"
  program=""
  trap 'stop_fake_servers; end_process "$program"; stop_cluster_of "$owner" "$checkout"; rm -rf "$work"' EXIT
  local folder server_account
  folder=$(as_account "$owner" "$checkout/scripts/cluster.sh" folder)
  server_account=$(server_account_of "$owner")
  psql_cluster() { as_account "$owner" "$checkout/scripts/cluster.sh" psql -qtAX "$@"; }
  pg_ctl_cluster() { as_account "$server_account" "$pgbin/pg_ctl" -D "$folder/cluster" "$@"; }
  server_starts() { grep -c "database system is ready to accept connections" "$folder/server.log"; }

  if can_switch; then stranger=nobody; else stranger=$owner; fi
  start_fake_server "$stranger" "$shared/tcp.log" tcp "$(old_address_port)"
  check "with a fake server on the cluster's old address, the first start shows the window" run_until_window
  check "the program reached the cluster, with the schema loaded" connected "$account_home/run.log"
  check "as its own role" test "$(program_roles "$owner" "$checkout")" = wexo_app
  check "the README's psql command reaches the cluster" test "$(psql_cluster -c "SELECT 1")" = 1
  check "neither the start nor psql sent the fake server anything" untouched "$shared/tcp.log"
  if [ "$owner" = root ]; then
    check "the cluster lives outside the checkout, the postgres user's" \
      test "$(stat -c %U "$folder/cluster")" = postgres -a ! -e "$checkout/.pgdata"
  else
    check "the cluster lives in the checkout's .pgdata, the account's" \
      test "$folder" = "$checkout/.pgdata" -a "$(stat -c %U "$folder/cluster")" = "$owner"
  fi
  psql_cluster -c "CREATE TABLE kept ()"
  end_process "$program"
  check "the cluster keeps running after the window closes" test "$(psql_cluster -c "SELECT 1")" = 1
  check "the stop command stops it" eval 'as_account "$owner" "$checkout/scripts/cluster.sh" stop >/dev/null'
  check "it is stopped" eval '! pg_ctl_cluster status >/dev/null 2>&1'
  check "the next start shows the window" run_until_window
  check "it uses the same cluster" test "$(psql_cluster -c "SELECT to_regclass('public.kept') IS NOT NULL")" = t
  check "and this start of a stopped cluster sent the fake server nothing either" untouched "$shared/tcp.log"
  end_process "$program"
  program=""

  if [ "$owner" = root ]; then
    skip "a set-up that lacks packages" "as root it installs them"
    return
  fi
  as_account "$owner" "$checkout/scripts/cluster.sh" stop >/dev/null
  local starts
  starts=$(server_starts)
  missing_packages_shim "$shared/bin"
  # The set-up checks the packages again in a build folder that has no record of a check.
  if [ -L "$checkout/build" ]; then
    rm "$checkout/build"
    stand_in_build "$checkout"
  fi
  rm -f "$checkout/build/packages-checked"
  local failed="$account_home/failed.log"
  run_path="$shared/bin:$PATH" start_run "$owner" "$account_home" "$checkout" "$failed"
  step_log=$failed
  check "a set-up that lacks a package fails the start" eval '! wait $! && ! shows_window "$(cat "$failed.pid")"'
  check "naming the package and the command that installs it as root" \
    grep -q "these Debian packages are missing: lame. Install them as root, then start again:" "$failed"
  check "and the command" grep -qx "  apt-get update && apt-get install -y lame" "$failed"
  check "it leaves the cluster that it started stopped" \
    eval '[ "$(server_starts)" = $((starts + 1)) ] && ! pg_ctl_cluster status >/dev/null 2>&1'
  step_log=""
}

# dpkg-query that has lame missing, and sudo, when there is one, that refuses.
missing_packages_shim() {
  local bin=$1
  mkdir -p "$bin"
  printf '#!/bin/sh\n%s "$@" | sed "s/^lame install ok installed$/lame deinstall ok config-files/"\n' \
    "$(command -v dpkg-query)" >"$bin/dpkg-query"
  if command -v sudo >/dev/null; then
    printf '#!/bin/sh\necho "sudo: a password is required" >&2\nexit 1\n' >"$bin/sudo"
  fi
  chmod 755 "$bin" "$bin"/*
}

# Two accounts made for the test, each with the defaults, at the same time.
two_at_once() {
  local owner
  pids=()
  # This subshell's own, removed when it ends.
  made_accounts=()
  work=$(mktemp -d)
  chmod 711 "$work"
  make_account
  first=$made_account
  make_account
  second=$made_account
  trap 'for pid in "${pids[@]}"; do end_process "$pid"; done; stop_cluster_of "$first" "$work/$first/wexo-ai"; stop_cluster_of "$second" "$work/$second/wexo-ai"; rm -rf "$work"; remove_accounts' EXIT
  for owner in "$first" "$second"; do
    make_checkout "$owner" "$work"
    start_run "$owner" "$account_home" "$checkout" "$account_home/run.log"
  done
  for owner in "$first" "$second"; do
    check "$owner's window shows, both run at once" eval 'pids+=("$(wait_for_window "$work/$owner/run.log")")'
  done
  for owner in "$first" "$second"; do
    check "$owner's program reached its own cluster as its own role" \
      eval 'connected "$work/$owner/run.log" && [ "$(program_roles "$owner" "$work/$owner/wexo-ai")" = wexo_app ]'
  done
}

trap remove_accounts EXIT
for_each_account suite
if can_switch; then
  echo "# two accounts made for the test at once"
  (two_at_once)
else
  skip "two accounts at once" "making accounts needs root"
fi
