#!/usr/bin/env bash
# Installs, builds and runs every test against real services started for the run (in a network
# namespace of their own where the machine allows one), with both standard streams searched for
# secrets afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
. "$root/scripts/node-env.sh"
exec "$root/tests/support/check-no-secrets.sh" "$root/build" "$@"
