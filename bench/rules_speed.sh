#!/usr/bin/env bash
# Times "Find Differences" in the window with and without rules, side by side: the two documents
# in their panes, one press of the button, in display mode 1 (bench_compare_window). The rules are
# ten patterns, five plain and five regular expressions, with ignore-case and ignore-space
# (bench/rules_speed.rules). The documents are those of bench/compare_vs_unix_tools.sh (lines of
# about 40 characters from a vocabulary of 3,000 words; 10% of the lines differ, about 3% are
# repeated) with volatile lines among them, as real pages have: about one line in 40 is a date,
# a counter, a session code or a notice that differs between the two, and that the rules ignore.
# The runs with and without rules take turns, so that a busy machine slows both alike; each
# configuration runs RUNS times and the table gives the medians and their ratio.
#
# Run by hand (about five minutes; most of it is loading the panes, which is not timed):
#   bench/rules_speed.sh [build folder]        default: build
# Environment: SIZES="100000 1000000"  RUNS=5  DOCS=/tmp/vantorel-rules-bench
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
program="$build/bench/bench_compare_window"
rules="$root/bench/rules_speed.rules"
[[ -x "$program" ]] || { echo "build $program first (ninja -C $build bench_compare_window)" >&2; exit 2; }
sizes="${SIZES:-100000 1000000}"
runs="${RUNS:-5}"
docs="${DOCS:-/tmp/vantorel-rules-bench}"
mkdir -p "$docs"

generate() {
    python3 - "$@" <<'EOF'
import random, sys
n, path_a, path_b = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rng = random.Random(20210831)
letters = "abcdefghijklmnopqrstuvwxyz"
vocabulary = ["".join(rng.choice(letters) for _ in range(rng.randint(2, 9))) for _ in range(3000)]

def line(target=40):
    words, length = [], 0
    while length < target - 4:
        word = rng.choice(vocabulary)
        words.append(word)
        length += len(word) + 1
    return " ".join(words).capitalize() + "."

def volatile():
    kind = rng.randrange(6)
    if kind == 0:
        return f"Last updated {rng.randint(1, 28)} March 2024 at {rng.randint(0, 23):02}:{rng.randint(0, 59):02}"
    if kind == 1:
        return f"Visitors: {rng.randint(1000, 999999)}"
    if kind == 2:
        return f"Published 2024-{rng.randint(1, 12):02}-{rng.randint(1, 28):02} by the team"
    if kind == 3:
        return f"Your session {rng.getrandbits(32):08x} expires soon"
    if kind == 4:
        return f"Download link (token={rng.getrandbits(40):x})"
    return rng.choice(["Cookie settings", "Share this page", "Advertisement"]) + f" {rng.randint(1, 99)}"

a = []
for i in range(n):
    a.append(a[rng.randrange(i)] if i and rng.random() < 0.03 else line())
b = [line() if rng.random() < 0.10 else x for x in a]
# The same places hold volatile lines in both, each with values of its own.
for i in range(0, n, 40):
    place = i + rng.randrange(40)
    if place < n:
        a[place], b[place] = volatile(), volatile()
for path, lines in ((path_a, a), (path_b, b)):
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
EOF
}

# The time of Find Differences that the program prints, in ms.
find_time() {
    "$program" "$@" 2>/dev/null | sed -n 's/^Find Differences in mode 1[a-z ]*: \([0-9]*\) ms.*/\1/p'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-10s %16s %16s %8s   %s\n' "lines" "no rules (ms)" "rules (ms)" "ratio" "listed without / with rules"
for n in $sizes; do
    a="$docs/volatile-$n.A.txt"
    b="$docs/volatile-$n.B.txt"
    [[ -s "$a" && -s "$b" ]] || generate "$n" "$a" "$b"
    plain=()
    ruled=()
    for ((run = 0; run < runs; run++)); do
        plain+=("$(find_time "$a" "$b")")
        ruled+=("$(find_time "$a" "$b" --rules "$rules")")
    done
    without=$(printf '%s\n' "${plain[@]}" | median)
    with=$(printf '%s\n' "${ruled[@]}" | median)
    listed_plain=$("$program" "$a" "$b" 2>/dev/null | sed -n 's/.*listed \([0-9]* and [0-9]*\) lines.*/\1/p')
    listed_ruled=$("$program" "$a" "$b" --rules "$rules" 2>/dev/null | sed -n 's/.*listed \([0-9]* and [0-9]*\) lines.*/\1/p')
    printf '%-10s %16s %16s %8.2f   %s / %s\n' "$n" "$without" "$with" \
        "$(awk -v w="$with" -v o="$without" 'BEGIN { print w / o }')" "$listed_plain" "$listed_ruled"
    echo "  runs without rules: ${plain[*]}; with rules: ${ruled[*]}" >&2
done
