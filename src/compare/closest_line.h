#pragma once

#include "compare/line_differences.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The line of a document that comes closest to a given line: the smallest edit distance
// (insertions, deletions and substitutions of code points: a character outside the Basic
// Multilingual Plane counts once, a lone surrogate counts as a character of its own), ties going to
// the earliest line, and no line at all unless the closest differs in fewer than half of the longer
// line's characters.
//
// An index of the document answers in a few milliseconds on a document of 100,000 lines: its
// distinct lines sorted by length, each with a summary of its characters, so that most lines are
// ruled out by two lower bounds of the distance; the rest get an exact distance once their common
// start and end are set aside, by whichever of two computations costs less: one that follows the
// few diagonals of the distance table that a small bound leaves, or a bit-parallel one over the
// whole table. Both give up as soon as the line cannot be the closest one. A query has a budget of
// work: lines that it cannot pay for at first are tried again with the bound that the closest line
// found sets, which is cheap when that line is close; only when very long lines use the budget up
// even so does the answer say that it is not exact, instead of running on.
namespace ClosestLine {

// The work of one query, in 64-bit word operations; about 10 ms of work at most.
inline constexpr std::int64_t kDefaultBudget = std::int64_t(6) << 20;

// The edit distance of two texts when it is at most `bound`; otherwise bound + 1. `budget` is
// charged with the work done; when the work would exceed it, nothing is computed and the result
// is -1.
int boundedDistance(QStringView a, QStringView b, int bound, std::int64_t &budget);

// The largest distance at which a line still counts as similar to another: fewer than half of the
// longer line's characters differ.
inline int similarityLimit(qsizetype a, qsizetype b)
{
    return int(std::max<qsizetype>(std::max(a, b) - 1, 0) / 2);
}

// How many characters (code points) a text holds.
qsizetype codePointCount(QStringView text);
// The code points of a text: a surrogate pair is one, a lone surrogate stands for itself (never a
// replacement character, which would hide what the text holds).
std::vector<char32_t> codePointsOf(QStringView text);

struct Match
{
    // 0-based index of the closest line in the document, or -1 when no line is similar.
    int line = -1;
    // The edit distance to it in code points; when `exact` is false, a lower bound of it.
    int distance = 0;
    // False when the budget ran out before the closest line was certain: `line` is then the best
    // candidate known, and it differs in many places.
    bool exact = true;
    // How many distinct lines of the document are exactly as close; `line` is the first of them.
    int equallyClose = 1;

    bool found() const { return line >= 0; }
};

class Index
{
public:
    // Indexes the lines of a text cut at carriage returns; an empty text has no lines.
    explicit Index(QString text);
    Index(const Index &) = delete;
    Index &operator=(const Index &) = delete;

    const QString &text() const { return m_text; }
    int lineCount() const { return int(m_lines.size()); }
    QStringView line(int index) const;

    // True when the document holds a line equal to `line`.
    bool contains(QStringView line) const;
    Match closest(QStringView line, std::int64_t budget = kDefaultBudget) const;

    // A coarse count of a line's code points in 16 classes; the counts stop at 255.
    using Summary = std::array<std::uint8_t, 16>;
    static Summary summarise(QStringView line);

private:
    struct Entry
    {
        int line;
        int length; // in code points
        std::size_t hash;
        Summary summary;
    };
    struct LengthGroup
    {
        int length;
        int first;
        int end;
    };

    QString m_text;
    std::vector<LineDifferences::LineSpan> m_lines;
    std::optional<LineDifferences::LineSet> m_set;
    // The distinct lines, each where it first occurs, by length and then by a hash of a fixed
    // seed, so that the order does not change from one process to the next.
    std::vector<Entry> m_entries;
    std::vector<LengthGroup> m_groups; // the runs of m_entries with one length, by length
};

} // namespace ClosestLine
