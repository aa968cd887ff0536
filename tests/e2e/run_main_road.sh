#!/usr/bin/env bash
# Runs the main-road test in a real X window (Xvfb) with its own session bus, as a user would meet
# the program. Usage: run_main_road.sh <vantorel executable> <artifact folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export NO_AT_BRIDGE=0
exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    dbus-run-session -- /usr/bin/python3 "$here/main_road.py" "$1" "$2"
