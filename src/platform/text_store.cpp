#include "platform/text_store.h"

#include <algorithm>

namespace {

constexpr char16_t kCarriageReturn = u'\r';

void indexParagraphs(QStringView text, int offset, std::vector<int> &starts)
{
    for (qsizetype at = 0; (at = text.indexOf(kCarriageReturn, at)) >= 0; ++at)
        starts.push_back(offset + int(at) + 1);
}

} // namespace

TextStore::TextStore()
    : m_starts {0}
{ }

bool TextStore::holdsWordLongerThan(QStringView text, int limit)
{
    if (text.size() <= limit)
        return false;
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > limit)
            return true;
    }
    return false;
}

TextStore::Prepared TextStore::prepare(QString text, int longestWord)
{
    Prepared prepared;
    prepared.paragraphStarts.push_back(0);
    indexParagraphs(text, 0, prepared.paragraphStarts);
    const std::vector<int> &starts = prepared.paragraphStarts;
    // Only a paragraph longer than the limit can hold such a word.
    for (std::size_t i = 0; i < starts.size() && !prepared.holdsLongWord; ++i) {
        const int end = i + 1 < starts.size() ? starts[i + 1] - 1 : int(text.size());
        if (end - starts[i] > longestWord)
            prepared.holdsLongWord = holdsWordLongerThan(
                QStringView(text).mid(starts[i], end - starts[i]), longestWord);
    }
    prepared.text = std::move(text);
    return prepared;
}

int TextStore::paragraphEnd(int paragraph) const
{
    const std::size_t next = std::size_t(paragraph) + 1;
    return next < m_starts.size() ? m_starts[next] - 1 : length();
}

int TextStore::paragraphAt(int position) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return int(after - m_starts.begin()) - 1;
}

std::vector<int> TextStore::paragraphsLongerThan(int length) const
{
    std::vector<int> found;
    for (int i = 0; i < paragraphCount(); ++i) {
        if (paragraphEnd(i) - paragraphStart(i) > length)
            found.push_back(i);
    }
    return found;
}

void TextStore::setText(Prepared prepared)
{
    m_text = std::move(prepared.text);
    m_starts = std::move(prepared.paragraphStarts);
    if (m_starts.empty())
        m_starts.push_back(0);
    m_runs.clear();
    m_palette.clear();
}

void TextStore::extend(const QString &whole)
{
    const int from = length();
    m_text = whole;
    indexParagraphs(QStringView(m_text).mid(from), from, m_starts);
}

void TextStore::replace(int position, int removed, QStringView inserted, const QColor &colour)
{
    position = std::clamp(position, 0, length());
    removed = std::clamp(removed, 0, length() - position);
    const int added = int(inserted.size());
    if (removed == 0 && added == 0)
        return;
    m_text.replace(position, removed, inserted.data(), added);

    // The paragraphs whose carriage returns went, and those of the new characters.
    const auto first = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    const auto last = std::upper_bound(first, m_starts.end(), position + removed);
    std::vector<int> fresh;
    indexParagraphs(inserted, position, fresh);
    const auto tail = m_starts.erase(first, last);
    const auto moved = m_starts.insert(tail, fresh.begin(), fresh.end()) + qsizetype(fresh.size());
    for (auto it = moved; it != m_starts.end(); ++it)
        *it += added - removed;

    cutRuns(position, removed, added);
    if (colour.isValid() && added > 0) {
        const int index = paletteIndex(colour);
        const auto at = std::lower_bound(m_runs.begin(), m_runs.end(), position,
                                         [](const Run &run, int p) { return run.end <= p; });
        // The cut left the runs around the new characters apart; a run of their colour on either
        // side takes them in.
        const bool joinsBefore = at != m_runs.begin() && std::prev(at)->end == position
            && std::prev(at)->colour == index;
        const bool joinsAfter
            = at != m_runs.end() && at->start == position + added && at->colour == index;
        if (joinsBefore && joinsAfter) {
            std::prev(at)->end = at->end;
            m_runs.erase(at);
        } else if (joinsBefore) {
            std::prev(at)->end += added;
        } else if (joinsAfter) {
            at->start = position;
        } else {
            m_runs.insert(at, Run {position, position + added, index});
        }
    }
}

void TextStore::cutRuns(int position, int removed, int added)
{
    const int delta = added - removed;
    std::vector<Run> runs;
    runs.reserve(m_runs.size() + 1);
    for (const Run &run : m_runs) {
        if (run.end <= position) {
            appendRun(runs, run.start, run.end, run.colour);
            continue;
        }
        // The part before the cut stays where it is, the part after it moves with the text.
        if (run.start < position)
            appendRun(runs, run.start, position, run.colour);
        const int after = std::max(run.start, position + removed);
        if (after < run.end) {
            // A run on both sides of an insertion stays in two parts: the new characters come
            // between them.
            if (added > 0 && !runs.empty() && runs.back().end == position)
                runs.push_back(Run {after + delta, run.end + delta, run.colour});
            else
                appendRun(runs, after + delta, run.end + delta, run.colour);
        }
    }
    m_runs = std::move(runs);
}

int TextStore::paletteIndex(const QColor &colour)
{
    const auto found = std::find(m_palette.begin(), m_palette.end(), colour);
    if (found != m_palette.end())
        return int(found - m_palette.begin());
    m_palette.push_back(colour);
    return int(m_palette.size()) - 1;
}

void TextStore::appendRun(std::vector<Run> &runs, int start, int end, int colour)
{
    if (start >= end)
        return;
    if (!runs.empty() && runs.back().end == start && runs.back().colour == colour)
        runs.back().end = end;
    else
        runs.push_back(Run {start, end, colour});
}

QColor TextStore::colourAt(int position) const
{
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), position,
                                        [](int p, const Run &run) { return p < run.start; });
    if (after == m_runs.begin())
        return {};
    const Run &run = *std::prev(after);
    return position < run.end ? m_palette[std::size_t(run.colour)] : QColor();
}

void TextStore::colour(std::vector<TextRange> ranges, const QColor &colour)
{
    // The ranges cut to the text, in order, those that overlap or touch joined.
    for (TextRange &range : ranges) {
        const int start = std::clamp(range.start, 0, length());
        const int end = std::clamp(range.start + std::max(range.length, 0), start, length());
        range = {start, end - start};
    }
    if (!std::is_sorted(ranges.begin(), ranges.end(),
                        [](const TextRange &a, const TextRange &b) { return a.start < b.start; }))
        std::sort(ranges.begin(), ranges.end(),
                  [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
    if (ranges.empty())
        return;
    const int index = colour.isValid() ? paletteIndex(colour) : -1;
    // Only the old runs that reach into the ranges' span, or touch it, can change; the new runs
    // that take their place join none of the runs around them, which stay as they are. Colouring
    // a large text batch by batch so costs each batch its own runs, not all of the text's.
    const int spanStart = ranges.front().start;
    int spanEnd = spanStart;
    for (const TextRange &range : ranges)
        spanEnd = std::max(spanEnd, range.start + range.length);
    const std::size_t lo
        = std::size_t(std::lower_bound(m_runs.begin(), m_runs.end(), spanStart,
                                       [](const Run &run, int p) { return run.end < p; })
                      - m_runs.begin());
    const std::size_t hi
        = std::size_t(std::upper_bound(m_runs.begin() + qsizetype(lo), m_runs.end(), spanEnd,
                                       [](int p, const Run &run) { return p < run.start; })
                      - m_runs.begin());
    std::vector<Run> runs;
    runs.reserve(hi - lo + ranges.size());
    auto put = [&runs](int start, int end, int runColour) {
        if (runColour >= 0)
            appendRun(runs, start, end, runColour);
    };
    std::size_t next = lo; // the first old run not wholly placed yet
    int placed = 0; // the new runs are final up to here
    for (std::size_t i = 0; i < ranges.size();) {
        const int start = ranges[i].start;
        int end = start + ranges[i].length;
        for (++i; i < ranges.size() && ranges[i].start <= end; ++i)
            end = std::max(end, ranges[i].start + ranges[i].length);
        if (start == end)
            continue;
        // What old runs hold before the range stays; a run that reaches past it is cut.
        for (; next < hi && m_runs[next].start < start; ++next) {
            const Run &run = m_runs[next];
            put(std::max(run.start, placed), std::min(run.end, start), run.colour);
            if (run.end > end)
                break;
        }
        put(start, end, index);
        placed = end;
        while (next < hi && m_runs[next].end <= end)
            ++next;
    }
    for (; next < hi; ++next)
        put(std::max(m_runs[next].start, placed), m_runs[next].end, m_runs[next].colour);
    // The new runs take the place of the old ones in [lo, hi).
    const auto at = m_runs.begin() + qsizetype(lo);
    const std::size_t old = hi - lo;
    if (runs.size() <= old) {
        std::copy(runs.begin(), runs.end(), at);
        m_runs.erase(at + qsizetype(runs.size()), at + qsizetype(old));
    } else {
        std::copy(runs.begin(), runs.begin() + qsizetype(old), at);
        m_runs.insert(at + qsizetype(old), runs.begin() + qsizetype(old), runs.end());
    }
}

std::vector<TextStore::ColourRun> TextStore::runs(int from, int to) const
{
    std::vector<ColourRun> found;
    auto it = std::lower_bound(m_runs.begin(), m_runs.end(), from,
                               [](const Run &run, int p) { return run.end <= p; });
    for (; it != m_runs.end() && it->start < to; ++it)
        found.push_back(ColourRun {std::max(it->start, from), std::min(it->end, to),
                                   m_palette[std::size_t(it->colour)]});
    return found;
}
