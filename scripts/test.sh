#!/usr/bin/env bash
# Sets up and runs every test: C++ (ctest), the Debian package, page (vitest), fuzzing
# (bounded), end to end.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh -DVELMORA_BUILD_TESTS=ON
status=0
run() {
  echo "==> $*"
  "$@" || status=1
}
run ctest --test-dir build --output-on-failure -j2
run node --test tests/packaging/
run bash tests/packaging/check-package.sh build
run bash -c 'cd page && npx vitest run'
if [ -x scripts/fuzz.sh ]; then
  run bash scripts/fuzz.sh
fi
if [ -f tests/e2e/package.json ]; then
  run bash -c 'cd tests/e2e && npm run typecheck && npm test'
fi
exit "$status"
