# Steps the benchmark scripts share. Source it after changing to the repository's root.

# Configures the build tree $1 (Ninja, build type $2) unless it has been configured already.
ensure_configured() {
  local build_dir=$1 build_type=$2
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type"
  fi
}

# The end-to-end harness is TypeScript: compiles it once into $1 for plain Node.
compile_harness() {
  (cd tests/e2e && npx tsc -p . --noEmit false --outDir "$1" >/dev/null)
}

# Builds velmora in BUILD_DIR (default build), compiles the harness and runs the window
# benchmark script $1 with node; the arguments after it are extra environment (NAME=value).
run_window_benchmark() (
  local script=$1
  shift
  local build_dir=${BUILD_DIR:-build}
  cmake --build "$build_dir" --target velmora >/dev/null
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  compile_harness "$work/harness"
  env "$@" HARNESS_DIR="$work/harness" VELMORA_EXE="$(realpath "$build_dir/native/velmora")" \
    node "$script"
)
