#!/usr/bin/env bash
# Times "Find Differences" in the window with and without rules, side by side: the two documents
# in their panes, one press of the button, in display mode 1 (bench_compare_window). The rules are
# ten patterns, five plain and five regular expressions, with ignore-case and ignore-space
# (bench/rules_speed.rules). The documents are those of bench/compare_vs_unix_tools.sh (lines of
# about 40 characters from a vocabulary of 3,000 words; 10% of the lines differ, about 3% are
# repeated) with volatile lines among them, as real pages have: about one line in 40 is a date,
# a counter, a session code or a notice that differs between the two, and that the rules ignore.
# The runs with and without rules take turns, so that a busy machine slows both alike; each
# configuration runs RUNS times and the table gives the medians of the time on the clock and of
# the processor time of the process during the run (which a busy machine disturbs less), and
# their ratios.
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
    python3 "$root/bench/make_documents.py" volatile "$@"
}

# The clock and processor times of Find Differences that the program prints, in ms.
find_time() {
    "$program" "$@" 2>/dev/null \
        | sed -n 's/^Find Differences in mode 1[a-z ]*: \([0-9]*\) ms.*processor time \([0-9]*\) ms$/\1 \2/p'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-9s %14s %11s %6s %15s %12s %6s   %s\n' "lines" "no rules (ms)" "rules (ms)" "ratio" \
    "no rules (cpu)" "rules (cpu)" "ratio" "listed without / with rules"
for n in $sizes; do
    a="$docs/volatile-$n.A.txt"
    b="$docs/volatile-$n.B.txt"
    [[ -s "$a" && -s "$b" ]] || generate "$n" "$a" "$b"
    plain=()
    ruled=()
    plain_cpu=()
    ruled_cpu=()
    for ((run = 0; run < runs; run++)); do
        read -r clock cpu < <(find_time "$a" "$b")
        plain+=("$clock")
        plain_cpu+=("$cpu")
        read -r clock cpu < <(find_time "$a" "$b" --rules "$rules")
        ruled+=("$clock")
        ruled_cpu+=("$cpu")
    done
    without=$(printf '%s\n' "${plain[@]}" | median)
    with=$(printf '%s\n' "${ruled[@]}" | median)
    without_cpu=$(printf '%s\n' "${plain_cpu[@]}" | median)
    with_cpu=$(printf '%s\n' "${ruled_cpu[@]}" | median)
    listed_plain=$("$program" "$a" "$b" 2>/dev/null | sed -n 's/.*listed \([0-9]* and [0-9]*\) lines.*/\1/p')
    listed_ruled=$("$program" "$a" "$b" --rules "$rules" 2>/dev/null | sed -n 's/.*listed \([0-9]* and [0-9]*\) lines.*/\1/p')
    printf '%-9s %14s %11s %6.2f %15s %12s %6.2f   %s / %s\n' "$n" "$without" "$with" \
        "$(awk -v w="$with" -v o="$without" 'BEGIN { print w / o }')" "$without_cpu" "$with_cpu" \
        "$(awk -v w="$with_cpu" -v o="$without_cpu" 'BEGIN { print w / o }')" \
        "$listed_plain" "$listed_ruled"
    echo "  clock without rules: ${plain[*]}; with rules: ${ruled[*]}" >&2
    echo "  processor without rules: ${plain_cpu[*]}; with rules: ${ruled_cpu[*]}" >&2
done
