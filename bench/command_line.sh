#!/usr/bin/env bash
# Times `vantorel compare` as whole processes, side by side in one run (hyperfine):
#   1. --page-text of the generated 2 MB page of bench_page_to_text, against Debian's headless
#      Chromium loading the same page and reading document.body.innerText (fresh profile per run);
#      goal: at most 1.2 times Chromium's time.
#   2. --pairs over 100 pairs of local pages, against 100 separate `vantorel compare` runs;
#      goal: at least 5 times faster, by starting the web engine once.
#   3. two documents of 1,000,000 lines each (plain text files, which the engine shows as they
#      are), against `sort -u | comm -23` both ways; goal: at most 1 times their time. When the
#      engine cannot read documents that large, its reason is printed and the time is not taken.
# Prints hyperfine's table for each, then the ratios of the medians.
#
# Chromium and hyperfine are needed only here, so they are installed by this script, not with the
# program's packages. Run by hand:
#   bench/command_line.sh [build folder] [runs]          defaults: build, 5
# Environment: DOCS=/tmp/vantorel-cli-bench (where the documents are written)
#              LINES=1000000 (lines of each document in the third comparison)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
docs="${DOCS:-/tmp/vantorel-cli-bench}"

missing=()
command -v chromium >/dev/null || missing+=(chromium)
command -v hyperfine >/dev/null || missing+=(hyperfine)
if ((${#missing[@]})); then
    sudo_cmd=()
    [[ "$(id -u)" == 0 ]] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$build" vantorel bench_page_to_text >/dev/null
vantorel="$build/src/vantorel"
mkdir -p "$docs"
export LC_ALL=C.UTF-8 QT_LOGGING_RULES="qt.webenginecontext.info=false"
chromium --version
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# 1. One 2 MB page.
QT_QPA_PLATFORM=offscreen "$build/bench/bench_page_to_text" --write-page "$docs"
page="$docs/generated.htm"
instrumented="$docs/generated-instrumented.htm"
chromium_flags="--headless --no-sandbox --disable-gpu --no-first-run --no-default-browser-check \
--disable-background-networking --disable-component-update --disable-default-apps \
--disable-extensions --disable-sync --metrics-recording-only --mute-audio --window-size=177,77"
hyperfine --shell=bash --style basic --warmup 1 --runs "$runs" --export-json "$docs/page-text.json" \
    -n "vantorel compare --page-text" "'$vantorel' compare --timeout 600 --page-text '$page' >/dev/null" \
    -n "headless chromium, load + innerText" \
    "profile=\$(mktemp -d); chromium $chromium_flags --user-data-dir=\$profile --dump-dom 'file://$instrumented' >/dev/null 2>&1; rm -rf \$profile"

# 2. 100 pairs of local pages of about 200 lines each; a tenth of the lines differ.
python3 - "$docs/pairs" <<'PY'
import os, random, sys
folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
rng = random.Random(20240312)
words = "calendar reminder week import colour printer shared event midnight search".split()
line = lambda: " ".join(rng.choice(words) for _ in range(rng.randint(3, 9))).capitalize() + "."
with open(os.path.join(folder, "pairs.tsv"), "w") as pairs:
    for i in range(100):
        a = [line() for _ in range(200)]
        b = [line() if rng.random() < 0.1 else x for x in a]
        names = []
        for side, lines in (("a", a), ("b", b)):
            name = os.path.join(folder, f"{i:03d}{side}.html")
            with open(name, "w") as out:
                out.write("<!DOCTYPE html><html><body>\n" + "".join(f"<p>{x}</p>\n" for x in lines)
                          + "</body></html>\n")
            names.append(name)
        pairs.write("\t".join(names) + "\n")
PY
pairs="$docs/pairs/pairs.tsv"
# Both end with status 1: some lines differ.
hyperfine --shell=bash --style basic --ignore-failure --runs "$(( runs < 3 ? runs : 3 ))" \
    --export-json "$docs/pairs.json" \
    -n "vantorel compare --pairs (100 pairs)" "'$vantorel' compare --timeout 600 --pairs '$pairs' >/dev/null" \
    -n "100 separate vantorel compare runs" \
    "while IFS=\$'\\t' read -r a b; do '$vantorel' compare --timeout 600 \"\$a\" \"\$b\" >/dev/null; done < '$pairs'"

# 3. Two documents of 1,000,000 lines.
lines="${LINES:-1000000}"
big_a="$docs/lines-$lines.A.txt"
big_b="$docs/lines-$lines.B.txt"
if [[ ! -s "$big_a" || ! -s "$big_b" ]]; then
    python3 - "$lines" "$big_a" "$big_b" <<'PY'
import random, sys
n = int(sys.argv.pop(1))
rng = random.Random(20210831)
letters = "abcdefghijklmnopqrstuvwxyz"
vocabulary = ["".join(rng.choice(letters) for _ in range(rng.randint(2, 9))) for _ in range(3000)]
def line():
    words, length = [], 0
    while length < 36:
        word = rng.choice(vocabulary)
        words.append(word)
        length += len(word) + 1
    return " ".join(words).capitalize() + "."
a = [line() for _ in range(n)]
b = [line() if rng.random() < 0.10 else x for x in a]
for path, lines in zip(sys.argv[1:], (a, b)):
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
PY
fi
# A run that ends in trouble (status 2) says why; its time would mean nothing.
status=0
"$vantorel" compare --timeout 3600 --format lines "$big_a" "$big_b" >/dev/null 2>"$docs/lines.err" ||
    status=$?
rm -f "$docs/million.json"
if [[ "$status" == 2 ]]; then
    echo "vantorel compare of $lines lines each could not run: $(grep '^vantorel:' "$docs/lines.err")"
else
    hyperfine --shell=bash --style basic --ignore-failure --runs "$(( runs < 3 ? runs : 3 ))" \
        --export-json "$docs/million.json" \
        -n "vantorel compare ($lines lines each)" \
        "'$vantorel' compare --timeout 3600 --format lines '$big_a' '$big_b' >/dev/null" \
        -n "sort -u | comm -23, both ways" \
        "LC_ALL=C; comm -23 <(sort -u '$big_a') <(sort -u '$big_b') >/dev/null; comm -23 <(sort -u '$big_b') <(sort -u '$big_a') >/dev/null"
fi

python3 - "$docs" <<'PY'
import json, statistics, sys
folder = sys.argv[1]
def medians(name):
    return [statistics.median(r["times"]) for r in json.load(open(f"{folder}/{name}.json"))["results"]]
ours, chromium = medians("page-text")
print(f"\n1. --page-text of 2 MB: {ours:.2f} s; headless Chromium: {chromium:.2f} s; "
      f"ratio {ours / chromium:.2f} (goal <= 1.2)")
pairs, separate = medians("pairs")
print(f"2. 100 pairs: --pairs {pairs:.2f} s; 100 runs {separate:.2f} s; "
      f"{separate / pairs:.1f} times faster (goal >= 5)")
try:
    ours, unix = medians("million")
    print(f"3. two documents of the same lines count: vantorel compare {ours:.2f} s; "
          f"sort -u | comm -23 both ways {unix:.2f} s; ratio {ours / unix:.2f} (goal <= 1)")
except OSError:
    print("3. not timed: see above")
PY
