#!/usr/bin/env bash
# api_request on loopback against the curl command line doing the same request (same run).
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build_dir" -j2 --target velmora_commands_bench
"$build_dir/native/velmora_commands_bench"
