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
if ! cmake --build "$build_dir" -j2 --target velmora_records_fuzzer >"$build_dir/fuzz-build.log" 2>&1; then
  cat "$build_dir/fuzz-build.log"
  exit 1
fi

# The run grows its corpus in the build directory; the seeds in the tree stay as they are.
# It prints a line per new input: only its summary is shown, or all of it when it fails.
corpus="$build_dir/fuzz-corpus"
log="$build_dir/fuzz.log"
mkdir -p "$corpus"
if "$build_dir/native/velmora_records_fuzzer" -max_total_time="$seconds" -max_len=65536 \
  -rss_limit_mb=2048 -print_final_stats=1 "$corpus" native/fuzz/seeds >"$log" 2>&1; then
  grep -E '^(Done |stat::)' "$log" || tail -n 3 "$log"
else
  status=$?
  cat "$log"
  echo "fuzz.sh: the fuzzer failed (exit $status); its whole output is above" >&2
  exit "$status"
fi
