#!/usr/bin/env bash
# Saving 1, 20 and 100 MiB files into Downloads through the window (SIZES_MIB to choose others):
# time against curl and the page's own fetch of the same file from the same server, and the
# window's memory growth.
#   BUILD_DIR (default build): a configured and built tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh

run_window_benchmark bench/download/save_to_downloads.mjs
