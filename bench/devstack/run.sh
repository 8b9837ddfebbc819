#!/usr/bin/env bash
# Builds and runs the IM service benchmark: 200 clients, a 200-member group, loopback.
# Prints latency and throughput with ratios against a bare WebSocket relay. Takes ~30 s.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${VELMORA_BENCH_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --target velmora_devstack_bench
ulimit -n 4096 2>/dev/null || true
timeout 180 "$build_dir/devstack/bench/velmora_devstack_bench"
