#!/usr/bin/env bash
# Documents of any size in the window, in one table: for each step the time, the longest time the
# event loop went without a turn and the peak memory of the process (bench_huge_documents), with
# the goals beside them:
#   - a 100 MB page of one <pre> (1.6 million lines) through "Load HTML": completes, no gap over
#     100 ms, at most 1.5 times Debian's headless Chromium's load + innerText of the same page;
#   - two documents of 1,000,000 lines (about 40 MB each): each fill within 2 s, "Find
#     Differences" within 2 s with no gap over 100 ms;
#   - two documents of 100,000 lines: "Find Differences" within 0.3 s with no gap over 50 ms;
#   - one line of 1,000,000 characters among 10,000 lines: no gap over 100 ms in the load, the
#     runs and the switches of display mode.
# The figures of a baseline (main, unless BASELINE names another revision; BASELINE=none for
# none) stand beside this build's in the same run: its tree is built in the documents' folder with
# this benchmark's source.
#
# Chromium is needed only here, so this script installs it, not the program's packages. Run by
# hand (takes some minutes; more with a baseline that cannot load the page):
#   bench/huge_documents.sh [build folder]                default: build
# Environment: BASELINE=main (a revision)   DOCS=/tmp/vantorel-huge-bench (the documents)
#              LIMIT=900 (seconds a step may take)   RUNS=1 (Chromium runs; one takes minutes; 0: none)
#              PAGE_BYTES=100000000   PLATFORM=offscreen (or xcb, with a display)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
docs="${DOCS:-/tmp/vantorel-huge-bench}"
limit="${LIMIT:-900}"
page_bytes="${PAGE_BYTES:-100000000}"

if ! command -v chromium >/dev/null; then
    sudo_cmd=()
    [[ "$(id -u)" == 0 ]] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends chromium
fi
[[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$build" bench_huge_documents >/dev/null

mkdir -p "$docs"
generate() {
    [[ -s "$docs/$3" && -s "$docs/$4" ]] || python3 "$root/bench/make_documents.py" "$1" "$2" "$docs/$3" "$docs/$4"
}
generate pre-page "$page_bytes" page.htm page.txt
generate typical 1000000 1m.A.txt 1m.B.txt
generate typical 100000 100k.A.txt 100k.B.txt
generate long-word 1000000 word.A.txt word.B.txt

export QT_QPA_PLATFORM="${PLATFORM:-offscreen}" QT_LOGGING_RULES="qt.webenginecontext.info=false"
export LC_ALL=C.UTF-8
results="$docs/results.tsv"
: > "$results"
# One scenario of one build: its step lines, tagged with the build and the scenario.
run() {
    local tag="$1" program="$2" scenario="$3"
    shift 3
    echo "== $tag: $scenario" >&2
    "$program" "$@" --limit "$limit" 2> >(grep -v '^QStandardPaths' >&2) \
        | sed -n "s/^step\t/$tag\t$scenario\t/p" >> "$results" || true
}
builds=("after $build/bench/bench_huge_documents")
baseline="${BASELINE:-main}"
if [[ "$baseline" != none ]]; then
    tree="$docs/baseline-$(git -C "$root" rev-parse --short "$baseline")"
    if [[ ! -f "$tree/build/build.ninja" ]]; then
        echo "== building $baseline in $tree" >&2
        rm -rf "$tree" && mkdir -p "$tree"
        git -C "$root" archive "$baseline" | tar -x -C "$tree"
        launcher=()
        command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DVANTOREL_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
    fi
    for file in bench_huge_documents.cpp chromium_timing.h; do
        cmp -s "$root/bench/$file" "$tree/bench/$file" || cp "$root/bench/$file" "$tree/bench/"
    done
    ninja -C "$tree/build" bench_huge_documents >/dev/null
    builds=("before $tree/build/bench/bench_huge_documents" "${builds[@]}")
fi
chromium --version
[[ "${RUNS:-1}" == 0 ]] || run chromium "$build/bench/bench_huge_documents" page chromium "$docs/page.htm" "$(command -v chromium)" --runs "${RUNS:-1}"
for entry in "${builds[@]}"; do
    read -r tag program <<< "$entry"
    run "$tag" "$program" page load-html "$docs/page.htm" "$docs/page.txt"
    run "$tag" "$program" 1m documents "$docs/1m.A.txt" "$docs/1m.B.txt"
    run "$tag" "$program" 100k documents "$docs/100k.A.txt" "$docs/100k.B.txt"
    run "$tag" "$program" word documents "$docs/word.A.txt" "$docs/word.B.txt"
done

python3 - "$results" "$(wc -l < "$docs/page.txt")" <<'EOF'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
page_lines = int(sys.argv[2])
tags = [t for t in ("before", "after") if any(r[0] == t for r in rows)]
figures = {(r[0], r[1], r[2]): r[3:] for r in rows}
chromium = next((float(r[3]) for r in rows if r[0] == "chromium"), None)
scenarios = [("page", f"{sys.argv[2]}-line <pre> page of about 100 MB through Load HTML"),
             ("1m", "1,000,000 lines in each document"),
             ("100k", "100,000 lines in each document"),
             ("word", "one line of 1,000,000 characters among 10,000 lines")]
goals = {("page", "Load HTML of the page"):
             (1.5 * chromium if chromium else None, 100, "<= 1.5 x Chromium, gap <= 100 ms"),
         ("1m", "fill document 1"): (2000, None, "<= 2 s"),
         ("1m", "fill document 2"): (2000, None, "<= 2 s"),
         ("1m", "Find Differences, mode 1"): (2000, 100, "<= 2 s, gap <= 100 ms"),
         ("1m", "Find Differences, mode 2"): (2000, 100, "<= 2 s, gap <= 100 ms"),
         ("100k", "Find Differences, mode 1"): (300, 50, "<= 0.3 s, gap <= 50 ms"),
         ("100k", "Find Differences, mode 2"): (300, 50, "<= 0.3 s, gap <= 50 ms")}
for step in ("fill document 1", "fill document 2", "Find Differences, mode 1", "switch to mode 2",
             "Find Differences, mode 2", "switch to mode 1"):
    goals.setdefault(("word", step), (None, 100, "gap <= 100 ms"))
    goals.setdefault(("1m", step), (None, 100, "gap <= 100 ms"))
    goals.setdefault(("100k", step), (None, 100, "gap <= 100 ms"))

def cells(values):
    if values is None:
        return f"{'-':>9}{'-':>9}{'-':>9}{'-':>8}"
    ms, cpu, gap, peak = values[0], values[1], values[2], values[3]
    return f"{ms:>9}{cpu:>9}{gap:>9}{peak:>8}"

head = "".join(f"{t + ': ms   cpu ms   gap ms  peak MB':>37}" for t in tags)
print(f"\n{'step':<34}{head}   goal (met by the last build?)")
if chromium:
    print(f"{'Chromium load + innerText':<34}{chromium:>9.0f}   "
          + next(r[7] for r in rows if r[0] == "chromium"))
for key, title in scenarios:
    print(title)
    steps = []
    for r in rows:
        if r[1] == key and r[0] in tags and r[2] not in steps:
            steps.append(r[2])
    for step in steps:
        line = f"  {step:<32}" + "".join(cells(figures.get((t, key, step))) + "  " for t in tags)
        limit_ms, limit_gap, text = goals.get((key, step), (None, None, ""))
        last = figures.get((tags[-1], key, step))
        verdict = ""
        if last and text:
            ok = "did not complete" not in last[4]
            if key == "page":
                ok = ok and "the page's text" in last[4] and "NOT" not in last[4]
            if limit_ms is not None:
                ok = ok and float(last[0]) <= limit_ms
            if limit_gap is not None:
                ok = ok and float(last[2]) <= limit_gap
            verdict = f"{text} ({'yes' if ok else 'NO'})"
        notes = "; ".join(f"{t}: {figures[(t, key, step)][4]}" for t in tags
                          if figures.get((t, key, step)) and figures[(t, key, step)][4])
        print(line + verdict + (f"   [{notes}]" if notes else ""))
EOF
