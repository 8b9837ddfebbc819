#!/usr/bin/env bash
# Start-up benchmark: first paint and private memory of velmora at rest on the login screen
# against the bare webview (bench/native-shell), 5 interleaved runs, both measured the same way
# (the first frame of the mapped window that is not one flat colour; USS and PSS summed over the
# process tree), and B0-zh, the bare webview showing the login screen's Chinese texts (the CJK
# font's cost). telegram-desktop and nheko are measured too when installed. Then the memory
# signed in, with the conversation list shown, against the bare webview; this part starts the
# devstack on its built-in ports.
#   BUILD_DIR (default build), ROUNDS (default 5), REST_MS (default 3000): the rest after the
#   first frame before memory is read; COMPARE_EXE: another velmora executable to measure in the
#   same rounds of both parts (say, one built before a change); SKIP_SIGNED_IN=1 leaves out the
#   signed-in part; BREAKDOWN=1 adds where velmora's private memory at rest differs most from
#   B0's, by process and mapping (say, a library only velmora maps).
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh

build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" -j2 --target velmora velmora_bare_webview velmora_first_frame velmora-devstack >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

compile_harness "$work/harness"

HARNESS_DIR="$work/harness" \
VELMORA_EXE="$(realpath "$build_dir/native/velmora")" \
VELMORA_DEVSTACK="$(realpath "$build_dir/devstack/velmora-devstack")" \
BASELINE_EXE="$(realpath "$build_dir/native/velmora_bare_webview")" \
PROBE_EXE="$(realpath "$build_dir/native/bench-startup/velmora_first_frame")" \
  node bench/startup/run.mjs
