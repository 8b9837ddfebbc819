#!/usr/bin/env bash
# Builds the libFuzzer target with clang and sanitizers in its own build directory and runs it
# for a bounded time over the seed inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-fuzz
seconds=${FUZZ_SECONDS:-60}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_FUZZERS=ON -DVELMORA_BUILD_TESTS=OFF \
  -DVELMORA_BUILD_DEVSTACK=OFF >/dev/null
cmake --build "$build_dir" -j2 --target velmora_records_fuzzer

# The run grows its corpus in the build directory; the seeds in the tree stay as they are.
corpus="$build_dir/fuzz-corpus"
mkdir -p "$corpus"
"$build_dir/native/velmora_records_fuzzer" -max_total_time="$seconds" -max_len=65536 \
  -rss_limit_mb=2048 "$corpus" native/fuzz/seeds
