#!/usr/bin/env bash
# Composer benchmarks: an image message's thumbnail from a 12 MP photo in the real window,
# against libjpeg-turbo's command-line tools on the same file.
#   BUILD_DIR (default build): a configured and built tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh

run_window_benchmark bench/composer/thumbnail.mjs PAGE_DIST="$(realpath "${BUILD_DIR:-build}/native/page-dist")"
