#include "compare/line_differences.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <algorithm>
#include <bit>

namespace LineDifferences {

namespace {

constexpr char16_t kCarriageReturn = u'\r';

// The tail hash of a text reads it backwards as the digits of a number in a random base, modulo
// the prime 2^61 - 1. One step per character hashes every tail of a line in one walk from its end,
// and two different texts of length n collide with a chance of at most n in 2^61, whatever they
// hold, as long as the base is unknown.
constexpr std::uint64_t kPrime = (std::uint64_t(1) << 61) - 1;

// Drawn once per process from the system's random source: Qt's own seed is fixed when
// QT_HASH_SEED=0, and these must not be.
struct Seeds
{
    std::size_t hash;
    std::uint64_t tailBase;
};

const Seeds &seeds()
{
    static const Seeds drawn = [] {
        QRandomGenerator &random = *QRandomGenerator::system();
        // Qt picks its fastest string hash only for a non-zero seed.
        return Seeds {std::size_t(random.generate64() | 1),
                      (random.generate64() % (kPrime - 65536)) + 65536};
    }();
    return drawn;
}

std::uint64_t nextTailHash(std::uint64_t hash, QChar before, std::uint64_t base)
{
    __extension__ using Wide = unsigned __int128;
    const Wide product = Wide(hash) * base;
    // 2^61 is 1 modulo the prime, so the bits above 61 fold onto the low ones.
    std::uint64_t folded = (std::uint64_t(product) & kPrime) + std::uint64_t(product >> 61);
    folded += before.unicode();
    while (folded >= kPrime)
        folded -= kPrime;
    return folded;
}

// How many last characters of a missing line are filed as its tail: the whole line below 8
// characters, else 8, 16, 32 or 64, the most that it holds. Wide tails tell long lines apart where
// short ones would not: lines of words often end with the same word.
int fileWidth(int length)
{
    return length < 8 ? length : int(std::min(std::bit_floor(unsigned(length)), 64u));
}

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

std::size_t SeededHash::operator()(QStringView text) const { return qHash(text, seeds().hash); }

LineSet::LineSet(QStringView text, const std::vector<LineSpan> &lines, const Pace *pace)
{
    Pacer pacer(pace);
    m_lines.reserve(lines.size());
    for (const LineSpan &line : lines) {
        if (m_lines.insert(text.mid(line.start, line.length)).second)
            m_spans.push_back(line);
        pacer.advance(line.length + 1);
    }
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
    QString text;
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
    const LineSet distinct(source, candidates, pace);
    for (const LineSpan &line : distinct.spans()) {
        if (line.length == 0)
            m_containsEmpty = true;
        else
            m_nonEmpty.push_back(line);
    }
}

void MissingLines::prepareSuffixSearch(const Pace *pace)
{
    if (m_prepared)
        return;
    Pacer pacer(pace);
    m_tails.reserve(m_nonEmpty.size());
    for (const LineSpan &line : m_nonEmpty) {
        const int width = fileWidth(line.length);
        m_tails.insert(m_source.mid(line.start + line.length - width, width));
        m_tailWidths |= std::uint64_t(1) << (width - 1);
        pacer.advance(line.length + 1);
    }
    m_prepared = true;
}

void MissingLines::hashMissingLines(const Pace *pace)
{
    Pacer pacer(pace);
    const std::uint64_t base = seeds().tailBase;
    m_lines.reserve(m_nonEmpty.size());
    for (const LineSpan &span : m_nonEmpty) {
        const QStringView line = m_source.mid(span.start, span.length);
        std::uint64_t hash = 0;
        for (qsizetype i = line.size(); i-- > 0;)
            hash = nextTailHash(hash, line[i], base);
        m_lines.insert({line, hash});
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
            break;
        if (m_tails.contains(line.last(width)))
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
    for (auto at = std::upper_bound(m_lengths.begin(), m_lengths.end(), size);
         at != m_lengths.begin();) {
        const int length = *--at;
        if (!(passing & (std::uint64_t(1) << (fileWidth(length) - 1))))
            continue;
        if (!hashed) {
            const std::uint64_t base = seeds().tailBase;
            m_scratch.resize(std::size_t(length) + 1);
            std::uint64_t hash = 0;
            for (int tail = 1; tail <= length; ++tail)
                m_scratch[std::size_t(tail)] = hash = nextTailHash(hash, line[size - tail], base);
            hashed = true;
        }
        if (m_lines.contains({line.last(length), m_scratch[std::size_t(length)]}))
            return length;
    }
    return 0;
}

std::vector<TextRange> planColours(QStringView text, MissingLines &missing,
                                   const SourceLines *source, const Pace *pace)
{
    std::vector<TextRange> ranges;
    if (!missing.containsEmpty() && !missing.hasNonEmpty())
        return ranges;
    Pacer pacer(pace);
    qsizetype runStart = 0; // the first carriage return of the current run of them
    // One line that a carriage return at `end` closes; `known` when it is a missing line itself.
    auto colourLine = [&](qsizetype start, qsizetype end, bool known) {
        const int length = int(end - start);
        // The carriage return follows another one exactly when its line is empty and does not
        // start the text: otherwise it starts a run.
        if (length > 0 || end == 0)
            runStart = end;
        int suffix = 0;
        if (known) {
            suffix = length;
        } else if (missing.hasNonEmpty() && length >= (source ? 2 : 1)) {
            // A line of the source that is present equals no missing line, so it can only end
            // with a shorter one, which needs a line of two characters at least.
            missing.prepareSuffixSearch(pace);
            suffix = missing.longestSuffix(text.mid(start, length), pace);
        }
        if (suffix > 0)
            ranges.push_back({int(end - suffix), suffix + 1});
        else if (missing.containsEmpty() && (end - runStart) % 2 == 0)
            ranges.push_back({int(end), 1});
        pacer.advance(length + 1);
    };
    if (source) {
        // Every line but the last is closed by a carriage return.
        for (std::size_t i = 0; i + 1 < source->lines.size(); ++i) {
            const LineSpan &line = source->lines[i];
            colourLine(line.start, line.start + line.length, source->missing[i]);
        }
        return ranges;
    }
    for (qsizetype start = 0;;) {
        const qsizetype end = text.indexOf(QChar(kCarriageReturn), start);
        if (end < 0)
            return ranges;
        colourLine(start, end, false);
        start = end + 1;
    }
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
