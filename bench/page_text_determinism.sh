#!/usr/bin/env bash
# Loads each page of bench/page_text_pages.txt (real documentation pages that Debian packages
# install, from several generators) several times through HTML::ReadPageText in one engine, as
# the window has it, and prints the count of pages whose texts are not all identical, and those
# pages (bench_page_text_determinism). The texts of the last load of each page, and every
# different text of a page that varies, are kept in the output folder, which
# bench/page_text_vs_chromium_idle.sh can compare with Chromium's.
#
# The pages' packages are installed by this script, not with the program's packages. Run by
# hand:
#   bench/page_text_determinism.sh [build folder] [loads] [output folder]
#       defaults: build, 10, a new folder under /tmp (printed)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
loads="${2:-10}"
out="${3:-$(mktemp -d /tmp/page-text-determinism.XXXXXX)}"

source "$root/bench/page_text_doc_packages.sh"
install_page_text_packages

[[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$build" bench_page_text_determinism
echo "texts kept in $out"
start=$SECONDS
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QT_LOGGING_RULES="qt.webenginecontext.info=false" \
    "$build/bench/bench_page_text_determinism" --list "$root/bench/page_text_pages.txt" \
    --loads "$loads" --out "$out"
echo "run time: $((SECONDS - start)) s"
