#!/usr/bin/env bash
# Times page to text of a small static page and of a script-heavy page (bench_page_to_text
# --pages small), once with V8's JIT and once without (--js-flags=--no-jitless, then
# --js-flags=--jitless, added to the engine's flags before it starts). Each run prints whether
# WebAssembly was there, which tells whether jitless was in force. Run by hand:
#   bench/page_to_text_jitless.sh [build folder] [runs]     defaults: build, 21
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-21}"

[[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$build" bench_page_to_text
for jitless in no yes; do
    echo "== jitless: $jitless"
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QT_LOGGING_RULES="qt.webenginecontext.info=false" \
        "$build/bench/bench_page_to_text" --pages small --runs "$runs" --jitless "$jitless"
done
