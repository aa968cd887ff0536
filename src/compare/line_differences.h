#pragma once

#include "compare/line_hashes.h"
#include "platform/rich_text_box.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The line comparison as plain computation on texts, with no pane and no event loop.
//
// A text is cut into lines at every carriage return; a line of one text is missing when no equal
// line exists anywhere in the other. A missing line is listed once per occurrence, and coloured
// wherever it stands followed by a carriage return, also as the tail of a longer line. Every
// function here runs in time linear in the size of its texts, whatever the texts hold.
namespace LineDifferences {

// One line of a text: where it starts and how many characters it holds, its carriage return
// excluded.
struct LineSpan
{
    int start = 0;
    int length = 0;
};

// Lets a caller yield to the event loop during long work: the checkpoint runs after about every
// `lines` lines or `characters` characters of work. It may do anything but change the texts that
// the running function was given.
struct Pace
{
    std::function<void()> checkpoint;
    int lines = 2048;
    qsizetype characters = qsizetype(1) << 17;
};

// Calls the caller's checkpoint after every so many lines or characters of work.
class Pacer
{
public:
    explicit Pacer(const Pace *pace)
        : m_pace(pace && pace->checkpoint ? pace : nullptr)
    { }

    void advance(qsizetype characters)
    {
        if (!m_pace)
            return;
        ++m_lines;
        m_characters += characters;
        if (m_lines >= m_pace->lines || m_characters >= m_pace->characters) {
            m_lines = 0;
            m_characters = 0;
            m_pace->checkpoint();
        }
    }

private:
    const Pace *m_pace;
    int m_lines = 0;
    qsizetype m_characters = 0;
};

// The lines of a text. An empty text has no lines; otherwise a text with k carriage returns has
// k + 1 lines, empty lines included.
std::vector<LineSpan> cutLines(QStringView text, const Pace *pace = nullptr);

// The distinct lines of a text, for membership tests. The table holds the lines' indexes only, so
// that on large texts it stays small enough for the processor's cache.
class LineSet
{
public:
    // The text must outlive the set. When `firstOccurrences` is given, the distinct lines are
    // added to it, each where it first occurs.
    LineSet(QStringView text, std::vector<LineSpan> lines, const Pace *pace = nullptr,
            std::vector<LineSpan> *firstOccurrences = nullptr);
    // A copy's table would still read the lines of the original; a move takes them along.
    LineSet(const LineSet &) = delete;
    LineSet &operator=(const LineSet &) = delete;
    LineSet(LineSet &&) = default;
    LineSet &operator=(LineSet &&) = default;
    // The distinct lines among `lines`, each where it first occurs.
    static std::vector<LineSpan> distinct(QStringView text, std::vector<LineSpan> lines,
                                          const Pace *pace = nullptr);

    bool contains(QStringView line) const { return contains({line, SeededHash {}(line)}); }
    bool contains(const HashedText &line) const { return m_indexes.contains(line); }

private:
    // Hashes and compares lines by their text; a HashedText brings its own hash.
    struct ByText
    {
        using is_transparent = void;
        QStringView text;
        const LineSpan *lines;
        QStringView of(std::uint32_t i) const { return text.mid(lines[i].start, lines[i].length); }
        std::size_t operator()(std::uint32_t i) const { return SeededHash {}(of(i)); }
        std::size_t operator()(const HashedText &line) const { return line.hash; }
        bool operator()(std::uint32_t a, std::uint32_t b) const { return of(a) == of(b); }
        bool operator()(const HashedText &a, std::uint32_t b) const { return a.text == of(b); }
    };
    std::vector<LineSpan> m_lines;
    boost::unordered_flat_set<std::uint32_t, ByText, ByText> m_indexes;
};

// One flag per line of `source`: true when no equal line is in `other`.
std::vector<std::uint8_t> findMissing(QStringView source, const std::vector<LineSpan> &lines,
                                      const LineSet &other, const Pace *pace = nullptr);

// The difference text of lines [from, to): each missing line followed by a carriage return.
QString differenceText(QStringView source, const std::vector<LineSpan> &lines,
                       const std::vector<std::uint8_t> &missing, int from, int to);

// The distinct missing lines among the lines of `source` from index `from` on, ready for the
// question which of them a line of a text ends with.
class MissingLines
{
public:
    // The source text must outlive this object.
    MissingLines(QStringView source, const std::vector<LineSpan> &lines,
                 const std::vector<std::uint8_t> &missing, int from, const Pace *pace = nullptr);

    bool containsEmpty() const { return m_containsEmpty; }
    bool hasNonEmpty() const { return !m_nonEmpty.empty(); }
    // Indexes the non-empty missing lines by their tails. Needed before longestSuffix.
    void prepareSuffixSearch(const Pace *pace = nullptr);
    // The length of the longest non-empty missing line that the line ends with (the whole line
    // included), or 0. Costs a few look-ups, and at most a step per character of the line when
    // one of its tails is filed (the first such search hashes all missing lines).
    int longestSuffix(QStringView line, const Pace *pace = nullptr);

private:
    void hashMissingLines(const Pace *pace);

    QStringView m_source;
    std::vector<LineSpan> m_nonEmpty;
    bool m_containsEmpty = false;
    // The last few characters of every missing line (how many: fileWidth in the source file).
    std::optional<LineSet> m_tails;
    std::uint64_t m_tailWidths = 0; // bit w - 1 set when tails of width w are filed
    // Every missing line with its tail hash (tailHash in the source file), and their distinct
    // lengths in ascending order.
    HashedTextSet m_lines;
    std::vector<int> m_lengths;
    std::vector<std::uint64_t> m_scratch; // the tail hashes of the line being searched
};

// The lines of a text with their missing flags.
struct SourceLines
{
    const std::vector<LineSpan> &lines;
    const std::vector<std::uint8_t> &missing;
};

// One flag a line, set for the lines that take no colour at all: not even as the tail of a
// longer line, or by the empty missing line's search for a lone carriage return (so the line's
// closing carriage return stays as it is too). Empty when every line may take colour.
using UncolouredLines = std::vector<std::uint8_t>;

// The red ranges that colouring every missing line, followed by a carriage return, leaves in
// `text`: one range at most per line that a carriage return closes, in order. A non-empty missing
// line is coloured at every occurrence, the tails of longer lines included. The empty missing line
// colours a lone carriage return, and its search goes on two characters after each hit, so in a
// run of carriage returns every other one, from the first, turns red.
//
// `source`, when given, says that `text` is the text that those lines were cut from; then only
// the lines that are present need a search for a missing tail. `uncoloured`, when given, holds a
// flag for each of those lines, or else for each line of `text`.
std::vector<TextRange> planColours(QStringView text, MissingLines &missing,
                                   const SourceLines *source = nullptr, const Pace *pace = nullptr,
                                   const UncolouredLines *uncoloured = nullptr);

// One direction at once: the difference text of `source` against `other` and the red ranges of
// `source`.
struct Result
{
    QString differences;
    std::vector<TextRange> red;
    int missingLines = 0;
};
Result compare(QStringView source, QStringView other);

} // namespace LineDifferences
