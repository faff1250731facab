#!/usr/bin/env bash
# Builds the program and the bare baseline, then measures the main window's screens under the
# test services and Xvfb. Optional argument: the number of runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target wexo-ai bare_webview
cd "$root"
exec tests/support/services.sh xvfb-run -a node bench/screens.mjs build/src/wexo-ai \
  build/bench/bare_webview build/frontend/dist build/generated/embedded_assets.cpp "${1:-3}"
