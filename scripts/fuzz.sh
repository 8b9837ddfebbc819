#!/usr/bin/env bash
# Builds the libFuzzer target with clang and sanitizers in its own build directory and runs it
# for a bounded time over the seed inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-fuzz
seconds=${FUZZ_SECONDS:-60}
# Clang 19 is the first whose concepts level lets libstdc++ 12 offer <expected>.
compiler=clang++-19

# A build directory configured with another compiler cannot be switched in place.
if [ -f "$build_dir/CMakeCache.txt" ] &&
  ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*$compiler\$" "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir"
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER="$compiler" \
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
