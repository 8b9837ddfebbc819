#!/usr/bin/env bash
# The run command on a machine already set up: time from `bash scripts/run.sh` to velmora's
# window mapped on its Xvfb display, against the floor measured in the same rounds, the same
# display server, devstack and executable started directly with no set-up step. Also prints
# the set-up step alone. ROUNDS (default 5), interleaved. Starts the devstack on its built-in
# ports, so nothing else may hold them.
set -euo pipefail
cd "$(dirname "$0")/../.."

rounds=${ROUNDS:-5}
bash scripts/setup.sh >/dev/null

work=$(mktemp -d)
launched=()
cleanup() {
  for pid in "${launched[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_display() {
  local number=150
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  echo ":$number"
}

now_ms() { date +%s%3N; }

# Waits until velmora's window is mapped on display $1; fails after 60 s.
wait_for_window() {
  local deadline=$(($(now_ms) + 60000))
  until DISPLAY=$1 xdotool search --onlyvisible --name '^velmora$' >/dev/null 2>&1; do
    if (($(now_ms) > deadline)); then
      echo "run-command bench: no velmora window on $1 within 60 s" >&2
      return 1
    fi
    sleep 0.02
  done
}

# Ends a process group started with setsid and waits until none of it is left (its display
# and the devstack's ports are free again for the next start).
stop_group() {
  local pid=$1
  kill -TERM -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  while kill -0 -- "-$pid" 2>/dev/null; do sleep 0.05; done
}

# For a start just put in the background as process group `pid` at `started`: sets `elapsed` to
# the milliseconds until velmora's window is mapped on `display`, then ends the group.
time_until_window() {
  local display=$1 started=$2 pid=$3
  launched+=("$pid")
  wait_for_window "$display"
  elapsed=$(($(now_ms) - started))
  stop_group "$pid"
}

time_run_command() {
  local display started
  display=$(free_display)
  started=$(now_ms)
  VELMORA_DISPLAY=$display VELMORA_DEVSTACK_DATA="$work/data-run" \
    setsid env -u DISPLAY bash scripts/run.sh >"$work/run.log" 2>&1 &
  time_until_window "$display" "$started" $!
}

# The same processes as run.sh starts, started directly: the floor of any run command.
time_direct_start() {
  local display started
  display=$(free_display)
  started=$(now_ms)
  # shellcheck disable=SC2016 # $1 and $2 are the inner script's own arguments
  setsid bash -c '
    Xvfb "$1" -screen 0 1280x800x24 -nolisten tcp &
    build/devstack/velmora-devstack --data "$2" --seed demo &
    until xdpyinfo -display "$1" >/dev/null 2>&1; do sleep 0.1; done
    DISPLAY=$1 WEBKIT_DISABLE_COMPOSITING_MODE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1 build/native/velmora &
    wait' direct "$display" "$work/data-direct" >"$work/direct.log" 2>&1 &
  time_until_window "$display" "$started" $!
}

time_setup() {
  local started
  started=$(now_ms)
  bash scripts/setup.sh >/dev/null
  elapsed=$(($(now_ms) - started))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

run=() direct=() setup=() elapsed=0
for ((round = 1; round <= rounds; round++)); do
  time_run_command && run+=("$elapsed")
  time_direct_start && direct+=("$elapsed")
  time_setup && setup+=("$elapsed")
done

run_median=$(median "${run[@]}")
direct_median=$(median "${direct[@]}")
echo "== run command to the mapped window, machine already set up ($rounds interleaved rounds, median ms)"
echo "direct start (Xvfb, devstack, velmora; no set-up): $direct_median (all: ${direct[*]})"
echo "bash scripts/run.sh:                               $run_median (all: ${run[*]}), ratio to the direct start $(awk -v a="$run_median" -v b="$direct_median" 'BEGIN { printf "%.2f", a / b }')"
echo "of which bash scripts/setup.sh alone:              $(median "${setup[@]}") (all: ${setup[*]})"
