#!/usr/bin/env bash
# Times launch to first paint of the main window, side by side with a bare Qt window of the same
# size, with and without the web engine created first. Uses hyperfine (Debian package hyperfine).
# Usage: bench/first_paint.sh <build folder> [platform]   (platform: offscreen (default) or xcb)
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
platform="${2:-offscreen}"
program="$build/bench/bench_first_paint"
command -v hyperfine >/dev/null || { echo "hyperfine is needed: apt-get install hyperfine"; exit 1; }
export QT_QPA_PLATFORM="$platform"
export TEMP="$(mktemp -d)"
trap 'rm -rf "$TEMP"' EXIT
hyperfine --warmup 3 --runs 20 --export-json "$TEMP/first-paint.json" \
    -n "bare Qt window" "$program --minimal" \
    -n "Vantorel" "$program --vantorel" \
    -n "Vantorel, engine created first" "$program --engine" >&2
python3 - "$TEMP/first-paint.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
bare = results["bare Qt window"]["mean"]
for name, r in results.items():
    print(f"{name:34s} {r['mean'] * 1000:7.1f} ms  ({r['mean'] / bare:.2f} x bare)")
PY
