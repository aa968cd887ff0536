#!/usr/bin/env bash
# The longest hold of the window's event loop (the longest time between two ticks of a 10 ms
# timer, and the processor time of the window's thread in it), the time and the peak memory of
# "Find Differences", "Save Report..." and "Copy Result #1/#2 To Clipboard" on documents of
# 1,200,000 and 1,000,000 lines (about 48 and 40 MB), one process a command, each under
# /usr/bin/time -v. Goals: no hold over 100 ms; a click 1 s into "Find Differences" answered
# within 100 ms. On a machine that other programs keep busy the clock's holds grow with the load;
# the processor column does not.
#   bench/window_holds.sh [build folder] [program to compare, e.g. an older build's bench]
# Environment: DOCS=/tmp/vantorel-window-holds (the documents)   PLATFORM=offscreen (or xcb, with
# a display; xvfb-run gives one)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
docs="${DOCS:-/tmp/vantorel-window-holds}"
ninja -C "$build" bench_window_holds >/dev/null
mkdir -p "$docs"
if [[ ! -s "$docs/A.txt" || ! -s "$docs/B.txt" ]]; then
    python3 "$root/bench/make_documents.py" typical 1200000 "$docs/A.txt" "$docs/B.1200000.txt"
    head -n 1000000 "$docs/B.1200000.txt" > "$docs/B.txt"
    rm "$docs/B.1200000.txt"
fi
export QT_QPA_PLATFORM="${PLATFORM:-offscreen}" LC_ALL=C.UTF-8
programs=("$build/bench/bench_window_holds")
[[ -n "${2:-}" ]] && programs+=("$2")
for program in "${programs[@]}"; do
    echo "== $program"
    for command in "find A B" "report A B OUT" "copy 1 A B" "copy 2 A B"; do
        set -- $command
        args=()
        for word in "$@"; do
            case "$word" in
                A | B) args+=("$docs/$word.txt") ;;
                OUT) args+=("$docs/report.html") ;;
                *) args+=("$word") ;;
            esac
        done
        /usr/bin/time -v "$program" "${args[@]}" 2> "$docs/time.txt" | sed 's/^step\t//'
        grep -E "Elapsed|Maximum resident" "$docs/time.txt" | sed 's/^\t*/    /'
    done
done
