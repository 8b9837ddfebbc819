#!/usr/bin/env bash
# Live-arrival latency of velmora's open message list against a raw WebSocket client of the
# same user (see live.mjs). Starts the devstack on its built-in ports, Xvfb and WebKitWebDriver.
#   BUILD_DIR (default build), MESSAGES (default 60); VELMORA_EXE overrides the program measured
#   (say, a build from before a change, run alternately with this one).
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh

build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" -j2 --target velmora velmora-devstack >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compile_harness "$work/harness"

# Node has WebSocket built in from 22; 20 has it behind a flag.
node_flags=()
node -e 'process.exit(typeof WebSocket === "function" ? 0 : 1)' || node_flags=(--experimental-websocket)

HARNESS_DIR="$work/harness" \
VELMORA_EXE="${VELMORA_EXE:-$(realpath "$build_dir/native/velmora")}" \
VELMORA_DEVSTACK="$(realpath "$build_dir/devstack/velmora-devstack")" \
  node "${node_flags[@]}" bench/message-list/live.mjs
