#!/usr/bin/env bash
# Starts a program on $DISPLAY and waits until a visible window of the given X class
# (WM_CLASS instance name) is mapped; fails at once if the program exits first, or after the
# timeout. Prints the window's title, then ends the program and the helper processes it
# started (WebKit's web and network processes), and waits until they are gone, so that the
# caller can remove the profile they write to.
#
# usage: wait-for-window.sh <program> <log-file> <timeout-seconds> <window-class>
set -euo pipefail
program=$1 log=$2 timeout_seconds=$3 window_class=$4

"$program" >"$log" 2>&1 &
pid=$!
stop_program() {
  local helpers
  helpers=$(pgrep -P "$pid" || true)
  kill "$pid" $helpers 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Not our children: poll until they are gone.
  for helper in $helpers; do
    while kill -0 "$helper" 2>/dev/null; do xdotool sleep 0.1; done
  done
}
trap stop_program EXIT
deadline=$((SECONDS + timeout_seconds))
until window=$(xdotool search --onlyvisible --classname "^${window_class}\$" 2>/dev/null); do
  kill -0 "$pid" 2>/dev/null || { echo "$program exited before its window appeared"; exit 1; }
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "no $window_class window after $timeout_seconds s"
    exit 1
  fi
  xdotool sleep 0.2
done
echo "window: $(xdotool getwindowname "$(head -n 1 <<<"$window")")"
