#!/usr/bin/env bash
# Composer benchmarks: an image message's thumbnail from a 12 MP photo in the real window,
# against libjpeg-turbo's command-line tools on the same file.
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
PAGE_DIST="$(realpath "$build_dir/native/page-dist")" \
  node bench/composer/thumbnail.mjs
