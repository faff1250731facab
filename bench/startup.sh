#!/usr/bin/env bash
# Builds the program and the bare baseline, then compares their start-up under the test
# services (the program needs its database) and Xvfb. Optional argument: the number of runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target wexo-ai bare_webview
cd "$root"
exec tests/support/services.sh xvfb-run -a node bench/startup.mjs build/src/wexo-ai \
  build/bench/bare_webview build/frontend/dist "${1:-5}"
