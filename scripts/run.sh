#!/usr/bin/env bash
# Sets up, starts the local services with demo data and runs the program.
# Without a display the program runs under Xvfb and a screenshot is written after a while.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
data_dir=${VELMORA_DEVSTACK_DATA:-build/devstack-data}
mkdir -p "$data_dir"
build/devstack/velmora-devstack --data "$data_dir" --seed demo &
devstack_pid=$!
xvfb_pid=
cleanup() {
  kill "$devstack_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
# A stop by signal ends the services too, not only the script.
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:77
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp &
  xvfb_pid=$!
  export WEBKIT_DISABLE_COMPOSITING_MODE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1
  sleep 1
  build/native/velmora &
  app_pid=$!
  sleep "${VELMORA_SCREENSHOT_DELAY:-8}"
  import -window root build/velmora-screenshot.png
  echo "No display: the program runs under Xvfb; screenshot written to build/velmora-screenshot.png"
  wait "$app_pid"
else
  build/native/velmora
fi
