#!/usr/bin/env bash
# Builds the program, then times a recording's hand-over to the main window under the test
# services and Xvfb. Optional argument: the recording's length in seconds (default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target wexo-ai
cd "$root"
exec tests/support/services.sh xvfb-run -a env WEXO_BINARY="$root/build/src/wexo-ai" node bench/recording_handover.mjs "${1:-60}"
