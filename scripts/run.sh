#!/usr/bin/env bash
# Sets up, starts the local services with demo data and runs the program.
# Without a display the program runs under Xvfb (VELMORA_DISPLAY, or the first free display
# from :77) and a screenshot is written once the window has been shown for a while.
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

# Waits up to $2 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if ((SECONDS >= deadline)); then
      echo "run.sh: $what did not happen within ${seconds}s" >&2
      return 1
    fi
    sleep 0.1
  done
}

free_display() {
  local number=77
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
  done
  echo ":$number"
}

if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=${VELMORA_DISPLAY:-$(free_display)}
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp &
  xvfb_pid=$!
  wait_for "Xvfb on $DISPLAY" 10 xdpyinfo -display "$DISPLAY"
  export WEBKIT_DISABLE_COMPOSITING_MODE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1
  build/native/velmora &
  app_pid=$!
  wait_for "the velmora window" 30 xdotool search --onlyvisible --name '^velmora$'
  # The window is mapped before the page has painted; give the page its time.
  sleep "${VELMORA_SCREENSHOT_DELAY:-3}"
  import -window root build/velmora-screenshot.png
  echo "No display: the program runs under Xvfb on $DISPLAY; screenshot written to build/velmora-screenshot.png"
  wait "$app_pid"
else
  build/native/velmora
fi
