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
