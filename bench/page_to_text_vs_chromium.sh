#!/usr/bin/env bash
# Times the page-to-text operation on a generated 2 MB page (bench_page_to_text: the window's
# first paint, the web engine's start-up, PageToTextFile with the browser placed below the client
# area and hidden) side by side with Debian's headless Chromium reading document.body.innerText
# of the same page, in a fresh process with a fresh profile each run. Before those, it times a
# small static page and a script-heavy page of its own (bench/page_to_text_jitless.sh compares
# the latter with and without V8's JIT).
#
# Chromium is needed only here, so it is installed by this script and not with the program's
# packages. Run by hand:
#   bench/page_to_text_vs_chromium.sh [build folder] [runs]     defaults: build, 5
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"

if ! command -v chromium >/dev/null; then
    sudo_cmd=()
    [[ "$(id -u)" == 0 ]] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends chromium
fi

[[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$build" bench_page_to_text
chromium --version
# The engine's report of its graphics set-up is left out of the figures.
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QT_LOGGING_RULES="qt.webenginecontext.info=false" \
    "$build/bench/bench_page_to_text" --runs "$runs" --chromium "$(command -v chromium)"
