// Compares two text files line by line with the engine of "Find Differences", in both directions,
// colour plan included, and prints what it found. Timed as a whole process against the standard
// Unix ways of getting the lines of one file missing from the other by
// bench/compare_vs_unix_tools.sh.
//
//   bench_compare_files A B            the engine, both directions
//   bench_compare_files --literal A B  the algorithm as described, line by line (quadratic)
//   bench_compare_files --timings A B  the engine, with the time of each phase on stderr
//
// The files are read as UTF-8, with CR LF, LF and CR all taken as line ends, as the panes take
// them.

#include "../tests/compare/literal_oracle.h"
#include "compare/line_differences.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

QString readDocument(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    const qint64 size = file.size();
    const uchar *bytes = size > 0 ? file.map(0, size) : nullptr;
    QString text = bytes ? QString::fromUtf8(reinterpret_cast<const char *>(bytes), size)
                         : QString::fromUtf8(file.readAll());
    char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
    char16_t *const end = begin + text.size();
    if (!QStringView(text).contains(u'\r')) {
        // Only LF line ends: one pass that the compiler turns into vector code.
        for (char16_t *c = begin; c < end; ++c)
            *c = *c == u'\n' ? u'\r' : *c;
        return text;
    }
    // CR LF, LF and CR all end a line.
    char16_t *out = begin;
    for (const char16_t *in = begin; in < end;) {
        const char16_t c = *in++;
        if (c == u'\r' && in < end && *in == u'\n')
            ++in;
        *out++ = c == u'\n' ? u'\r' : c;
    }
    text.truncate(out - begin);
    return text;
}

struct Counts
{
    qsizetype listed = 0; // missing lines, once per occurrence
    qsizetype redRanges = 0;
    qsizetype redCharacters = 0;
};

Counts engine(const QString &source, const QString &other, bool timings, const char *name)
{
    using namespace LineDifferences;
    QElapsedTimer timer;
    timer.start();
    auto lap = [&](const char *phase) {
        if (timings)
            std::fprintf(stderr, "%s %-14s %8.1f ms\n", name, phase, timer.nsecsElapsed() / 1e6);
        timer.restart();
    };
    const std::vector<LineSpan> lines = cutLines(source);
    std::vector<LineSpan> otherLines = cutLines(other);
    lap("cut");
    const LineSet otherSet(other, std::move(otherLines));
    lap("line set");
    const std::vector<std::uint8_t> missing = findMissing(source, lines, otherSet);
    lap("missing");
    const QString differences = differenceText(source, lines, missing, 0, int(lines.size()));
    lap("list");
    MissingLines missingLines(source, lines, missing, 0);
    lap("missing set");
    missingLines.prepareSuffixSearch();
    lap("suffix index");
    const SourceLines known {lines, missing};
    const std::vector<TextRange> red = planColours(source, missingLines, &known);
    lap("colour plan");
    Counts counts;
    counts.listed = std::count(differences.cbegin(), differences.cend(), QLatin1Char('\r'));
    counts.redRanges = qsizetype(red.size());
    for (const TextRange &range : red)
        counts.redCharacters += range.length;
    return counts;
}

Counts literal(const QString &source, const QString &other)
{
    const LiteralOracle::Direction result = LiteralOracle::run(source, other);
    Counts counts;
    counts.listed
        = std::count(result.differences.cbegin(), result.differences.cend(), QLatin1Char('\r'));
    bool inRange = false;
    for (const bool red : result.red) {
        counts.redCharacters += red;
        counts.redRanges += red && !inRange;
        inRange = red;
    }
    return counts;
}

void print(const char *direction, const Counts &counts, bool literalRanges)
{
    std::printf("%s: %lld lines listed, %lld red %s, %lld red characters\n", direction,
                static_cast<long long>(counts.listed), static_cast<long long>(counts.redRanges),
                literalRanges ? "runs" : "ranges", static_cast<long long>(counts.redCharacters));
}

} // namespace

int main(int argc, char *argv[])
{
    bool useLiteral = false;
    bool timings = false;
    std::vector<const char *> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--literal") == 0)
            useLiteral = true;
        else if (std::strcmp(argv[i], "--timings") == 0)
            timings = true;
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: %s [--literal|--timings] FILE1 FILE2\n", argv[0]);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const QString doc1 = readDocument(paths[0]);
    const QString doc2 = readDocument(paths[1]);
    if (timings)
        std::fprintf(stderr, "read both files  %8.1f ms\n", timer.nsecsElapsed() / 1e6);
    if (useLiteral) {
        print("1 against 2", literal(doc1, doc2), true);
        print("2 against 1", literal(doc2, doc1), true);
    } else {
        print("1 against 2", engine(doc1, doc2, timings, "1:"), false);
        print("2 against 1", engine(doc2, doc1, timings, "2:"), false);
    }
    return 0;
}
