# Sourced by the set-up and test scripts, with $root set: puts a Node.js that the pages' build
# tools accept (20.19 or newer, 22.12 or newer) first on PATH. Debian 12's own is older, so then
# one is installed from the npm registry into .node/ and used from there.
node_accepted() {
  node -e 'const [major, minor] = process.versions.node.split(".").map(Number);
    process.exit((major === 20 && minor >= 19) || (major === 22 && minor >= 12) || major > 22 ? 0 : 1)' \
    2>/dev/null
}
if ! node_accepted; then
  local_node="$root/.node/node_modules/node/bin"
  if [ ! -x "$local_node/node" ]; then
    echo "Node.js $(node --version 2>/dev/null || echo '(none)') is too old for the build; installing Node.js 22 into .node/"
    npm install --prefix "$root/.node" --no-audit --no-fund --no-save node@22 >/dev/null
  fi
  export PATH="$local_node:$PATH"
  node_accepted || { echo "Node.js 20.19 or newer is needed; found $(node --version)" >&2; exit 1; }
fi
