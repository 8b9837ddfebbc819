#!/usr/bin/env bash
# Builds and runs the message search benchmark: 100,000 messages, searched through the IM
# service's searchMessages and, as the baseline, the same FTS5 statement run by the sqlite3
# command line on the same database file. Takes about a minute.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh
build_dir=${VELMORA_BENCH_BUILD_DIR:-build}
ensure_configured "$build_dir" RelWithDebInfo
cmake --build "$build_dir" --target velmora_search_bench
timeout 600 "$build_dir/devstack/bench-search/velmora_search_bench"
