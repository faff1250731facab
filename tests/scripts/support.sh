# Sourced by the tests of the scripts, with $root set to the tree: the steps' checks, the accounts
# a test runs as, and a server that passes for PostgreSQL to catch what a client sends it.
# A test runs its suite for the account that runs it and, when that is root, for an account made
# for the test as well, since a user's own cluster takes another path than root's. Another local
# account (nobody) acts as the stranger only where root can switch to it.

# Each step needs the ones before it: the first that fails ends the suite, with the log given in
# $step_log (when set) shown.
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    if [ -n "${step_log:-}" ] && [ -f "$step_log" ]; then sed 's/^/  /' "$step_log"; fi
    exit 1
  fi
}
skip() { echo "skip $1: $2"; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
# 54330, where the run command's cluster listened before, when nothing listens there.
old_address_port() {
  if python3 -c 'import socket; socket.socket().bind(("127.0.0.1", 54330))' 2>/dev/null; then
    echo 54330
  else
    free_port
  fi
}

can_switch() { [ "$EUID" = 0 ]; }
# The socket folder of the cluster of the account's checkout: /tmp/wexo-ai-<uid>-<name>, <name>
# the first 16 hex digits of the SHA-256 of the checkout's path.
socket_folder_of() {
  local name
  name=$(printf %s "$(cd "$2" && pwd -P)" | sha256sum | cut -c1-16)
  echo "/tmp/wexo-ai-$(id -u "$1")-$name"
}
# Waits up to 10 s for the account's last processes to end (the web engine's helpers outlive the
# program by a moment).
account_idle() {
  local _
  for _ in $(seq 100); do pgrep -u "$1" >/dev/null || return 0; sleep 0.1; done
  return 1
}
# Runs the command as the account, from /, with none of the test services' PostgreSQL variables.
as_account() {
  local account=$1
  shift
  local clean=(env -u PGHOST -u PGPORT -u PGUSER -u PGDATABASE -u PGPASSFILE -u DATABASE_URL
    -u WEXO_ADMIN_DATABASE_URL)
  if [ "$account" = "$(id -un)" ]; then
    "${clean[@]}" "$@"
  else
    (cd / && runuser -u "$account" -- "${clean[@]}" "$@")
  fi
}
as_stranger() { as_account nobody "$@"; }

# Accounts made for the test: removed when the test ends, with whatever they still run.
made_accounts=()
make_account() {
  local name
  name="wexo-t$(od -An -N4 -tx1 /dev/urandom | tr -d ' \n')"
  useradd -M -d /nonexistent -s /bin/bash -U "$name"
  made_accounts+=("$name")
  made_account=$name
}
remove_accounts() {
  local name
  for name in "${made_accounts[@]}"; do
    account_idle "$name" || true
    userdel "$name" || echo "the account $name made for the test could not be removed"
  done
}

# Runs the suite (a function taking the account) for this account and, as root, for one made for
# the test; each in a subshell of its own, whose traps clean up after it.
for_each_account() {
  local suite=$1
  echo "# as $(id -un)"
  ("$suite" "$(id -un)")
  if can_switch; then
    make_account
    echo "# as $made_account, an account made for the test"
    ("$suite" "$made_account")
  fi
}

# A folder of the test that the account may enter: root's others may pass through its work folder
# to their own part of it.
account_folder() {
  local work=$1 account=$2 folder
  chmod 711 "$work"
  folder="$work/$account"
  mkdir -m 700 "$folder"
  chown "$account": "$folder"
  echo "$folder"
}

# A server on a PostgreSQL address that is not PostgreSQL, run by the account: it asks every client
# for its password in clear and logs what each connection sent; the log stays empty while nothing
# connects. Its pid is fake_server, and all of them are kept in fake_servers.
fake_servers=()
start_fake_server() {
  local account=$1 log=$2 kind=$3 address=$4 shared _
  shared=$(dirname "$log")
  cp "$root/tests/scripts/fake_postgres.py" "$shared/"
  chmod 755 "$shared" "$shared/fake_postgres.py"
  : >"$log"
  rm -f "$log.ready"
  chmod 666 "$log"
  chmod 1777 "$shared"
  as_account "$account" python3 "$shared/fake_postgres.py" "$log" "$kind" "$address" >/dev/null 2>&1 &
  for _ in $(seq 100); do
    if [ -s "$log.ready" ]; then
      fake_server=$(cat "$log.ready")
      fake_servers+=("$fake_server")
      return 0
    fi
    sleep 0.1
  done
  echo "the fake server on $address did not start"
  return 1
}
stop_fake_servers() {
  local pid
  for pid in "${fake_servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  fake_servers=()
}
# Whether no client connected to the fake server of the log.
untouched() {
  [ ! -s "$1" ] || { echo "the fake server was sent:"; cat "$1"; return 1; }
}
