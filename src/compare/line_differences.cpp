#include "compare/line_differences.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LineDifferences {

namespace {

constexpr char16_t kCarriageReturn = u'\r';

// The process's own random seed, as Qt's hash tables use, so that crafted documents cannot make
// the tables slow; but never 0, for Qt picks its fastest string hash only for a non-zero seed.
std::size_t hashSeed()
{
    static const std::size_t seed = [] {
        const auto global = std::size_t(QHashSeed::globalSeed());
        return global ? global : std::size_t(0x9e3779b9u);
    }();
    return seed;
}

bool sameText(const QChar *a, const QChar *b, int length)
{
    return std::memcmp(a, b, std::size_t(length) * sizeof(QChar)) == 0;
}

std::size_t tableCapacityFor(std::size_t entries)
{
    std::size_t capacity = 16;
    while (capacity < entries * 2)
        capacity <<= 1;
    return capacity;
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
    // One pass over the text, eight characters at a time where the processor can: most lines are
    // short, and a search call per line would cost more than the search.
    const char16_t *const data = text.utf16();
    const int size = int(text.size());
    int start = 0;
    auto lineEndsAt = [&](int end) {
        lines.push_back({start, end - start});
        pacer.advance(end - start + 1);
        start = end + 1;
    };
    int i = 0;
#if defined(__SSE2__)
    const __m128i carriageReturns = _mm_set1_epi16(short(kCarriageReturn));
    for (; i + 8 <= size; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        auto found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, carriageReturns)));
        for (; found; found &= found - 1, found &= found - 1) // two mask bits per character
            lineEndsAt(i + std::countr_zero(found) / 2);
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == kCarriageReturn)
            lineEndsAt(i);
    }
    lines.push_back({start, size - start});
    return lines;
}

// --- LineSet: open addressing over the distinct lines, keyed by a 64-bit hash --------------------

struct LineSet::Slot
{
    std::uint32_t tag = 0; // the upper half of the hash, to skip most unequal lines cheaply
    std::int32_t start = 0;
    std::int32_t length = -1; // -1 marks a free slot
};

namespace {

// Hashes are worked out a batch ahead of the look-ups, so that the table's memory is fetched while
// the lines before are looked up.
constexpr std::size_t kBatch = 16;

// Visits every line of the text with its hash, in order, fetching the table's slot for each a
// batch ahead.
template<typename Visit>
void visitHashed(QStringView text, const std::vector<LineSpan> &lines, const LineSet &table,
                 const Pace *pace, Visit visit)
{
    Pacer pacer(pace);
    std::uint64_t hashes[kBatch];
    for (std::size_t first = 0; first < lines.size(); first += kBatch) {
        const std::size_t count = std::min(kBatch, lines.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            const LineSpan &line = lines[first + i];
            hashes[i] = LineSet::hashOf(text.mid(line.start, line.length));
            table.prefetch(hashes[i]);
        }
        for (std::size_t i = 0; i < count; ++i) {
            visit(first + i, hashes[i]);
            pacer.advance(lines[first + i].length + 1);
        }
    }
}

} // namespace

LineSet::LineSet(QStringView text, const std::vector<LineSpan> &lines, const Pace *pace)
    : m_text(text)
{
    const std::size_t capacity = tableCapacityFor(lines.size());
    m_slots.reset(new Slot[capacity]);
    m_mask = capacity - 1;
    visitHashed(text, lines, *this, pace,
                [&](std::size_t i, std::uint64_t hash) { insert(lines[i], hash); });
}

LineSet::~LineSet() = default;
LineSet::LineSet(LineSet &&) noexcept = default;
LineSet &LineSet::operator=(LineSet &&) noexcept = default;

std::uint64_t LineSet::hashOf(QStringView line) { return qHash(line, hashSeed()); }

void LineSet::prefetch(std::uint64_t hash) const { __builtin_prefetch(&m_slots[hash & m_mask]); }

LineSet::Slot &LineSet::probe(QStringView line, std::uint64_t hash) const
{
    const auto tag = std::uint32_t(hash >> 32);
    for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
        Slot &slot = m_slots[at];
        if (slot.length < 0
            || (slot.tag == tag && slot.length == line.size()
                && sameText(m_text.data() + slot.start, line.data(), slot.length)))
            return slot;
    }
}

bool LineSet::contains(QStringView line, std::uint64_t hash) const
{
    return m_slots && probe(line, hash).length >= 0;
}

bool LineSet::contains(QStringView line) const { return contains(line, hashOf(line)); }

void LineSet::insert(const LineSpan &line, std::uint64_t hash)
{
    Slot &slot = probe(m_text.mid(line.start, line.length), hash);
    if (slot.length >= 0)
        return;
    slot = {std::uint32_t(hash >> 32), line.start, line.length};
    m_spans.push_back(line);
}

std::vector<std::uint8_t> findMissing(QStringView source, const std::vector<LineSpan> &lines,
                                      const LineSet &other, const Pace *pace)
{
    std::vector<std::uint8_t> missing(lines.size(), 0);
    visitHashed(source, lines, other, pace, [&](std::size_t i, std::uint64_t hash) {
        missing[i] = !other.contains(source.mid(lines[i].start, lines[i].length), hash);
    });
    return missing;
}

QString differenceText(QStringView source, const std::vector<LineSpan> &lines,
                       const std::vector<std::uint8_t> &missing, int from, int to)
{
    qsizetype size = 0;
    for (int i = from; i < to; ++i) {
        if (missing[std::size_t(i)])
            size += lines[std::size_t(i)].length + 1;
    }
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

// --- The suffix search ---------------------------------------------------------------------------

// A compressed trie of the missing lines read backwards. An occurrence of a line followed by a
// carriage return always ends at a carriage return, so it is a line of the text that ends with the
// missing line; walking a line backwards from its end down this trie finds every missing line it
// ends with in at most one step per character. Nodes hold no text of their own: a node's path is
// the last `depth` characters before `end` in the source text, read backwards.
class MissingLines::SuffixTrie
{
public:
    explicit SuffixTrie(std::size_t lines)
    {
        m_nodes.reserve(2 * lines + 1);
        m_nodes.push_back({nullptr, 0, false});
        resize(tableCapacityFor(2 * lines + 1));
    }

    void insert(const QChar *end, int length)
    {
        int node = 0;
        int depth = 0;
        for (;;) {
            if (depth == length) {
                m_nodes[std::size_t(node)].terminal = true;
                return;
            }
            const char16_t first = end[-1 - depth].unicode();
            const int child = edge(node, first);
            if (child < 0) {
                setEdge(node, first, addNode(end, length, true));
                return;
            }
            const Node below = m_nodes[std::size_t(child)];
            const int limit = std::min(below.depth, length);
            int matched = depth + 1;
            while (matched < limit && below.end[-1 - matched] == end[-1 - matched])
                ++matched;
            if (matched == below.depth) {
                node = child;
                depth = matched;
                continue;
            }
            // The line parts from the edge, or ends, inside it: split the edge there.
            const int split = addNode(below.end, matched, matched == length);
            setEdge(node, first, split);
            setEdge(split, below.end[-1 - matched].unicode(), child);
            if (matched < length)
                setEdge(split, end[-1 - matched].unicode(), addNode(end, length, true));
            return;
        }
    }

    int longestSuffix(const QChar *end, int length) const
    {
        int node = 0;
        int depth = 0;
        int longest = 0;
        while (depth < length) {
            const int child = edge(node, end[-1 - depth].unicode());
            if (child < 0)
                return longest;
            const Node &below = m_nodes[std::size_t(child)];
            // Missing lines end only at nodes; one deeper than the line cannot be its suffix.
            if (below.depth > length)
                return longest;
            for (int at = depth + 1; at < below.depth; ++at) {
                if (below.end[-1 - at] != end[-1 - at])
                    return longest;
            }
            node = child;
            depth = below.depth;
            if (below.terminal)
                longest = depth;
        }
        return longest;
    }

private:
    struct Node
    {
        const QChar *end;
        int depth;
        bool terminal;
    };
    struct Edge
    {
        std::uint64_t key = 0;
        std::int32_t child = -1;
    };

    static std::uint64_t keyOf(int node, char16_t first)
    {
        return (std::uint64_t(node) << 16) | first;
    }
    std::size_t slotOf(std::uint64_t key) const
    {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    int addNode(const QChar *end, int depth, bool terminal)
    {
        m_nodes.push_back({end, depth, terminal});
        return int(m_nodes.size() - 1);
    }

    int edge(int node, char16_t first) const
    {
        const std::uint64_t key = keyOf(node, first);
        for (std::size_t at = slotOf(key);; at = (at + 1) & m_mask) {
            const Edge &slot = m_edges[at];
            if (slot.child < 0)
                return -1;
            if (slot.key == key)
                return slot.child;
        }
    }

    void setEdge(int node, char16_t first, int child)
    {
        if ((m_count + 1) * 2 > m_mask + 1)
            resize((m_mask + 1) * 2);
        const std::uint64_t key = keyOf(node, first);
        for (std::size_t at = slotOf(key);; at = (at + 1) & m_mask) {
            Edge &slot = m_edges[at];
            if (slot.child < 0) {
                slot = {key, child};
                ++m_count;
                return;
            }
            if (slot.key == key) {
                slot.child = child;
                return;
            }
        }
    }

    void resize(std::size_t capacity)
    {
        std::vector<Edge> old;
        old.swap(m_edges);
        m_edges.assign(capacity, Edge {});
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1)
            --m_shift;
        m_count = 0;
        for (const Edge &slot : old) {
            if (slot.child >= 0)
                setEdge(int(slot.key >> 16), char16_t(slot.key & 0xFFFF), slot.child);
        }
    }

    std::vector<Node> m_nodes;
    std::vector<Edge> m_edges;
    std::size_t m_mask = 0;
    int m_shift = 64;
    std::size_t m_count = 0;
};

// The tails of the missing lines, so that a line that ends with no missing line (most lines) is
// told apart with a few hash look-ups instead of a walk down the trie. A missing line shorter than
// 8 characters is kept whole; a longer one by its last w characters, w the largest of 8, 16, 32 or
// 64 that it reaches. A line can then end with a missing line only if one of its own tails of
// those widths is kept. Wide tails tell long lines apart where short ones would not: lines of
// words often end with the same word.
class MissingLines::TailFilter
{
public:
    explicit TailFilter(std::size_t lines)
    {
        const std::size_t capacity = tableCapacityFor(lines);
        m_slots.assign(capacity, 0);
        m_mask = capacity - 1;
    }

    void insert(const QChar *end, int length)
    {
        const int width = keptWidth(length);
        m_widths |= std::uint64_t(1) << (width - 1);
        const std::uint64_t hash = tailHash(end, width);
        for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            if (m_slots[at] == hash)
                return;
            if (m_slots[at] == 0) {
                m_slots[at] = hash;
                return;
            }
        }
    }

    bool mayEndWithOne(const QChar *end, int length) const
    {
        for (std::uint64_t widths = m_widths; widths; widths &= widths - 1) {
            const int width = std::countr_zero(widths) + 1;
            if (width > length)
                return false;
            if (contains(tailHash(end, width)))
                return true;
        }
        return false;
    }

private:
    static int keptWidth(int length)
    {
        if (length < 8)
            return length;
        return length < 16 ? 8 : length < 32 ? 16 : length < 64 ? 32 : 64;
    }

    static std::uint64_t tailHash(const QChar *end, int width)
    {
        return qHash(QStringView(end - width, width), hashSeed() + std::size_t(width)) | 1;
    }

    bool contains(std::uint64_t hash) const
    {
        for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            if (m_slots[at] == hash)
                return true;
            if (m_slots[at] == 0)
                return false;
        }
    }

    std::vector<std::uint64_t> m_slots; // 0 marks a free slot; hashes are odd
    std::size_t m_mask = 0;
    std::uint64_t m_widths = 0; // bit w - 1 set when tails of width w are kept
};

MissingLines::MissingLines(QStringView source, const std::vector<LineSpan> &lines,
                           const std::vector<std::uint8_t> &missing, int from, const Pace *pace)
    : m_source(source)
{
    std::vector<LineSpan> candidates;
    for (std::size_t i = std::size_t(std::max(from, 0)); i < lines.size(); ++i) {
        if (missing[i])
            candidates.push_back(lines[i]);
    }
    // Each distinct line once: a line listed many times costs the index nothing more.
    const LineSet distinct(source, candidates, pace);
    candidates.clear();
    candidates.shrink_to_fit();
    for (const LineSpan &line : distinct.spans()) {
        if (line.length == 0)
            m_containsEmpty = true;
        else
            m_nonEmpty.push_back(line);
    }
}

MissingLines::~MissingLines() = default;

void MissingLines::prepareSuffixSearch(const Pace *pace)
{
    if (m_tails)
        return;
    auto tails = std::make_unique<TailFilter>(m_nonEmpty.size());
    Pacer pacer(pace);
    for (const LineSpan &line : m_nonEmpty) {
        tails->insert(m_source.data() + line.start + line.length, line.length);
        pacer.advance(line.length + 1);
    }
    m_tails = std::move(tails);
}

int MissingLines::longestSuffix(QStringView line, const Pace *pace)
{
    if (!m_tails || line.isEmpty())
        return 0;
    const QChar *end = line.data() + line.size();
    if (!m_tails->mayEndWithOne(end, int(line.size())))
        return 0;
    // The trie is built the first time a line may end with a missing line: often never.
    if (!m_trie) {
        auto trie = std::make_unique<SuffixTrie>(m_nonEmpty.size());
        // Longest first: a shorter line then mostly ends inside an edge already there, and costs
        // character comparisons instead of a look-up per node (lines that are tails of each other
        // would otherwise walk a chain of one-character edges).
        std::sort(m_nonEmpty.begin(), m_nonEmpty.end(),
                  [](const LineSpan &a, const LineSpan &b) { return a.length > b.length; });
        Pacer pacer(pace);
        for (const LineSpan &missing : m_nonEmpty) {
            trie->insert(m_source.data() + missing.start + missing.length, missing.length);
            pacer.advance(missing.length + 1);
        }
        m_trie = std::move(trie);
    }
    return m_trie->longestSuffix(end, int(line.size()));
}

std::vector<TextRange> planColours(QStringView text, MissingLines &missing,
                                   const SourceLines *source, const Pace *pace)
{
    std::vector<TextRange> ranges;
    if (!missing.containsEmpty() && !missing.hasNonEmpty())
        return ranges;
    Pacer pacer(pace);
    qsizetype runStart = 0; // the first carriage return of the current run of them
    // One line that a carriage return at `end` closes.
    auto colourLine = [&](qsizetype start, qsizetype end, bool known) {
        const int length = int(end - start);
        if (length > 0 || end == 0)
            runStart = end;
        int suffix = 0;
        if (known) {
            suffix = length;
        } else if (missing.hasNonEmpty() && length >= (source ? 2 : 1)) {
            // A present source line can only end with a shorter missing line.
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
