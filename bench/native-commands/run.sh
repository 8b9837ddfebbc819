#!/usr/bin/env bash
# api_request on loopback against the curl command line doing the same requests (same run).
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh
build_dir=${BUILD_DIR:-build}
ensure_configured "$build_dir" Release
cmake --build "$build_dir" -j2 --target velmora_commands_bench
"$build_dir/native/velmora_commands_bench"
# A 100 MiB multipart upload: api_request (file staged as the page stages it) against curl -F.
cmake --build "$build_dir" -j2 --target velmora_upload_bench
"$build_dir/native/velmora_upload_bench" 100
