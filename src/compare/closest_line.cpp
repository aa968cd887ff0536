#include "compare/closest_line.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <tuple>

namespace ClosestLine {

namespace {

// A surrogate pair is one code point; a lone surrogate stands for itself.
char32_t codePointAt(QStringView text, qsizetype &at)
{
    const char16_t unit = text[at].unicode();
    ++at;
    if (QChar::isHighSurrogate(unit) && at < text.size()
        && QChar::isLowSurrogate(text[at].unicode())) {
        return QChar::surrogateToUcs4(unit, text[at++].unicode());
    }
    return unit;
}

// The positions at which each code point occurs in a pattern, as bit masks of 64 positions a
// word: what the bit-parallel distance needs for every code point of the text it walks.
class Pattern
{
public:
    Pattern()
        : m_slot(std::make_unique<int[]>(0x10000))
        , m_word(std::make_unique<std::uint64_t[]>(0x10000))
    {
        std::fill_n(m_slot.get(), 0x10000, -1);
        std::fill_n(m_word.get(), 0x10000, 0);
    }

    // `pattern` holds `length` code points.
    void assign(QStringView pattern, int length)
    {
        for (const char32_t c : m_used) {
            if (c < 0x10000) {
                m_slot[c] = -1;
                m_word[c] = 0;
            }
        }
        m_used.clear();
        m_astral.clear();
        m_length = length;
        m_blocks = (m_length + 63) / 64;
        m_masks.clear();
        qsizetype at = 0;
        for (int i = 0; i < m_length; ++i) {
            const char32_t c = codePointAt(pattern, at);
            int slot = slotOf(c);
            if (slot < 0) {
                slot = int(m_used.size());
                m_used.push_back(c);
                if (c < 0x10000)
                    m_slot[c] = slot;
                else
                    m_astral.push_back({c, slot});
                m_masks.resize(m_masks.size() + std::size_t(m_blocks), 0);
            }
            m_masks[std::size_t(slot) * std::size_t(m_blocks) + std::size_t(i / 64)]
                |= std::uint64_t(1) << (i % 64);
            if (m_blocks == 1 && c < 0x10000)
                m_word[c] |= std::uint64_t(1) << i;
        }
    }

    int length() const { return m_length; }
    int blocks() const { return m_blocks; }
    // The masks of a code point, one word per block, or null when the pattern does not hold it.
    const std::uint64_t *masks(char32_t c) const
    {
        const int slot = slotOf(c);
        return slot < 0 ? nullptr : m_masks.data() + std::size_t(slot) * std::size_t(m_blocks);
    }
    // The mask of a code point in a pattern of one word: one look-up for most.
    std::uint64_t word(char32_t c) const
    {
        if (c < 0x10000)
            return m_word[c];
        const std::uint64_t *found = masks(c);
        return found ? *found : 0;
    }

private:
    int slotOf(char32_t c) const
    {
        if (c < 0x10000)
            return m_slot[c];
        for (const auto &[codePoint, slot] : m_astral) {
            if (codePoint == c)
                return slot;
        }
        return -1;
    }

    std::unique_ptr<int[]> m_slot;
    std::unique_ptr<std::uint64_t[]> m_word;
    std::vector<char32_t> m_used;
    std::vector<std::pair<char32_t, int>> m_astral; // few in any line: looked up one by one
    std::vector<std::uint64_t> m_masks;
    int m_length = 0;
    int m_blocks = 0;
};

// The edit distance of the pattern and the text (`n` code points) when it is at most `bound`,
// else bound + 1: one column of the distance table a step, held as vertical differences in bit
// vectors (Myers' method, in blocks of 64 rows for longer patterns). Stops once the last row
// cannot come back down to `bound` in the columns that are left.
template<bool Decode>
int bitParallelDistance(const Pattern &pattern, QStringView text, int n, int bound)
{
    qsizetype at = 0;
    auto next = [&] {
        if constexpr (Decode)
            return codePointAt(text, at);
        else
            return char32_t(text[at++].unicode());
    };
    if (pattern.blocks() == 1) {
        // The common case, lines of up to 64 characters: the whole column in one word.
        const std::uint64_t lastRow = std::uint64_t(1) << (pattern.length() - 1);
        std::uint64_t pv = ~std::uint64_t(0);
        std::uint64_t mv = 0;
        int score = pattern.length();
        for (int j = 0; j < n; ++j) {
            const std::uint64_t eq = pattern.word(next());
            const std::uint64_t xv = eq | mv;
            const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            std::uint64_t ph = mv | ~(xh | pv);
            std::uint64_t mh = pv & xh;
            score += int((ph & lastRow) != 0) - int((mh & lastRow) != 0);
            ph = (ph << 1) | 1;
            mh <<= 1;
            pv = mh | ~(xv | ph);
            mv = ph & xv;
            if (score - (n - 1 - j) > bound)
                return bound + 1;
        }
        return std::min(score, bound + 1);
    }
    const int blocks = pattern.blocks();
    constexpr std::uint64_t kHigh = std::uint64_t(1) << 63;
    const std::uint64_t lastRow = std::uint64_t(1) << ((pattern.length() - 1) % 64);
    thread_local std::vector<std::uint64_t> plus;
    thread_local std::vector<std::uint64_t> minus;
    plus.assign(std::size_t(blocks), ~std::uint64_t(0));
    minus.assign(std::size_t(blocks), 0);
    int score = pattern.length();
    for (int j = 0; j < n; ++j) {
        const std::uint64_t *masks = pattern.masks(next());
        // The top row of the table counts up by one a column.
        int carry = 1;
        for (int b = 0; b < blocks; ++b) {
            std::uint64_t eq = masks ? masks[b] : 0;
            const std::uint64_t pv = plus[std::size_t(b)];
            const std::uint64_t mv = minus[std::size_t(b)];
            if (carry < 0)
                eq |= 1;
            const std::uint64_t xv = eq | mv;
            const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            std::uint64_t ph = mv | ~(xh | pv);
            std::uint64_t mh = pv & xh;
            if (b == blocks - 1)
                score += int((ph & lastRow) != 0) - int((mh & lastRow) != 0);
            const int out = int((ph & kHigh) != 0) - int((mh & kHigh) != 0);
            ph <<= 1;
            mh <<= 1;
            if (carry < 0)
                mh |= 1;
            else if (carry > 0)
                ph |= 1;
            plus[std::size_t(b)] = mh | ~(xv | ph);
            minus[std::size_t(b)] = ph & xv;
            carry = out;
        }
        if (score - (n - 1 - j) > bound)
            return bound + 1;
    }
    return std::min(score, bound + 1);
}

// The work of the diagonal computation in character comparisons: a move to a diagonal's next
// number of edits costs as much as many of them, and eight cost as much as one word step of the
// bit-parallel computation.
constexpr std::int64_t kDiagonalStepsPerUnit = 8;
constexpr std::int64_t kDiagonalMove = 16;

// The edit distance of a and b when it is at most `bound`, else bound + 1, following for each
// number of edits e how far each diagonal of the table gets with e edits (Ukkonen's method). The
// work grows with the bound and with the lengths of the equal runs slid over, not with the product
// of the lengths: the right way for long lines with few differences. `steps` is the most work
// allowed; past it the result is -1. `reached` is set to a lower bound of the distance, `work` to
// the steps taken.
template<typename Char>
int diagonalDistance(const Char *a, int m, const Char *b, int n, int bound, std::int64_t steps,
                     int &reached, std::int64_t &work)
{
    const int target = n - m;
    reached = std::abs(target);
    if (reached > bound)
        return bound + 1;
    constexpr int kNone = INT_MIN / 2;
    const int offset = bound + 1;
    thread_local std::vector<int> previous;
    thread_local std::vector<int> current;
    previous.assign(std::size_t(2 * bound + 3), kNone);
    current.assign(std::size_t(2 * bound + 3), kNone);
    work = 0;
    for (int e = 0; e <= bound; ++e) {
        const int low = std::max(-e, -m);
        const int high = std::min(e, n);
        for (int k = low; k <= high; ++k) {
            // The furthest row of diagonal k (column = row + k) with e edits.
            int row = 0;
            if (e > 0) {
                const std::size_t at = std::size_t(k + offset);
                row = std::max({previous[at] + 1, previous[at - 1], previous[at + 1] + 1});
                row = std::min(row, std::min(m, n - k));
                if (row < std::max(0, -k)) {
                    current[at] = kNone;
                    continue;
                }
            }
            const int start = row;
            while (row < m && row + k < n && a[row] == b[row + k])
                ++row;
            work += kDiagonalMove + (row - start);
            current[std::size_t(k + offset)] = row;
            if (k == target && row == m)
                return e;
        }
        // None reached the end with e edits.
        reached = std::max(reached, e + 1);
        if (work > steps)
            return -1;
        std::swap(previous, current);
        std::fill(current.begin(), current.end(), kNone);
    }
    return bound + 1;
}

// A pattern made for one pair of lines, and the query's own, kept for the life of the thread.
Pattern &scratchPattern()
{
    thread_local Pattern pattern;
    return pattern;
}

// A lower bound of the edit distance from two summaries: every edit changes at most one count on
// each side.
int summaryBound(const Index::Summary &a, const Index::Summary &b)
{
    int surplus = 0;
    int shortfall = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int d = int(a[i]) - int(b[i]);
        surplus += std::max(d, 0);
        shortfall += std::max(-d, 0);
    }
    return std::max(surplus, shortfall);
}

// The code points of a text, for the diagonal computation's random access.
const std::u32string &decoded(QStringView text, std::u32string &into)
{
    into.clear();
    for (qsizetype at = 0; at < text.size();)
        into.push_back(codePointAt(text, at));
    return into;
}

// Distance of `a` and `b` once their common start and end are set aside, which changes nothing
// of it; -1 when the budget cannot pay for it, with `lower` raised to what is known of it. `query`
// is the query's pattern when `a` is the whole query, made on first use.
int strippedDistance(QStringView a, QStringView b, int bound, std::int64_t &budget, int &lower,
                     Pattern *query = nullptr, bool *queryReady = nullptr)
{
    // Never between the halves of a surrogate pair.
    auto splitsPair = [](QStringView text, qsizetype at) {
        return at > 0 && at < text.size() && QChar::isHighSurrogate(text[at - 1].unicode())
            && QChar::isLowSurrogate(text[at].unicode());
    };
    qsizetype head = 0;
    const qsizetype shorter = std::min(a.size(), b.size());
    while (head < shorter && a[head] == b[head])
        ++head;
    if (splitsPair(a, head) || splitsPair(b, head))
        --head;
    qsizetype tail = 0;
    while (tail < shorter - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    if (splitsPair(a, a.size() - tail) || splitsPair(b, b.size() - tail))
        --tail;
    // Setting the common parts aside costs a look at each of their characters.
    budget -= (head + tail) / 64;
    const QStringView restA = a.mid(head, a.size() - head - tail);
    const QStringView restB = b.mid(head, b.size() - head - tail);
    const int m = int(codePointCount(restA));
    const int n = int(codePointCount(restB));
    if (m == 0 || n == 0)
        return std::max(m, n) > bound ? bound + 1 : std::max(m, n);
    if (std::abs(m - n) > bound)
        return bound + 1;
    // A distance is never more than the longer rest.
    const int cap = std::min(bound, std::max(m, n));
    const bool swapped = m > n;
    const QStringView shortRest = swapped ? restB : restA;
    const QStringView longRest = swapped ? restA : restB;
    const int shortLength = std::min(m, n);
    const int longLength = std::max(m, n);

    // Each comparison costs something, however short: a query over a huge document of short lines
    // stays within its budget too.
    constexpr std::int64_t kOverhead = 16;
    const std::int64_t wordSteps = std::int64_t(shortLength + 63) / 64 * longLength + kOverhead;
    const std::int64_t likelyDiagonalSteps
        = (std::int64_t(cap + 1) * (cap + 1) * kDiagonalMove + longLength) / kDiagonalStepsPerUnit;
    if (likelyDiagonalSteps < wordSteps) {
        const std::int64_t allowed = std::min(wordSteps, budget);
        int reached = 0;
        std::int64_t steps = 0;
        int distance = -1;
        if (shortRest.size() == shortLength && longRest.size() == longLength) {
            distance = diagonalDistance(
                reinterpret_cast<const char16_t *>(shortRest.data()), shortLength,
                reinterpret_cast<const char16_t *>(longRest.data()), longLength, cap,
                allowed * kDiagonalStepsPerUnit, reached, steps);
        } else {
            thread_local std::u32string first;
            thread_local std::u32string second;
            decoded(shortRest, first);
            decoded(longRest, second);
            distance = diagonalDistance(first.data(), shortLength, second.data(), longLength, cap,
                                        allowed * kDiagonalStepsPerUnit, reached, steps);
        }
        budget -= steps / kDiagonalStepsPerUnit + kOverhead;
        lower = std::max(lower, reached);
        if (distance >= 0)
            return distance > cap ? bound + 1 : distance;
    }
    if (wordSteps > budget)
        return -1;
    budget -= wordSteps;
    int distance = 0;
    if (query && head == 0 && tail == 0) {
        if (!*queryReady) {
            query->assign(a, m);
            *queryReady = true;
        }
        distance = b.size() == n ? bitParallelDistance<false>(*query, b, n, cap)
                                 : bitParallelDistance<true>(*query, b, n, cap);
    } else {
        Pattern &scratch = scratchPattern();
        scratch.assign(shortRest, shortLength);
        distance = longRest.size() == longLength
            ? bitParallelDistance<false>(scratch, longRest, longLength, cap)
            : bitParallelDistance<true>(scratch, longRest, longLength, cap);
    }
    return distance > cap ? bound + 1 : distance;
}

} // namespace

qsizetype codePointCount(QStringView text)
{
    qsizetype count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (QChar::isHighSurrogate(text[i].unicode())
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            --count;
            ++i;
        }
    }
    return count;
}

std::vector<char32_t> codePointsOf(QStringView text)
{
    std::vector<char32_t> result;
    result.reserve(std::size_t(text.size()));
    for (qsizetype at = 0; at < text.size();)
        result.push_back(codePointAt(text, at));
    return result;
}

int boundedDistance(QStringView a, QStringView b, int bound, std::int64_t &budget)
{
    int lower = 0;
    return strippedDistance(a, b, std::max(bound, 0), budget, lower);
}

Index::Summary Index::summarise(QStringView line)
{
    Summary summary {};
    for (qsizetype at = 0; at < line.size();) {
        const char32_t c = codePointAt(line, at);
        std::uint8_t &count = summary[std::size_t((c ^ (c >> 4) ^ (c >> 8) ^ (c >> 16)) & 15)];
        if (count < 255)
            ++count;
    }
    return summary;
}

Index::Index(QString text)
    : m_text(std::move(text))
    , m_lines(LineDifferences::cutLines(m_text))
{
    std::vector<LineDifferences::LineSpan> firsts;
    m_set.emplace(m_text, m_lines, nullptr, &firsts);
    m_entries.reserve(firsts.size());
    int i = 0;
    for (const LineDifferences::LineSpan &first : firsts) {
        while (m_lines[std::size_t(i)].start != first.start)
            ++i;
        const QStringView text = line(i);
        m_entries.push_back({i, int(codePointCount(text)), qHash(text, 0), summarise(text)});
    }
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        return std::tie(a.length, a.hash, a.line) < std::tie(b.length, b.hash, b.line);
    });
    for (int e = 0; e < int(m_entries.size()); ++e) {
        const int length = m_entries[std::size_t(e)].length;
        if (m_groups.empty() || m_groups.back().length != length)
            m_groups.push_back({length, e, e});
        m_groups.back().end = e + 1;
    }
}

bool Index::contains(QStringView text) const { return m_set->contains(text); }

QStringView Index::line(int index) const
{
    const LineDifferences::LineSpan &span = m_lines.at(std::size_t(index));
    return QStringView(m_text).mid(span.start, span.length);
}

Match Index::closest(QStringView query, std::int64_t budget) const
{
    const int length = int(codePointCount(query));
    const Summary summary = summarise(query);
    thread_local Pattern pattern;
    bool patternReady = false;

    Match best;
    int bestDistance = INT_MAX;
    auto record = [&](int line, int distance) {
        if (distance < bestDistance) {
            best = {line, distance, true, 1};
            bestDistance = distance;
        } else if (distance == bestDistance) {
            ++best.equallyClose;
            best.line = std::min(best.line, line);
        }
    };
    // Lines that the budget could not pay for at the bound of their turn, with what is known of
    // their distance: tried again at the end, with the bound that the closest line found sets.
    struct Deferred
    {
        int entry;
        int lower;
        int limit;
    };
    std::vector<Deferred> deferred;
    auto measure = [&](const Entry &entry, int bound, int &lower) {
        return strippedDistance(query, line(entry.line), bound, budget, lower, &pattern,
                                &patternReady);
    };

    auto visit = [&](const LengthGroup &group) {
        const int lengthGap = std::abs(group.length - length);
        const int limit = similarityLimit(group.length, length);
        if (lengthGap > std::min(limit, bestDistance))
            return;
        for (int e = group.first; e < group.end; ++e) {
            const Entry &entry = m_entries[std::size_t(e)];
            // Lines exactly as close are counted: the bound admits them.
            const int bound = std::min(limit, bestDistance);
            int lower = std::max(lengthGap, summaryBound(summary, entry.summary));
            if (lower > bound)
                continue;
            const int distance = measure(entry, bound, lower);
            if (distance < 0)
                deferred.push_back({e, lower, limit});
            else if (distance <= bound)
                record(entry.line, distance);
        }
    };

    // Lengths nearest the query's first: the length gap is a lower bound of the distance, so the
    // search stops where it exceeds the best distance found.
    const auto middle = std::lower_bound(
        m_groups.begin(), m_groups.end(), length,
        [](const LengthGroup &group, int value) { return group.length < value; });
    auto up = middle;
    auto down = middle;
    for (;;) {
        const int gapUp = up == m_groups.end() ? INT_MAX : up->length - length;
        const int gapDown = down == m_groups.begin() ? INT_MAX : length - std::prev(down)->length;
        const int gap = std::min(gapUp, gapDown);
        if (gap == INT_MAX || gap > bestDistance || gap > length)
            break;
        if (gapUp <= gapDown)
            visit(*up++);
        else
            visit(*--down);
    }

    // The deferred lines, most promising first.
    std::sort(deferred.begin(), deferred.end(), [](const Deferred &a, const Deferred &b) {
        return std::tie(a.lower, a.entry) < std::tie(b.lower, b.entry);
    });
    Match unsure;
    unsure.exact = false;
    for (Deferred &candidate : deferred) {
        const Entry &entry = m_entries[std::size_t(candidate.entry)];
        const int bound = std::min(candidate.limit, bestDistance);
        if (candidate.lower > bound)
            continue;
        const int distance = measure(entry, bound, candidate.lower);
        if (distance >= 0) {
            if (distance <= bound)
                record(entry.line, distance);
        } else if (candidate.lower <= std::min(candidate.limit, bestDistance)
                   && (!unsure.found() || candidate.lower < unsure.distance
                       || (candidate.lower == unsure.distance && entry.line < unsure.line))) {
            unsure = {entry.line, candidate.lower, false, 1};
        }
    }

    // A line left unmeasured could be closer than the closest found, or as close.
    if (unsure.found() && (!best.found() || unsure.distance <= best.distance)) {
        if (!best.found())
            return unsure;
        best.exact = false;
    }
    return best;
}

} // namespace ClosestLine
