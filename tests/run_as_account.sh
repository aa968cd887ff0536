#!/usr/bin/env bash
# Runs a test program once more as an ordinary account (nobody), so that its cases that depend on
# permissions, which the superuser passes whatever the permissions are, are tried for real: CI
# runs as the superuser. The program is copied into a folder every account may read, as the build
# tree may lie in a home that others cannot enter. Run by an ordinary account, the test program's
# own run covers these cases already, and this one is skipped.
# Usage: run_as_account.sh <test program> [arguments]
set -euo pipefail
if [[ "$(id -u)" -ne 0 ]]; then
    echo "SKIP: not the superuser, so the test's own run is already that of an ordinary account"
    exit 77
fi
account=65534
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
program="$scratch/$(basename "$1")"
install -m 0755 "$1" "$program"
shift
mkdir -m 0700 "$scratch/home"
chown "$account:$account" "$scratch/home"
cd "$scratch/home"
setpriv --reuid="$account" --regid="$account" --clear-groups \
    env -u XDG_RUNTIME_DIR HOME="$scratch/home" TMPDIR="$scratch/home" "$program" "$@"
