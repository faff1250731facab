# Sourced by the set-up and test scripts, with $root set: puts a Node.js that the pages' build
# tools accept (20.19 or newer, 22.12 or newer) first on PATH and sets node_version to its
# version. Debian 12's own is older, so then one is installed from the npm registry into .node/
# and used from there. Each binary's verdict is kept in build/node-versions, keyed on its path,
# inode and change time, so that a binary seen before is not started again.
node_versions="$root/build/node-versions"

# The version of the node first on PATH, or "too-old"; fails when there is none.
node_verdict() {
  local path key line
  path=$(command -v node) || return 1
  key="$path $(stat -L -c '%i %.9Z' "$path")" || return 1
  if [ -f "$node_versions" ]; then
    while IFS= read -r line; do
      if [ "${line% *}" = "$key" ]; then echo "${line##* }"; return; fi
    done <"$node_versions"
  fi
  line=$(node -e 'const [major, minor] = process.versions.node.split(".").map(Number);
    const accepted = (major === 20 && minor >= 19) || (major === 22 && minor >= 12) || major > 22;
    console.log(accepted ? process.version : "too-old")' 2>/dev/null) || return 1
  mkdir -p "$root/build"
  echo "$key $line" >>"$node_versions"
  echo "$line"
}

node_version=$(node_verdict || echo none)
if [ "$node_version" = none ] || [ "$node_version" = too-old ]; then
  local_node="$root/.node/node_modules/node/bin"
  if [ ! -x "$local_node/node" ]; then
    echo "Node.js $(node --version 2>/dev/null || echo '(none)') is too old for the build; installing Node.js 22 into .node/"
    npm install --prefix "$root/.node" --no-audit --no-fund --no-save node@22 >/dev/null
  fi
  export PATH="$local_node:$PATH"
  node_version=$(node_verdict || echo none)
  case $node_version in
    none | too-old) echo "Node.js 20.19 or newer is needed; found $(node --version)" >&2; exit 1 ;;
  esac
fi
