#!/usr/bin/env bash
# Installs the build into a scratch prefix, checks what a desktop needs is there and valid, then
# runs the main road with the `vantorel` command found on the PATH.
# Usage: installed_road.sh <build folder> <artifact folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"
artifacts="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null

expect() {
    [[ -e "$1" ]] || { echo "FAIL: missing $1"; exit 1; }
}
for file in lib/vantorel/vantorel lib/vantorel/Samples/sample1.htm lib/vantorel/Samples/sample2.htm \
    lib/vantorel/x/o.cjs lib/vantorel/HAND-M.CUR bin/vantorel share/applications/vantorel.desktop \
    share/icons/hicolor/scalable/apps/vantorel.svg \
    share/metainfo/example.vantorel.Vantorel.metainfo.xml share/man/man1/vantorel.1; do
    expect "$prefix/$file"
done
for size in 32 48 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/vantorel.png"
    expect "$icon"
    [[ "$(identify -format '%wx%h' "$icon")" == "${size}x${size}" ]] ||
        { echo "FAIL: $icon is not ${size}x${size}"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/vantorel.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/example.vantorel.Vantorel.metainfo.xml" >/dev/null

# The installed command compares without a window: the two samples differ, so the status is 1.
status=0
"$prefix/bin/vantorel" compare "$prefix/lib/vantorel/Samples/sample1.htm" \
    "$prefix/lib/vantorel/Samples/sample2.htm" > "$scratch/compare.txt" || status=$?
[[ "$status" == 1 ]] || { echo "FAIL: vantorel compare of the samples ended with $status"; exit 1; }
grep -q '^7 lines of document 1 ' "$scratch/compare.txt" ||
    { echo "FAIL: vantorel compare printed:"; cat "$scratch/compare.txt"; exit 1; }

PATH="$prefix/bin:$PATH"
exec "$here/run_main_road.sh" "$(command -v vantorel)" "$artifacts"
