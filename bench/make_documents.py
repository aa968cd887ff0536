#!/usr/bin/env python3
# Writes two documents A and B for the comparison benchmarks, one line a line, seeded so that
# every run compares the same documents:
#   make_documents.py KIND LINES A B
# Kinds: typical (lines of about 40 characters from a vocabulary of 3,000 words; 10% of the lines
# differ, about 3% are repeated), volatile (typical, with one line in 40 a date, a counter, a
# session code or a notice that differs between the two), all-missing, long-lines, missing-tails,
# nested-tails (the worst cases of bench/compare_vs_unix_tools.sh); long-word (A: one line of LINES
# letters with no blank, then 10,000 typical lines; B: those lines with a tenth changed, without
# the long line); pre-page (A: an HTML page of about LINES bytes whose body is one <pre> of typical
# lines; B: the page's text as a reader sees it, for checks).
import random, sys
kind, n, path_a, path_b = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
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

def typical(n, target=40):
    a = []
    for i in range(n):
        a.append(a[rng.randrange(i)] if i and rng.random() < 0.03 else line(target))
    b = [line(target) if rng.random() < 0.10 else x for x in a]
    return a, b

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

if kind == "pre-page":
    head = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Generated log" \
           "</title></head><body><pre>"
    tail = "</pre></body></html>\n"
    size = len(head) + len(tail)
    with open(path_a, "w") as page, open(path_b, "w") as text:
        page.write(head)
        number = 0
        while size < n:
            number += 1
            row = f"{number:>8} {line(54)}\n"
            page.write(row)
            text.write(row)
            size += len(row)
        page.write(tail)
    sys.exit(0)

if kind == "typical":
    a, b = typical(n)
elif kind == "volatile":            # typical, with one line in 40 a date, a counter, a code...
    a, b = typical(n)
    # ... at the same places in both, each with values of its own.
    for i in range(0, n, 40):
        place = i + rng.randrange(40)
        if place < n:
            a[place], b[place] = volatile(), volatile()
elif kind == "all-missing":          # no line of one is in the other
    a = ["A " + line() for _ in range(n)]
    b = ["B " + line() for _ in range(n)]
elif kind == "long-lines":           # n lines of 100,000 characters
    a, b = typical(n, 100_000)
elif kind == "missing-tails":        # n/2 distinct missing lines, each the tail of a present line
    tails = [f"{line()} {i}" for i in range(n // 2)]
    a, b = [], []
    for tail in tails:
        whole = line(12) + " " + tail
        a += [whole, tail]
        b.append(whole)
elif kind == "nested-tails":         # every line a tail of the next, all but the longest missing
    s = line(n)
    a = [s[-j:] for j in range(1, len(s) + 1)]
    b = [s]
elif kind == "long-word":            # one unbroken line of n letters among ordinary lines
    word = "".join(rng.choice(letters) for _ in range(n))
    rest, b = typical(10_000)
    a = [word] + rest
else:
    sys.exit(f"unknown kind {kind}")
for path, lines in ((path_a, a), (path_b, b)):
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
