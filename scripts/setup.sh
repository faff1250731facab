#!/usr/bin/env bash
# Installs what the project needs on Debian 12 and builds it into build/: the given CMake
# targets, or everything when none is given. Any step that fails stops it with its own message.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
packages=(cmake g++ pkg-config python3
  libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xauth libpq-dev nlohmann-json3-dev
  libargon2-dev libmp3lame-dev libcurl4-openssl-dev libssl-dev libbrotli-dev uuid-dev
  libpulse-dev pulseaudio pulseaudio-utils postgresql-15 postgresql-client-15
  libgtest-dev libgmock-dev libbenchmark-dev mpg123 libmpg123-dev sox libsox-fmt-mp3 lame espeak-ng
  x11-utils ninja-build fonts-noto-color-emoji iproute2)
command -v node >/dev/null || packages+=(nodejs npm)
# dpkg's database is slow to read: it is not read again while it is the file (inode, time, size)
# in which the last check found this list installed. One query for all, matched in the shell.
checked="$root/build/packages-checked"
dpkg_database() { stat -c '%i %Y %s' /var/lib/dpkg/status; }
last_check=""
read -r last_check 2>/dev/null <"$checked" || true
if [ "$last_check" != "$(dpkg_database) ${packages[*]}" ]; then
  declare -A status
  while read -r name state; do
    status[$name]=$state
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
  missing=()
  for p in "${packages[@]}"; do
    [ "${status[$p]:-}" = "install ok installed" ] || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    install=(apt-get install -y -q "${missing[@]}")
    if [ "$EUID" = 0 ]; then
      apt-get update -q
      DEBIAN_FRONTEND=noninteractive "${install[@]}"
    elif ! command -v sudo >/dev/null ||
      ! { sudo apt-get update -q && sudo env DEBIAN_FRONTEND=noninteractive "${install[@]}"; }; then
      echo "scripts/setup.sh: these Debian packages are missing: ${missing[*]}. Install them as" \
        "root, then start again:"$'\n'"  apt-get update && apt-get install -y ${missing[*]}" >&2
      exit 1
    fi
  fi
  mkdir -p "$root/build"
  echo "$(dpkg_database) ${packages[*]}" >"$checked"
fi
. "$root/scripts/node-env.sh"
"$root/scripts/frontend-packages.sh" "$root/frontend" "$node_version"
# Configured once: then the build configures again by itself when a CMake file changed. A new
# build folder uses Ninja, which finds quickly that there is nothing to do.
if [ ! -f "$root/build/build.ninja" ] && [ ! -f "$root/build/Makefile" ]; then
  generator=()
  [ -f "$root/build/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S "$root" -B "$root/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if [ -f "$root/build/build.ninja" ]; then
  # Ninja configures again itself when a CMake file changed: cmake --build would only start it.
  # Its own number of jobs is the number of cores and two.
  (cd "$root/build" && ninja ${CMAKE_BUILD_PARALLEL_LEVEL:+-j "$CMAKE_BUILD_PARALLEL_LEVEL"} "$@")
else
  targets=()
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build "$root/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
fi
