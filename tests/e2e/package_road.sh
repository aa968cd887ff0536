#!/usr/bin/env bash
# Builds the Debian package, checks its declared dependencies, installs it with dpkg into a scratch
# root with a scratch package database, starts the installed program on the main road, and removes
# the package again, checking that nothing of it is left.
# Usage: package_road.sh <build folder> <artifact folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
artifacts="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
package="$(ls "$scratch"/out/*.deb)"
depends="$(dpkg-deb -f "$package" Depends)"
for needed in libqt6webenginewidgets6 iputils-ping fonts-liberation; do
    [[ "$depends" == *"$needed"* ]] || { echo "FAIL: Depends lacks $needed: $depends"; exit 1; }
done
recommends="$(dpkg-deb -f "$package" Recommends)"
[[ "$recommends" == *fonts-noto-cjk* ]] || { echo "FAIL: Recommends lacks fonts-noto-cjk: $recommends"; exit 1; }

admin="$scratch/admin"
root="$scratch/root"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" "$root"
touch "$admin/status" "$admin/available"
dpkg_scratch=(dpkg --admindir="$admin" --instdir="$root" --log=/dev/null --force-depends
    --force-not-root --force-script-chrootless)
"${dpkg_scratch[@]}" --install "$package" >/dev/null
[[ -x "$root/usr/bin/vantorel" ]] || { echo "FAIL: the package installs no vantorel command"; exit 1; }

PATH="$root/usr/bin:$PATH" "$here/run_main_road.sh" "$(PATH="$root/usr/bin:$PATH" command -v vantorel)" \
    "$artifacts"

"${dpkg_scratch[@]}" --remove vantorel >/dev/null
left="$(find "$root" -type f -o -type l)"
[[ -z "$left" ]] || { echo "FAIL: files left after removal:"; echo "$left"; exit 1; }
echo "PASS: package installs, starts and removes cleanly"
