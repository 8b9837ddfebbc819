#!/usr/bin/env bash
# The login screen's start as the page sees it (see timeline.mjs): files, paints and boot
# marks; then its first key press (see first_key.mjs), which loads the IM layer: the longest
# frame gap after it. Medians of ROUNDS (default 5) runs. Starts Xvfb and WebKitWebDriver.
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

export HARNESS_DIR="$work/harness"
export VELMORA_EXE="${VELMORA_EXE:-$(realpath "$build_dir/native/velmora")}"
node bench/startup/timeline.mjs
node bench/startup/first_key.mjs
