#!/usr/bin/env bash
# The load of a large page, about 59 MB, made of seven copies of Node.js's one-page manual (the
# nodejs package's api/all.html), in the window and on the command line:
#   - "Load HTML #1" in the window (bench_huge_documents load-html): its time, the longest time
#     the event loop went without a turn, the peak memory of the window's process, and every
#     message that the load showed (a large page that arrived whole shows none);
#   - `vantorel compare --page-text`: wall time and peak memory of its own process
#     (/usr/bin/time -v), and whether it gave the text.
# Run by hand (each load takes minutes on two cores):
#   bench/large_page_load.sh [build folder]                default: build
# Environment: PAGE=/tmp/vantorel-large-page/page.html (made when missing)   LIMIT=900 (seconds)
#              PLATFORM=offscreen
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
page="${PAGE:-/tmp/vantorel-large-page/page.html}"
source "$root/bench/bench_packages.sh"
install_missing_packages nodejs

if [[ ! -s "$page" ]]; then
    mkdir -p "$(dirname "$page")"
    manual=/usr/share/doc/nodejs/api/all.html
    for _ in 1 2 3 4 5 6 7; do cat "$manual"; done > "$page"
fi
ninja -C "$build" vantorel bench_huge_documents >/dev/null
export QT_QPA_PLATFORM="${PLATFORM:-offscreen}"
export QT_LOGGING_RULES="qt.webenginecontext.info=false;vantorel.textread.debug=true"
echo "page: $page ($(stat -c %s "$page") bytes)"

echo "== the window: step, ms, processor ms, longest gap ms, peak MB, note"
"$build/bench/bench_huge_documents" load-html "$page" --limit "${LIMIT:-900}" 2> >(grep -E \
    '^(message|gap of [0-9]{3,} ms)|textread' >&2) || true

echo "== vantorel compare --page-text"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
/usr/bin/time -v "$build/src/vantorel" compare --page-text "$page" 2> "$log" | wc -c \
    | sed 's/^/bytes of page text (UTF-8): /' || true
grep -E '^vantorel:|Elapsed \(wall|Maximum resident|Exit status' "$log"
