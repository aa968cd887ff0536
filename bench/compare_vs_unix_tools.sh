#!/usr/bin/env bash
# Times the comparison engine of "Find Differences" (bench_compare_files: both directions, colour
# plan included, as a whole process) against the standard Unix ways of getting the lines of one
# file that are missing from the other, both directions each:
#   grep -Fxv -f B A                                  (and A B)
#   comm -23 <(sort -u A) <(sort -u B)                (and B A), all under LC_ALL=C
# on generated documents: 10,000, 100,000 and 1,000,000 lines of about 40 characters from a
# vocabulary of 3,000 words (10% of the lines differ, about 3% are repeated), and worst cases.
# On documents of up to 10,000 lines it also times the algorithm as described, line by line on
# plain strings (bench_compare_files --literal), to show what the engine gains.
# Prints one table with the median times and the ratios, and checks the engine's counts of listed
# lines against an awk hash of the same files. With BASELINE set to another build of
# bench_compare_files (an older engine, say), that one is timed in the same runs, side by side, and
# the table gains its time and the ratio of the engine's to it.
#
# Run by hand (takes about ten minutes, most of it grep on the largest files):
#   bench/compare_vs_unix_tools.sh [build folder]        default: build
# Environment: SIZES="2000 10000 100000 1000000"  WORST=1 (0 skips the worst cases)
#              RUNS=5 (runs per command; grep runs once on 1,000,000 lines)  GREP=0 skips grep
#              BASELINE=path/to/bench_compare_files (timed beside the engine)  LITERAL=0 skips the
#              literal algorithm
#              DOCS=/tmp/vantorel-compare-bench (where the documents are written)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
engine="$build/bench/bench_compare_files"
[[ -x "$engine" ]] || { echo "build $engine first (ninja -C $build bench_compare_files)" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }
sizes="${SIZES:-2000 10000 100000 1000000}"
runs="${RUNS:-5}"
docs="${DOCS:-/tmp/vantorel-compare-bench}"
mkdir -p "$docs"
export LC_ALL=C

# Writes A and B for one case; seeded, so every run compares the same documents.
generate() {
    python3 "$root/bench/make_documents.py" "$@"
}

cases=()
for n in $sizes; do cases+=("typical $n"); done
if [[ "${WORST:-1}" == 1 ]]; then
    cases+=("all-missing 100000" "long-lines 200" "missing-tails 100000" "nested-tails 2000")
fi

results="$docs/results.tsv"
: > "$results"
for case in "${cases[@]}"; do
    read -r kind n <<< "$case"
    a="$docs/$kind-$n.A.txt"
    b="$docs/$kind-$n.B.txt"
    [[ -s "$a" && -s "$b" ]] || generate "$kind" "$n" "$a" "$b"
    lines_a=$(wc -l < "$a")
    grep_runs=$runs
    ((lines_a >= 1000000)) && grep_runs=1

    # The engine must list exactly the lines that a hash lookup of whole lines finds missing.
    counts=$("$engine" "$a" "$b")
    expect1=$(awk 'NR==FNR { s[$0]; next } !($0 in s)' "$b" "$a" | wc -l)
    expect2=$(awk 'NR==FNR { s[$0]; next } !($0 in s)' "$a" "$b" | wc -l)
    got1=$(sed -n 's/^1 against 2: \([0-9]*\) lines listed.*/\1/p' <<< "$counts")
    got2=$(sed -n 's/^2 against 1: \([0-9]*\) lines listed.*/\1/p' <<< "$counts")
    check=ok
    [[ "$got1" == "$expect1" && "$got2" == "$expect2" ]] || check="MISMATCH ($got1/$expect1, $got2/$expect2)"
    echo "== $kind $n: $lines_a lines; listed $got1 and $got2 ($check)" >&2

    json="$docs/$kind-$n"
    literal=()
    ((lines_a <= 10000)) && [[ "${LITERAL:-1}" == 1 ]] && literal=(-n literal "'$engine' --literal '$a' '$b'")
    baseline=()
    [[ -n "${BASELINE:-}" ]] && baseline=(-n baseline "'$BASELINE' '$a' '$b'")
    hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$json.engine.json" \
        -n engine "'$engine' '$a' '$b'" "${baseline[@]}" \
        -n comm "bash -c 'comm -23 <(sort -u \"$a\") <(sort -u \"$b\") >/dev/null; comm -23 <(sort -u \"$b\") <(sort -u \"$a\") >/dev/null'" \
        "${literal[@]}" >&2
    # grep ends with status 1 when it finds no line: not a failure here.
    rm -f "$json.grep.json"
    [[ "${GREP:-1}" == 1 ]] && hyperfine --style basic --ignore-failure --runs "$grep_runs" --export-json "$json.grep.json" \
        -n grep "bash -c 'grep -Fxv -f \"$b\" \"$a\" >/dev/null; grep -Fxv -f \"$a\" \"$b\" >/dev/null'" >&2 || true
    printf '%s\t%s\t%s\t%s\t%s\n' "$kind" "$lines_a" "$json.engine.json" "$json.grep.json" "$check" >> "$results"
done

python3 - "$results" <<'EOF'
import json, sys
def cell(value, width, digits):
    return f"{value:>{width}.{digits}f}" if value is not None else f"{'-':>{width}}"
print(f"{'case':<14}{'lines':>9}{'engine s':>10}{'baseline s':>12}{'comm s':>9}{'grep s':>9}"
      f"{'literal s':>11}{'engine/baseline':>17}{'comm/engine':>13}{'grep/engine':>13}"
      f"{'literal/engine':>16}  check")
for row in open(sys.argv[1]):
    kind, lines, engine_json, grep_json, check = row.rstrip("\n").split("\t")
    medians = {r["command"]: r["median"] for r in json.load(open(engine_json))["results"]}
    try:
        medians.update({r["command"]: r["median"] for r in json.load(open(grep_json))["results"]})
    except (OSError, ValueError, KeyError):
        pass
    e = medians["engine"]
    b, c, g, l = (medians.get(name) for name in ("baseline", "comm", "grep", "literal"))
    ratio = lambda t: t / e if t is not None else None
    print(f"{kind:<14}{lines:>9}{cell(e, 10, 3)}{cell(b, 12, 3)}{cell(c, 9, 3)}{cell(g, 9, 3)}"
          f"{cell(l, 11, 3)}{cell(e / b if b else None, 17, 2)}{cell(ratio(c), 13, 1)}"
          f"{cell(ratio(g), 13, 1)}{cell(ratio(l), 16, 1)}  {check}")
    # On a busy machine the processor time (user and system, means) says more than the clock.
    cpu = {r["command"]: r["user"] + r["system"] for r in json.load(open(engine_json))["results"]}
    if "baseline" in cpu:
        print(f"{'':<23}processor time: engine {cpu['engine']:.3f} s, baseline "
              f"{cpu['baseline']:.3f} s, engine/baseline {cpu['engine'] / cpu['baseline']:.2f}")
EOF
