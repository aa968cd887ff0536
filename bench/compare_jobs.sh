#!/usr/bin/env bash
# What --jobs gains on a site: 60 pairs of real documentation pages, each page of Clang 14's
# manual against the same page of Clang 15's (the Sphinx sites that Debian's clang-14-doc and
# clang-15-doc install), compared with `vantorel compare --pairs` one page at a time and with
# several pages at once. hyperfine times the whole runs side by side; the outputs must be
# byte-identical; the peak memory of each run is the largest sum, over the program and every
# engine process it starts, of their proportional set sizes (PSS), sampled every 50 ms.
#
# Run by hand, on a machine that is otherwise idle (installs the documentation packages and
# hyperfine when they are missing; as root, or with sudo):
#   bench/compare_jobs.sh [build folder] [jobs ...]     default: build, jobs 1 2 4
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
shift || true
jobs=("$@")
((${#jobs[@]})) || jobs=(1 2 4)
vantorel="$build/src/vantorel"
[[ -x "$vantorel" ]] || { echo "build $vantorel first" >&2; exit 2; }

source "$root/bench/bench_packages.sh"
install_missing_packages clang-14-doc clang-15-doc hyperfine

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
old=/usr/share/doc/clang-14/html
new=/usr/share/doc/clang-15/html
comm -12 <(cd "$old" && ls -- *.html | LC_ALL=C sort) <(cd "$new" && ls -- *.html | LC_ALL=C sort) \
    | head -n 60 | while IFS= read -r page; do printf '%s\t%s\n' "$old/$page" "$new/$page"; done \
    > "$work/pairs.tsv"
echo "$(wc -l < "$work/pairs.tsv") pairs: $old/*.html against $new/*.html"
export QT_QPA_PLATFORM=offscreen

# The peak of the summed PSS of a command and every process of its session, in MiB.
peak_pss() {
    setsid "$@" > /dev/null 2>&1 &
    local top=$! peak=0
    while kill -0 "$top" 2>/dev/null; do
        local total=0 pid
        for pid in $(pgrep -s "$top" 2>/dev/null || true); do
            local pss
            pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
            total=$((total + ${pss:-0}))
        done
        ((total > peak)) && peak=$total
        sleep 0.05
    done
    wait "$top" || true
    echo $((peak / 1024))
}

commands=()
for n in "${jobs[@]}"; do
    commands+=("'$vantorel' compare --jobs $n --format json --pairs '$work/pairs.tsv' > '$work/out-$n.json' || [ \$? -lt 2 ]")
done
hyperfine --runs 3 --warmup 1 --export-json "$work/times.json" "${commands[@]}"

status=0
for n in "${jobs[@]}"; do
    if ! cmp -s "$work/out-${jobs[0]}.json" "$work/out-$n.json"; then
        echo "--jobs $n gives other output than --jobs ${jobs[0]}" >&2
        status=1
    fi
done
((status)) || echo "Output byte-identical for --jobs ${jobs[*]}."

# Each run in a session of its own, so that its engine processes are found and only they.
for n in "${jobs[@]}"; do
    mib=$(peak_pss "$vantorel" compare --jobs "$n" --format json --pairs "$work/pairs.tsv")
    echo "--jobs $n: peak memory $mib MiB (PSS of vantorel and its engine processes)"
done

python3 - "$work/times.json" "${jobs[@]}" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
jobs = sys.argv[2:]
base = results[0]["mean"]
for n, result in zip(jobs, results):
    print(f"--jobs {n}: {result['mean']:.2f} s mean, {result['mean'] / base:.2f} times --jobs {jobs[0]}")
EOF
exit $status
