#!/usr/bin/env bash
# Memory of the window's processes while the page uploads 1, 20 and 100 MiB files through the
# bridge (SIZES_MIB to choose others), each against the process's memory just before.
#   BUILD_DIR (default build): a configured and built tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh

run_window_benchmark bench/upload/window_memory.mjs
