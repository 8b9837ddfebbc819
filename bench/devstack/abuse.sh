#!/usr/bin/env bash
# The devstack abuse soak: a normal user's latency and the service's memory under each
# pressure (wrong-password loops, stalled uploads and downloads, non-reading sessions,
# descriptor exhaustion, deep frames), against an idle baseline of the same run. It is a
# benchmark, not a test: it prints figures and asserts nothing. Takes about a minute.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh
build_dir=${VELMORA_BENCH_BUILD_DIR:-build}
ensure_configured "$build_dir" RelWithDebInfo
cmake --build "$build_dir" --target velmora-devstack velmora_devstack_abuse

data_dir=$(mktemp -d)
export VELMORA_IM_APP_KEY=soakappkey01
# A known descriptor limit, so that exhausting it takes a bounded number of connections.
prlimit --nofile=1024:1024 "$build_dir/devstack/velmora-devstack" --data "$data_dir" \
  --business-port 0 --file-port 0 --im-port 0 --seed demo --app-key "$VELMORA_IM_APP_KEY" \
  >"$data_dir/devstack.log" 2>&1 &
devstack_pid=$!
cleanup() {
  kill "$devstack_pid" 2>/dev/null || true
  wait "$devstack_pid" 2>/dev/null || true
  rm -rf "$data_dir"
}
trap cleanup EXIT

for _ in $(seq 100); do
  grep -q 'im ws://' "$data_dir/devstack.log" && break
  sleep 0.1
done
line=$(grep -m1 'im ws://' "$data_dir/devstack.log")
business_port=$(sed -E 's/.*business http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$line")
file_port=$(sed -E 's/.*files http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$line")
im_port=$(sed -E 's/.*im ws:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$line")

ulimit -n 8192 2>/dev/null || true
timeout 300 "$build_dir/devstack/bench/velmora_devstack_abuse" \
  "$business_port" "$file_port" "$im_port" "$devstack_pid"
