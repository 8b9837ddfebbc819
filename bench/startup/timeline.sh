#!/usr/bin/env bash
# The login screen's start as the page sees it (see timeline.mjs): files, paints and boot
# marks, median of ROUNDS (default 5) runs. Starts Xvfb and WebKitWebDriver.
#   BUILD_DIR (default build); VELMORA_EXE overrides the program measured; COMPARE_EXE: another
#   build measured in the same, interleaved rounds.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh

build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" -j2 --target velmora >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compile_harness "$work/harness"

HARNESS_DIR="$work/harness" \
VELMORA_EXE="${VELMORA_EXE:-$(realpath "$build_dir/native/velmora")}" \
  node bench/startup/timeline.mjs
