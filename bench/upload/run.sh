#!/usr/bin/env bash
# Memory of the window's processes while the page uploads 1, 20 and 100 MiB files through the
# bridge (SIZES_MIB to choose others), each against the process's memory just before.
#   BUILD_DIR (default build): a configured and built tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh

build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" --target velmora >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compile_harness "$work/harness"

HARNESS_DIR="$work/harness" VELMORA_EXE="$(realpath "$build_dir/native/velmora")" \
  node bench/upload/window_memory.mjs
