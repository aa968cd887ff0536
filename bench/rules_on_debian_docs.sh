#!/usr/bin/env bash
# Shows what two rules do on a real page: the ClangFormat page of Clang 14's documentation
# against Clang 15's (Sphinx pages that Debian's clang-14-doc and clang-15-doc install). Most of
# their red lines are the listings of clang-format's help output, which the new version wraps
# at other columns, and the version in the header; the rules leave out the listings
# (without pre) and ignore the header line, and what stays red is the prose that changed.
# Prints the counts of red lines before and after, and the lines that stay.
#
# Run by hand (installs the two documentation packages when they are missing; as root, or with
# sudo):
#   bench/rules_on_debian_docs.sh [build folder]        default: build
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
vantorel="$build/src/vantorel"
[[ -x "$vantorel" ]] || { echo "build $vantorel first" >&2; exit 2; }
source "$root/bench/bench_packages.sh"
install_missing_packages clang-14-doc clang-15-doc

a=/usr/share/doc/clang-14/html/ClangFormat.html
b=/usr/share/doc/clang-15/html/ClangFormat.html
rules=(--without pre --ignore '/^Clang \d+ documentation$/')

counts() {
    "$vantorel" compare --format json "$@" "$a" "$b" | python3 -c '
import json, sys
result = json.load(sys.stdin)
one, two = result["document1"], result["document2"]
n1, n2 = one["count"], two["count"]
print(f"{n1 + n2} red lines ({n1} in document 1, {n2} in document 2)")'
}

echo "Without rules: $(counts)"
echo "With ${rules[*]}: $(counts "${rules[@]}")"
echo
"$vantorel" compare "${rules[@]}" "$a" "$b" || true
