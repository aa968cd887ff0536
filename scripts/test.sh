#!/usr/bin/env bash
# Builds Vantorel (installing what it needs) and runs every test through CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure --timeout 900 "$@"
