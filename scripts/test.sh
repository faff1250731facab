#!/usr/bin/env bash
# Installs, builds and runs every test against real services started for the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root/build"
"$root/tests/support/services.sh" xvfb-run -a ctest --output-on-failure --timeout 600 "$@"
