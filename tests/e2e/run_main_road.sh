#!/usr/bin/env bash
# Runs the main-road test in a real X window (Xvfb) with its own session bus, as a user would meet
# the program. Usage: run_main_road.sh <vantorel executable> <artifact folder> [road script]
# (the road script, main_road.py unless named, is one of the Python scripts beside this one).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# The server picks a free display itself and reports it once it accepts connections, so tests run
# one after another (or beside another X server) never race for a display number. It must not
# reset when its last client leaves (a helper of the accessibility bus connects and leaves at
# start): a program connecting during the reset would be refused.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
    [[ -s "$scratch/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$scratch/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
    sleep 0.05
done
[[ -s "$scratch/display" ]] || { echo "FAIL: Xvfb reported no display"; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$scratch/display")"

dbus-run-session -- /usr/bin/python3 "$here/${3:-main_road.py}" "$1" "$2"
