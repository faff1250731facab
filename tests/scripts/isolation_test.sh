#!/usr/bin/env bash
# What another local account (nobody) reaches of the test services: the cluster refuses it as
# either role, over TCP and through the socket; and, when the tests run in a network namespace
# of their own, nothing listening there answers it from the host's namespace: the cluster, a
# WebKitWebDriver started for this test, and the program in the driver's session with the port
# it opens for the driver. Runs as root under tests/support/services.sh.
# Usage: isolation_test.sh <program>
set -euo pipefail
program=${1:?usage: isolation_test.sh <program>}
[ "$(id -u)" = 0 ] || { echo "runs as root only, to act as nobody"; exit 77; }
: "${PGPORT:?run under tests/support/services.sh}"
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a "$0" "$@"

driver=""
data=$(mktemp -d)
# The driver leads a group of its own, which the program it starts joins.
trap '[ -z "$driver" ] || kill -- "-$driver" 2>/dev/null || true; rm -rf "$data"' EXIT
failures=0
check() {
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=1; fi
}

as_nobody() { (cd / && runuser -u nobody -- "$@"); }

# psql as nobody, with the services' variables, fails with the text.
refused() {
  local text=$1 output; shift
  if output=$(as_nobody "$@" psql -w -d postgres -c 'SELECT 1' 2>&1); then return 1; fi
  grep -qF -- "$text" <<<"$output" || { echo "$output"; return 1; }
}
check "nobody cannot read the password file" as_nobody bash -c '! [ -r "$PGPASSFILE" ]'
for role in postgres wexo_app; do
  check "TCP asks nobody for $role's password" refused "no password supplied" env PGHOST=127.0.0.1 PGUSER=$role
  check "TCP refuses a wrong password of $role" refused "password authentication failed for user \"$role\"" \
    env PGHOST=127.0.0.1 PGUSER=$role PGPASSWORD=wrong
  check "the socket's folder refuses nobody as $role" refused "Permission denied" env PGUSER=$role
done

if [ "${WEXO_TEST_NETWORK:-}" != private ]; then
  echo "the tests run in the host's network namespace: what nobody reaches from there is not checked"
  exit $((failures ? 1 : 77))
fi

check "the tests' network namespace is not the host's" \
  test "$(readlink /proc/self/ns/net)" != "$(readlink "${WEXO_HOST_NETWORK:?}")"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
# The program keeps its web storage apart from the other tests'.
XDG_DATA_HOME="$data" XDG_CACHE_HOME="$data/cache" setsid WebKitWebDriver --port="$port" >/dev/null 2>&1 &
driver=$!
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$port/status" && break; sleep 0.1; done
curl -sf -o /dev/null -H 'content-type: application/json' "http://127.0.0.1:$port/session" -d "$(printf \
  '{"capabilities":{"alwaysMatch":{"webkitgtk:browserOptions":{"binary":"%s","args":["--automation"]}}}}' "$program")"

# Whether nobody connects to the loopback port; a command before runuser (nsenter) may place it
# in another namespace.
connects() {
  local port=$1; shift
  (cd / && "$@" runuser -u nobody -- bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"' "$port") 2>/dev/null
}
unreachable_from_host() { ! connects "$1" nsenter --net="$WEXO_HOST_NETWORK"; }
check "nobody reaches the driver inside" connects "$port"
check "nobody on the host does not reach the driver" unreachable_from_host "$port"
check "nobody on the host does not reach the cluster" unreachable_from_host "$PGPORT"
check "the program listens for the driver" grep -q '"wexo-ai"' <<<"$(ss -Hltnp)"
for listening in $(ss -Hltn | awk '{ sub(/.*:/, "", $4); print $4 }' | sort -u); do
  check "nobody on the host does not reach port $listening" unreachable_from_host "$listening"
done
exit "$failures"
