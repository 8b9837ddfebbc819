#!/usr/bin/env bash
# Installs the packages, the npm modules, and builds everything into build/. Each step is
# skipped when it is already done, so on a machine that is set up this costs about as much
# as a no-op build. Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh

# The page's toolchain (Vite, vitest) and the end-to-end runner need Node.js 20.19 or newer.
required_node=20.19.0
node_version=$(node --version 2>/dev/null | sed 's/^v//')
if [ -z "$node_version" ] ||
  [ "$(printf '%s\n%s\n' "$required_node" "$node_version" | sort -V | head -n1)" != "$required_node" ]; then
  echo "Node.js ${node_version:-(none)} is too old: velmora's page needs $required_node or newer." >&2
  echo "Debian 12's own nodejs is 18; install Node.js 20 (for example from NodeSource's Debian" >&2
  echo "repository) so that 'node --version' prints v20.19 or later, then run this again." >&2
  exit 1
fi

# Runs `npm ci` in a folder unless its node_modules was installed from the same lock file by
# the same Node.js.
install_node_modules() {
  local dir=$1
  local stamp="$dir/node_modules/.velmora-installed"
  local wanted
  wanted="$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1) node-$node_version"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    return
  fi
  (cd "$dir" && npm ci --no-audit --no-fund)
  echo "$wanted" >"$stamp"
}
install_node_modules page
if [ -f tests/e2e/package.json ]; then
  install_node_modules tests/e2e
fi

# Configure once per set of arguments; later builds re-run CMake themselves when a
# CMakeLists.txt changes. Without arguments an existing build is taken as it is, so the run
# command after the test command does not reconfigure (and relink) what the tests built.
configure_args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@")
configure_stamp=build/.velmora-configured
if [ ! -f build/CMakeCache.txt ] ||
  { [ $# -gt 0 ] && [ "$(cat "$configure_stamp" 2>/dev/null)" != "${configure_args[*]}" ]; }; then
  cmake -S . -B build "${configure_args[@]}"
  echo "${configure_args[*]}" >"$configure_stamp"
fi
cmake --build build
