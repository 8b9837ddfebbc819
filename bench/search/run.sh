#!/usr/bin/env bash
# Builds and runs the message search benchmark: 100,000 messages, searched through the IM
# service's searchMessages and, as the baseline, the same FTS5 statement run by the sqlite3
# command line on the same database file. Takes about a minute.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${VELMORA_BENCH_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --target velmora_search_bench
timeout 600 "$build_dir/devstack/bench-search/velmora_search_bench"
