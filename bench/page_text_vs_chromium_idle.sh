#!/usr/bin/env bash
# Compares, for each page of bench/page_text_pages.txt, our engine's text with what Debian's
# headless Chromium reads from document.body.innerText once the page has been idle for a second
# (bench/chromium_idle_text.py says how idle is judged), and prints the count of pages where
# they are equal, after both texts' line ends are normalised (CR LF and a lone CR become LF).
#
# Our texts come from a folder that bench/page_text_determinism.sh filled (the last of its loads
# of each page), or, without one, from one load of each page made here. Chromium and the pages'
# packages are installed by this script, not with the program's packages. Run by hand:
#   bench/page_text_vs_chromium_idle.sh [build folder] [folder of our texts]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
ours="${2:-}"

source "$root/bench/page_text_doc_packages.sh"
install_page_text_packages chromium
chromium --version

list="$root/bench/page_text_pages.txt"
if [[ -z "$ours" ]]; then
    ours="$(mktemp -d /tmp/page-text-ours.XXXXXX)"
    [[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ninja -C "$build" bench_page_text_determinism
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QT_LOGGING_RULES="qt.webenginecontext.info=false" \
        "$build/bench/bench_page_text_determinism" --list "$list" --loads 1 --out "$ours" >/dev/null
fi
theirs="$(mktemp -d /tmp/page-text-chromium.XXXXXX)"
echo "our texts: $ours; Chromium's: $theirs"
python3 "$root/bench/chromium_idle_text.py" --list "$list" --ours "$ours" --out "$theirs"
