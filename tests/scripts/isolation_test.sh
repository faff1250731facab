#!/usr/bin/env bash
# What another local account (nobody) reaches of the test services: the cluster refuses it as
# either role, over TCP and through the socket, its password file and socket folder are private;
# and, when the tests run in a network namespace of their own, nothing listening there answers it
# from the namespace outside: the cluster, a WebKitWebDriver started for this test, and the program
# in the driver's session with the port it opens for the driver. For the services of the account
# that runs the tests, under tests/support/services.sh, and, as root, for those that an account
# made for the test starts with services.sh itself, in a namespace of its own. Without root only
# the files are checked, since the test cannot act as another account.
# Usage: isolation_test.sh <program>
#        isolation_test.sh --serve <program> <folder>   (under services.sh: starts the driver and a
#        session, writes what it started into the folder, and waits for a file "done" there)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/support.sh"

# Starts WebKitWebDriver on a free port and a session of the program in it; sets driver (it
# leads a group of its own, which the program it starts joins) and driver_port.
driver=""
start_driver() {
  local program=$1 data=$2 _
  driver_port=$(free_port)
  # The program keeps its web storage apart from the other tests'.
  XDG_DATA_HOME="$data" XDG_CACHE_HOME="$data/cache" setsid WebKitWebDriver --port="$driver_port" >/dev/null 2>&1 &
  driver=$!
  for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$driver_port/status" && break; sleep 0.1; done
  curl -sf -o /dev/null -H 'content-type: application/json' "http://127.0.0.1:$driver_port/session" -d "$(printf \
    '{"capabilities":{"alwaysMatch":{"webkitgtk:browserOptions":{"binary":"%s","args":["--automation"]}}}}' "$program")"
}
stop_driver() { [ -z "$driver" ] || kill -- "-$driver" 2>/dev/null || true; }

if [ "${1:-}" = --serve ]; then
  program=$2 folder=$3
  trap stop_driver EXIT
  start_driver "$program" "$folder/data"
  printf '%s\n' "pid=$$" "network=$WEXO_TEST_NETWORK" "pghost=$PGHOST" "pgport=$PGPORT" \
    "passfile=$PGPASSFILE" "driver_port=$driver_port" >"$folder/serving"
  for _ in $(seq 1200); do [ -e "$folder/done" ] && exit 0; sleep 0.1; done
  exit 1
fi

program=${1:?usage: isolation_test.sh <program>}
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a "$0" "$@"
failures=0
check() {
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=1; fi
}

# The services' files: the password file the account's that runs them, the socket folder their
# server's.
files_private() {
  local account=$1 server=$2 pghost=$3 passfile=$4
  check "the password file is 0600 and $account's" test "$(stat -c '%a %U' "$passfile")" = "600 $account"
  check "the socket folder is 0700 and $server's" test "$(stat -c '%a %U' "$pghost")" = "700 $server"
}

# What nobody reaches of services whose socket folder, port and password file are given, from
# inside their namespace (the command in `inside` enters it) and from outside it (`outside`).
inside=()
outside=()
in_namespace() { local -n prefix=$1; shift; (cd / && "${prefix[@]}" runuser -u nobody -- "$@"); }
# psql as nobody, inside, fails with the text.
refused() {
  local text=$1 output; shift
  if output=$(in_namespace inside env "$@" psql -w -d postgres -c 'SELECT 1' 2>&1); then return 1; fi
  grep -qF -- "$text" <<<"$output" || { echo "$output"; return 1; }
}
# Whether nobody connects to the loopback port from inside or outside.
connects() { in_namespace "$1" bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"' "$2" 2>/dev/null; }
unreachable_from_outside() { ! connects outside "$1"; }
reached_by_nobody() {
  local pghost=$1 pgport=$2 passfile=$3 role
  check "nobody cannot read the password file" in_namespace inside bash -c '! [ -r "$0" ]' "$passfile"
  for role in postgres wexo_app; do
    check "TCP asks nobody for $role's password" refused "no password supplied" \
      PGHOST=127.0.0.1 PGPORT="$pgport" PGUSER=$role PGPASSFILE=/nonexistent
    check "TCP refuses a wrong password of $role" refused "password authentication failed for user \"$role\"" \
      PGHOST=127.0.0.1 PGPORT="$pgport" PGUSER=$role PGPASSWORD=wrong PGPASSFILE=/nonexistent
    check "the socket's folder refuses nobody as $role" refused "Permission denied" \
      PGHOST="$pghost" PGPORT="$pgport" PGUSER=$role PGPASSFILE=/nonexistent
  done
}
# `listening` is the command that lists the namespace's listening TCP sockets.
unreachable_listeners() {
  local pgport=$1 driver_port=$2 listening_port; shift 2
  check "nobody reaches the driver inside" connects inside "$driver_port"
  check "nobody outside does not reach the driver" unreachable_from_outside "$driver_port"
  check "nobody outside does not reach the cluster" unreachable_from_outside "$pgport"
  check "the program listens for the driver" grep -q '"wexo-ai"' <<<"$("$@" ss -Hltnp)"
  for listening_port in $("$@" ss -Hltn | awk '{ sub(/.*:/, "", $4); print $4 }' | sort -u); do
    check "nobody outside does not reach port $listening_port" unreachable_from_outside "$listening_port"
  done
}

# The services this test runs under. Each of these runs in a subshell, whose trap cleans up.
own_services() {
  : "${PGPORT:?run under tests/support/services.sh}"
  data=$(mktemp -d)
  trap 'stop_driver; rm -rf "$data"' EXIT
  files_private "$(id -un)" "$(if [ "$EUID" = 0 ]; then echo postgres; else id -un; fi)" "$PGHOST" "$PGPASSFILE"
  if ! can_switch; then
    skip "what nobody reaches" "acting as another account needs root"
    return
  fi
  reached_by_nobody "$PGHOST" "$PGPORT" "$PGPASSFILE"
  if [ "${WEXO_TEST_NETWORK:-}" != private ]; then
    echo "the tests run in the host's network namespace: what nobody reaches from there is not checked"
    return
  fi
  check "the tests' network namespace is not the host's" \
    test "$(readlink /proc/self/ns/net)" != "$(readlink "${WEXO_HOST_NETWORK:?}")"
  start_driver "$program" "$data"
  outside=(nsenter --net="$WEXO_HOST_NETWORK")
  unreachable_listeners "$PGPORT" "$driver_port"
}

# The services an account made for the test starts with services.sh, from a copy of what they
# need, in the account's own folder: this tree's may be closed to it.
account_services() {
  local account=$1 _
  work=$(mktemp -d)
  home=$(account_folder "$work" "$account")
  trap 'touch "$home/done"; wait; rm -rf "$work"' EXIT
  mkdir -p "$home/tree/tests/support" "$home/tree/tests/scripts" "$home/tree/db"
  cp "$root/tests/support/services.sh" "$root/tests/support/test.pa" "$home/tree/tests/support/"
  cp "$here/isolation_test.sh" "$here/support.sh" "$home/tree/tests/scripts/"
  cp "$root/db/schema.sql" "$root/db/app-role.sql" "$home/tree/db/"
  cp "$program" "$home/wexo-ai"
  cp "$XAUTHORITY" "$home/Xauthority"
  chown -R "$account": "$home"
  (cd / && runuser -u "$account" -- env -i PATH="$PATH" HOME="$home" DISPLAY="$DISPLAY" \
    XAUTHORITY="$home/Xauthority" "$home/tree/tests/support/services.sh" \
    "$home/tree/tests/scripts/isolation_test.sh" --serve "$home/wexo-ai" "$home") >"$work/serve.log" 2>&1 &
  for _ in $(seq 600); do [ -e "$home/serving" ] && break; sleep 0.1; done
  check "the account's services start" test -e "$home/serving" || { cat "$work/serve.log"; return; }
  local key value pid="" network="" pghost="" pgport="" passfile="" driver_port=""
  while IFS='=' read -r key value; do
    case $key in
      pid) pid=$value ;;
      network) network=$value ;;
      pghost) pghost=$value ;;
      pgport) pgport=$value ;;
      passfile) passfile=$value ;;
      driver_port) driver_port=$value ;;
    esac
  done <"$home/serving"
  files_private "$account" "$account" "$pghost" "$passfile"
  inside=(nsenter --net="/proc/$pid/ns/net")
  reached_by_nobody "$pghost" "$pgport" "$passfile"
  if [ "$network" != private ]; then
    echo "the account's services run in the host's network namespace: what nobody reaches from there is not checked"
    return
  fi
  check "the account's network namespace is not this one" \
    test "$(readlink "/proc/$pid/ns/net")" != "$(readlink /proc/self/ns/net)"
  outside=()
  unreachable_listeners "$pgport" "$driver_port" nsenter --net="/proc/$pid/ns/net"
}

echo "# the services of $(id -un)"
(own_services; exit "$failures") || failures=1
if can_switch; then
  trap remove_accounts EXIT
  make_account
  echo "# the services of an account made for the test"
  (account_services "$made_account"; exit "$failures") || failures=1
fi
exit "$failures"
