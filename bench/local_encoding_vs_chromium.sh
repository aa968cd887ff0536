#!/usr/bin/env bash
# Reads each file of bench/local_encoding/ through our engine (bench_page_text_determinism, one
# load each) and through Debian's headless Chromium from its file address
# (bench/chromium_idle_text.py), and prints the count of files whose texts are equal.
#
# The files are small pages and text files in UTF-8 and in legacy encodings (windows-1252,
# windows-1251, KOI8-R, Shift_JIS, EUC-JP, GBK, Big5, EUC-KR, ISO-8859-2, ISO-8859-7), most of
# them declaring no encoding, so that the encoding is the one the engine detects; a few declare
# one (byte-order mark, meta charset, http-equiv) that must win over their UTF-8 bytes, and one is
# UTF-8 with two stray Latin-1 bytes. Chromium is installed by this script, not with the
# program's packages. Run by hand:
#   bench/local_encoding_vs_chromium.sh [build folder] [list of files]
# A list (one absolute path a line) compares those files instead, such as the files under
# /usr/share that declare no encoding.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
given_list="${2:-}"

source "$root/bench/bench_packages.sh"
install_missing_packages chromium
chromium --version

work="$(mktemp -d /tmp/local-encoding.XXXXXX)"
list="$work/pages.txt"
if [[ -n "$given_list" ]]; then
    cp "$given_list" "$list"
else
    find "$root/bench/local_encoding" -type f | sort >"$list"
fi
[[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$build" bench_page_text_determinism
mkdir -p "$work/ours" "$work/chromium"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QT_LOGGING_RULES="qt.webenginecontext.info=false" \
    "$build/bench/bench_page_text_determinism" --list "$list" --loads 1 --out "$work/ours" >/dev/null
echo "our texts: $work/ours; Chromium's: $work/chromium"
python3 "$root/bench/chromium_idle_text.py" --list "$list" --ours "$work/ours" --out "$work/chromium"
