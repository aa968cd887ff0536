#include "compare/line_differences.h"

#include <algorithm>
#include <bit>

namespace LineDifferences {

namespace {

constexpr char16_t kCarriageReturn = u'\r';

// How many last characters of a missing line are filed as its tail: the whole line below 8
// characters, else 8, 16, 32 or 64, the most that it holds. Wide tails tell long lines apart where
// short ones would not: lines of words often end with the same word.
int fileWidth(int length)
{
    return length < 8 ? length : int(std::min(std::bit_floor(unsigned(length)), 64u));
}

} // namespace

std::vector<LineSpan> cutLines(QStringView text, const Pace *pace)
{
    std::vector<LineSpan> lines;
    if (text.isEmpty())
        return lines;
    Pacer pacer(pace);
    // Qt's search for one character compares many at a time, which pays even on short lines.
    qsizetype start = 0;
    for (qsizetype end; (end = text.indexOf(kCarriageReturn, start)) >= 0; start = end + 1) {
        lines.push_back({int(start), int(end - start)});
        pacer.advance(end - start + 1);
    }
    lines.push_back({int(start), int(text.size() - start)});
    return lines;
}

LineSet::LineSet(QStringView text, std::vector<LineSpan> lines, const Pace *pace,
                 std::vector<LineSpan> *firstOccurrences)
    : m_lines(std::move(lines))
    , m_indexes(m_lines.size(), ByText {text, m_lines.data()}, ByText {text, m_lines.data()})
{
    Pacer pacer(pace);
    for (std::uint32_t i = 0; i < m_lines.size(); ++i) {
        if (m_indexes.insert(i).second && firstOccurrences)
            firstOccurrences->push_back(m_lines[i]);
        pacer.advance(m_lines[i].length + 1);
    }
}

std::vector<LineSpan> LineSet::distinct(QStringView text, std::vector<LineSpan> lines,
                                        const Pace *pace)
{
    std::vector<LineSpan> firstOccurrences;
    const LineSet set(text, std::move(lines), pace, &firstOccurrences);
    return firstOccurrences;
}

std::vector<std::uint8_t> findMissing(QStringView source, const std::vector<LineSpan> &lines,
                                      const LineSet &other, const Pace *pace)
{
    Pacer pacer(pace);
    std::vector<std::uint8_t> missing(lines.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        missing[i] = !other.contains(source.mid(lines[i].start, lines[i].length));
        pacer.advance(lines[i].length + 1);
    }
    return missing;
}

QString differenceText(QStringView source, const std::vector<LineSpan> &lines,
                       const std::vector<std::uint8_t> &missing, int from, int to)
{
    qsizetype size = 0;
    for (int i = from; i < to; ++i)
        size += missing[std::size_t(i)] ? lines[std::size_t(i)].length + 1 : 0;
    QString text;
    text.reserve(size);
    for (int i = from; i < to; ++i) {
        if (!missing[std::size_t(i)])
            continue;
        const LineSpan &line = lines[std::size_t(i)];
        text.append(source.mid(line.start, line.length));
        text.append(QChar(kCarriageReturn));
    }
    return text;
}

MissingLines::MissingLines(QStringView source, const std::vector<LineSpan> &lines,
                           const std::vector<std::uint8_t> &missing, int from, const Pace *pace)
    : m_source(source)
{
    std::vector<LineSpan> candidates;
    for (std::size_t i = std::size_t(std::max(from, 0)); i < lines.size(); ++i) {
        if (missing[i])
            candidates.push_back(lines[i]);
    }
    // Each distinct line once: a line listed many times costs the search nothing more.
    for (const LineSpan &line : LineSet::distinct(source, std::move(candidates), pace)) {
        if (line.length == 0)
            m_containsEmpty = true;
        else
            m_nonEmpty.push_back(line);
    }
}

void MissingLines::prepareSuffixSearch(const Pace *pace)
{
    if (m_tails)
        return;
    std::vector<LineSpan> tails;
    tails.reserve(m_nonEmpty.size());
    for (const LineSpan &line : m_nonEmpty) {
        const int width = fileWidth(line.length);
        tails.push_back({line.start + line.length - width, width});
        m_tailWidths |= std::uint64_t(1) << (width - 1);
    }
    m_tails.emplace(m_source, std::move(tails), pace);
}

void MissingLines::hashMissingLines(const Pace *pace)
{
    Pacer pacer(pace);
    m_lines.reserve(m_nonEmpty.size());
    for (const LineSpan &span : m_nonEmpty) {
        const QStringView line = m_source.mid(span.start, span.length);
        m_lines.insert({line, tailHash(line)});
        m_lengths.push_back(span.length);
        pacer.advance(span.length + 1);
    }
    std::sort(m_lengths.begin(), m_lengths.end());
    m_lengths.erase(std::unique(m_lengths.begin(), m_lengths.end()), m_lengths.end());
}

int MissingLines::longestSuffix(QStringView line, const Pace *pace)
{
    const int size = int(line.size());
    // A line can end with a missing line only if it ends with that line's filed tail; each width
    // that passes admits the lengths of its class (those that fileWidth maps to it).
    std::uint64_t passing = 0;
    for (std::uint64_t widths = m_tailWidths; widths; widths &= widths - 1) {
        const int width = std::countr_zero(widths) + 1;
        if (width > size)
            break; // the widths come in ascending order
        if (m_tails->contains(line.last(width)))
            passing |= std::uint64_t(1) << (width - 1);
    }
    if (!passing)
        return 0;
    // The lines are hashed the first time a line may end with one: often never.
    if (m_lengths.empty())
        hashMissingLines(pace);
    // Longest first, each length of a missing line that the line holds and whose class passed:
    // one walk back from the line's end hashes all its tails up to the first such length, and
    // each length then costs one look-up, so the search never takes more steps than the line has
    // characters.
    bool hashed = false;
    // Only missing lines no longer than the line can be its tail.
    for (auto at = std::upper_bound(m_lengths.begin(), m_lengths.end(), size);
         at != m_lengths.begin();) {
        const int length = *--at;
        if (!(passing & (std::uint64_t(1) << (fileWidth(length) - 1))))
            continue;
        if (!hashed) {
            tailHashes(line, length, m_scratch);
            hashed = true;
        }
        if (m_lines.contains({line.last(length), m_scratch[std::size_t(length)]}))
            return length;
    }
    return 0;
}

std::vector<TextRange> planColours(QStringView text, MissingLines &missing,
                                   const SourceLines *source, const Pace *pace,
                                   const UncolouredLines *uncoloured)
{
    std::vector<TextRange> ranges;
    if (!missing.containsEmpty() && !missing.hasNonEmpty())
        return ranges;
    const std::vector<LineSpan> cut = source ? std::vector<LineSpan>() : cutLines(text, pace);
    const std::vector<LineSpan> &lines = source ? source->lines : cut;
    Pacer pacer(pace);
    qsizetype runStart = 0; // the first carriage return of the current run of them
    // Every line but the last is closed by a carriage return, at its end.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const int length = lines[i].length;
        const qsizetype end = lines[i].start + length;
        // The carriage return follows another one exactly when its line is empty and does not
        // start the text: otherwise it starts a run.
        if (length > 0 || end == 0)
            runStart = end;
        if (uncoloured && !uncoloured->empty() && (*uncoloured)[i]) {
            pacer.advance(length + 1);
            continue;
        }
        int suffix = 0;
        if (source && source->missing[i]) {
            suffix = length;
        } else if (missing.hasNonEmpty() && length >= (source ? 2 : 1)) {
            // A line of the source that is present equals no missing line, so it can only end
            // with a shorter one, which needs a line of two characters at least.
            missing.prepareSuffixSearch(pace);
            suffix = missing.longestSuffix(text.mid(lines[i].start, length), pace);
        }
        if (suffix > 0)
            ranges.push_back({int(end - suffix), suffix + 1});
        // The empty missing line matches a lone carriage return; its search goes on two
        // characters on, so in a run it takes the first carriage return and every other one after.
        else if (missing.containsEmpty() && (end - runStart) % 2 == 0)
            ranges.push_back({int(end), 1});
        pacer.advance(length + 1);
    }
    return ranges;
}

Result compare(QStringView source, QStringView other)
{
    const std::vector<LineSpan> lines = cutLines(source);
    const std::vector<std::uint8_t> missing
        = findMissing(source, lines, LineSet(other, cutLines(other)));
    Result result;
    result.differences = differenceText(source, lines, missing, 0, int(lines.size()));
    result.missingLines = int(std::count(missing.begin(), missing.end(), std::uint8_t(1)));
    MissingLines missingLines(source, lines, missing, 0);
    const SourceLines known {lines, missing};
    result.red = planColours(source, missingLines, &known);
    return result;
}

} // namespace LineDifferences
