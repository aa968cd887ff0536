#!/usr/bin/env bash
# How long `vantorel compare` takes with an ignore pattern that backtracks without bound, on two
# documents of 2,000 lines of 30 to 200 characters each (a <pre> page), beside ordinary patterns
# on the same documents. The lines are made to feed the patterns' worst case: runs of one letter
# that end in another, words that end in a mark, lines with a few dozen a's. A pattern either
# ends within a few seconds or the run fails (status 2) naming the pattern and the line; the table
# gives the time on the clock, the status and the start of the message.
#
# On a busy two-core machine each run takes 1.3 to 2 s, most of it loading the two pages, and the
# five patterns that backtrack without end fail naming their line; before the bound they took 75,
# 247, 27, 40 and 28 s, and ended with status 1 as if they had matched nothing.
#
# Run by hand (under a minute with the bound):
#   bench/rules_backtracking.sh [build folder]        default: build
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
vantorel="$build/src/vantorel"
[[ -x "$vantorel" ]] || { echo "build $vantorel first (ninja -C $build vantorel)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, sys
folder = sys.argv[1]
def line(rng):
    length = rng.randint(30, 200)
    kind = rng.randrange(5)
    if kind == 0:
        text = 'a' * (length - 1) + 'b'
    elif kind == 1:
        text = 'x' * (length - 2) + 'zy'
    elif kind == 2:
        words = []
        while sum(len(w) + 1 for w in words) < length:
            words.append(''.join(rng.choice('abcdefghij') for _ in range(rng.randint(2, 9))))
        text = ' '.join(words)[:length - 1] + '!'
    elif kind == 3:
        text = ''.join(rng.choice('a' if rng.random() < 0.2 else 'bcdxyz ') for _ in range(length))
    else:
        text = '%d visitors today, page %d of %d' % (rng.randint(1, 999), rng.randint(1, 9), 9)
        text = (text + ' ' + 'lorem ipsum ' * 20)[:length]
    return text
for name, seed in (('one', 1), ('two', 2)):
    rng = random.Random(seed)
    lines = [line(rng) for _ in range(2000)]
    with open('%s/%s.html' % (folder, name), 'w') as out:
        out.write("<!DOCTYPE html><meta charset='utf-8'><pre>" + '\n'.join(lines) + '</pre>\n')
PY

printf '%-22s %9s %7s   %s\n' "pattern" "time (s)" "status" "message"
for pattern in '/(a+)+$/' '/(.*a){25}/' '/(x+x+)+y/' '/^(\w+\s?)*$/' '/(a|aa)+$/' '/^(a|b|ab)*c$/' \
    '/\d+ visitors/' '/^\s*$/' '/lorem/i' '/(\w+ ){3,}!/'; do
    start=$(date +%s.%N)
    set +e
    "$vantorel" compare --ignore "$pattern" "$work/one.html" "$work/two.html" \
        >/dev/null 2>"$work/err"
    status=$?
    set -e
    end=$(date +%s.%N)
    printf '%-22s %9.2f %7d   %s\n' "$pattern" "$(echo "$end - $start" | bc)" "$status" \
        "$(head -c 90 "$work/err")"
done
