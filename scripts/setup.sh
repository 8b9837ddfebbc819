#!/usr/bin/env bash
# Installs the packages, the page's npm modules, and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh
(cd page && npm ci --no-audit --no-fund)
if [ -f tests/e2e/package.json ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build
