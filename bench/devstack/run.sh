#!/usr/bin/env bash
# Builds and runs the IM service benchmark: 200 clients, a 200-member group, loopback.
# Prints latency and throughput with ratios against a bare WebSocket relay. Takes ~30 s.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh
build_dir=${VELMORA_BENCH_BUILD_DIR:-build}
ensure_configured "$build_dir" RelWithDebInfo
cmake --build "$build_dir" --target velmora_devstack_bench
ulimit -n 4096 2>/dev/null || true
timeout 180 "$build_dir/devstack/bench/velmora_devstack_bench"
