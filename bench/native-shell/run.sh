#!/usr/bin/env bash
# Native shell benchmarks: start-up to first paint against a bare GTK + WebKitGTK window,
# bridge round trips against plain fetches of the private origin, serving the main script from
# the asset table against reading the file, pasting a large image against `xclip -o`, and the
# executable's size.
#   BUILD_DIR (default build): a configured and built tree, e.g. build-shell.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh

build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" --target velmora velmora_bare_webview velmora_asset_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

compile_harness "$work/harness"

echo "== asset table"
"$build_dir/native/velmora_asset_bench" /main.js

echo "== window and bridge"
HARNESS_DIR="$work/harness" \
VELMORA_EXE="$(realpath "$build_dir/native/velmora")" \
BASELINE_EXE="$(realpath "$build_dir/native/velmora_bare_webview")" \
  node bench/native-shell/bench.mjs

echo "== clipboard paste"
HARNESS_DIR="$work/harness" VELMORA_EXE="$(realpath "$build_dir/native/velmora")" \
  node bench/native-shell/paste.mjs

echo "== stripped sizes"
strip -o "$work/velmora" "$build_dir/native/velmora"
strip -o "$work/bare" "$build_dir/native/velmora_bare_webview"
velmora_size=$(stat -c %s "$work/velmora")
bare_size=$(stat -c %s "$work/bare")
echo "velmora $velmora_size bytes, bare webview $bare_size bytes," \
  "ratio $(awk "BEGIN { printf \"%.1f\", $velmora_size / $bare_size }")"
