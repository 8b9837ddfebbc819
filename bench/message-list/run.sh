#!/usr/bin/env bash
# Opens a 10,000-message conversation in WebKitGTK: virtualised message list against a list
# that draws every message. Needs the page's node_modules, WebKitWebDriver and Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
exec node run.mjs
