#include "compare/closest_line.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <tuple>

namespace ClosestLine {

namespace {

// The positions at which each character occurs in a pattern, as bit masks of 64 positions a word:
// what the bit-parallel distance needs for every character of the text it walks.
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

    void assign(QStringView pattern)
    {
        for (const char16_t c : m_used) {
            m_slot[c] = -1;
            m_word[c] = 0;
        }
        m_used.clear();
        m_length = int(pattern.size());
        m_blocks = (m_length + 63) / 64;
        m_masks.clear();
        for (int i = 0; i < m_length; ++i) {
            const char16_t c = pattern[i].unicode();
            int &slot = m_slot[c];
            if (slot < 0) {
                slot = int(m_used.size());
                m_used.push_back(c);
                m_masks.resize(m_masks.size() + std::size_t(m_blocks), 0);
            }
            m_masks[std::size_t(slot) * std::size_t(m_blocks) + std::size_t(i / 64)]
                |= std::uint64_t(1) << (i % 64);
            if (m_blocks == 1)
                m_word[c] |= std::uint64_t(1) << i;
        }
    }

    int length() const { return m_length; }
    int blocks() const { return m_blocks; }
    // The masks of a character, one word per block, or null when the pattern does not hold it.
    const std::uint64_t *masks(char16_t c) const
    {
        const int slot = m_slot[c];
        return slot < 0 ? nullptr : m_masks.data() + std::size_t(slot) * std::size_t(m_blocks);
    }
    // The mask of a character in a pattern of one word: one look-up, nothing to test.
    std::uint64_t word(char16_t c) const { return m_word[c]; }

private:
    std::unique_ptr<int[]> m_slot;
    std::unique_ptr<std::uint64_t[]> m_word;
    std::vector<char16_t> m_used;
    std::vector<std::uint64_t> m_masks;
    int m_length = 0;
    int m_blocks = 0;
};

// The edit distance of the pattern and the text when it is at most `bound`, else bound + 1: one
// column of the distance table a step, held as vertical differences in bit vectors (Myers' method,
// in blocks of 64 rows for longer patterns). Stops once the last row cannot come back down to
// `bound` in the columns that are left.
int bitParallelDistance(const Pattern &pattern, QStringView text, int bound)
{
    const int n = int(text.size());
    if (pattern.blocks() == 1) {
        // The common case, lines of up to 64 characters: the whole column in one word.
        const std::uint64_t lastRow = std::uint64_t(1) << (pattern.length() - 1);
        std::uint64_t pv = ~std::uint64_t(0);
        std::uint64_t mv = 0;
        int score = pattern.length();
        for (int j = 0; j < n; ++j) {
            const std::uint64_t eq = pattern.word(text[j].unicode());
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
        const std::uint64_t *masks = pattern.masks(text[j].unicode());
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

// A pattern made for one pair of lines, and the query's own, kept for the life of the thread.
Pattern &scratchPattern()
{
    thread_local Pattern pattern;
    return pattern;
}

Pattern &queryPattern()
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

// Distance of `a` and `b` once their common start and end are set aside, which changes nothing
// of it. `whole` is `a` prepared as a pattern, or null.
int strippedDistance(QStringView a, QStringView b, int bound, std::int64_t &budget,
                     const Pattern *whole)
{
    qsizetype head = 0;
    const qsizetype shorter = std::min(a.size(), b.size());
    while (head < shorter && a[head] == b[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const QStringView restA = a.mid(head, a.size() - head - tail);
    const QStringView restB = b.mid(head, b.size() - head - tail);
    if (restA.isEmpty() || restB.isEmpty()) {
        const qsizetype d = restA.size() + restB.size();
        return d > bound ? bound + 1 : int(d);
    }
    if (std::abs(restA.size() - restB.size()) > bound)
        return bound + 1;
    const bool reuse = whole && head == 0 && tail == 0;
    const QStringView pattern = reuse ? a : (restA.size() <= restB.size() ? restA : restB);
    const QStringView text = reuse ? b : (restA.size() <= restB.size() ? restB : restA);
    // Each comparison costs something, however short: a query over a huge document of short lines
    // stays within its budget too.
    constexpr std::int64_t kOverhead = 16;
    const std::int64_t cost = (pattern.size() + 63) / 64 * text.size() + kOverhead;
    if (cost > budget)
        return -1;
    budget -= cost;
    if (reuse)
        return bitParallelDistance(*whole, text, bound);
    Pattern &scratch = scratchPattern();
    scratch.assign(pattern);
    return bitParallelDistance(scratch, text, bound);
}

} // namespace

int boundedDistance(QStringView a, QStringView b, int bound, std::int64_t &budget)
{
    return strippedDistance(a, b, std::max(bound, 0), budget, nullptr);
}

Index::Summary Index::summarise(QStringView line)
{
    Summary summary {};
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        std::uint8_t &count = summary[std::size_t((u ^ (u >> 4) ^ (u >> 8)) & 15)];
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
        m_entries.push_back({i, first.length, qHash(text, 0), summarise(text)});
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
    const int length = int(query.size());
    const Summary summary = summarise(query);
    Pattern &pattern = queryPattern();
    bool patternReady = false;

    Match best;
    int bestDistance = INT_MAX;
    // The candidate whose distance the budget could not pay for, with the lowest bound.
    Match unsure;
    unsure.exact = false;

    auto visit = [&](const LengthGroup &group) {
        const int lengthGap = std::abs(group.length - length);
        const int limit = similarityLimit(group.length, length);
        if (lengthGap > std::min(limit, bestDistance))
            return;
        for (int e = group.first; e < group.end; ++e) {
            const Entry &entry = m_entries[std::size_t(e)];
            // A later line must be strictly closer to win; an earlier one may tie.
            const int bound = std::min(
                limit, best.found() && entry.line > best.line ? bestDistance - 1 : bestDistance);
            const int lower = std::max(lengthGap, summaryBound(summary, entry.summary));
            if (lower > bound)
                continue;
            if (!patternReady && length > 0) {
                pattern.assign(query);
                patternReady = true;
            }
            const int distance = strippedDistance(query, line(entry.line), bound, budget,
                                                  patternReady ? &pattern : nullptr);
            if (distance < 0) {
                if (!unsure.found() || lower < unsure.distance)
                    unsure = {entry.line, lower, false};
            } else if (distance <= bound) {
                best = {entry.line, distance, true};
                bestDistance = distance;
            }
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

    if (unsure.found()
        && (!best.found() || unsure.distance < best.distance
            || (unsure.distance == best.distance && unsure.line < best.line))) {
        if (!best.found())
            return unsure;
        best.exact = false;
    }
    return best;
}

} // namespace ClosestLine
