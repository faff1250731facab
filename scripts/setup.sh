#!/usr/bin/env bash
# Installs what the project needs on Debian 12 and builds it into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
packages=(cmake g++ pkg-config python3
  libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xauth libpq-dev nlohmann-json3-dev
  libargon2-dev libmp3lame-dev libcurl4-openssl-dev libssl-dev libbrotli-dev uuid-dev
  libpulse-dev pulseaudio pulseaudio-utils postgresql-15 postgresql-client-15
  libgtest-dev libgmock-dev libbenchmark-dev mpg123 libmpg123-dev sox libsox-fmt-mp3 lame espeak-ng
  x11-utils)
command -v node >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
. "$root/scripts/node-env.sh"
if [ -f "$root/frontend/package-lock.json" ]; then
  (cd "$root/frontend" && npm ci --no-audit --no-fund)
fi
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)"
