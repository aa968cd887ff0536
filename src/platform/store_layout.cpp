/*
 * Cuts a store's text into units, lays them out on demand with QTextLayout and counts their visual
 * lines. cutUnits finds the paragraphs that need several parts and sets the unit count; the line
 * counts and the Fenwick tree over them are then sized from it, so that order matters. layout
 * fills a cache keyed by unit index and corrects the unit's count, which prefix and unitOfLine
 * read through the tree. As an edit can shift the indices, each change of the text has to be told
 * through textChanged or textEdited before units are asked for again.
 */
#include "platform/store_layout.h"

#include "platform/text_store.h"

#include <QTextLayout>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// How far back from the length of a unit a blank is looked for, to cut a long paragraph where a
// line may wrap anyway.
constexpr int kBlankSearch = 256;
// How many laid-out units are kept: a few screenfuls.
constexpr std::size_t kKeptLayouts = 256;

} // namespace

// Holds a reference to the store, which must outlive this object. Cutting at once makes the counts
// usable before any format is set.
StoreLayout::StoreLayout(const TextStore &store)
    : m_store(store)
{
    textChanged();
}

// Defined here because destroying the cached layouts needs the complete QTextLayout, which the
// header only declares.
StoreLayout::~StoreLayout() = default;

void StoreLayout::setFormat(const QFont &font, const QTextOption &option, qreal width, qreal margin,
                            QPaintDevice *device)
{
    // Of the option, only the wrap mode and the tab distance are compared.
    if (font == m_font && option.wrapMode() == m_option.wrapMode()
        && option.tabStopDistance() == m_option.tabStopDistance() && width == m_width
        && margin == m_margin && device == m_device)
        return;
    m_font = font;
    m_option = option;
    m_width = width;
    m_margin = margin;
    m_device = device;
    m_layouts.clear();
    // The units needn't be cut again: their length is counted in characters, whatever the format.
    resetLines();
}

void StoreLayout::textChanged()
{
    m_layouts.clear();
    cutUnits();
    resetLines();
}

// The store must hold the new text already, while `first` and `last` are indices from before the
// edit.
void StoreLayout::textEdited(int first, int last, int end)
{
    // The old counts and their number are taken before cutUnits replaces the unit count.
    const std::vector<int> old = std::move(m_lines);
    const int oldCount = m_unitCount;
    m_layouts.clear();
    cutUnits();
    const int newLast = unitAt(end);
    m_lines.assign(std::size_t(m_unitCount), 1);
    for (int unit = 0; unit < first && unit < m_unitCount; ++unit)
        m_lines[std::size_t(unit)] = old[std::size_t(unit)];
    for (int unit = last + 1; unit < oldCount; ++unit) {
        // Units after the edit shift by newLast - last. When unit 2 is split in two, newLast is 3,
        // and old unit 3 becomes 4.
        const int moved = unit - last + newLast;
        if (moved >= 0 && moved < m_unitCount)
            m_lines[std::size_t(moved)] = old[std::size_t(unit)];
    }
    buildTree();
    if (first == newLast && oldCount == m_unitCount && first < m_unitCount)
        layout(first);
}

void StoreLayout::cutUnits()
{
    m_long.clear();
    const QString &text = m_store.text();
    int extra = 0;
    for (const int paragraph : m_store.paragraphsLongerThan(kUnitLength)) {
        // `extra` counts the units beyond one per paragraph so far, which relies on ascending
        // paragraphs. If paragraph 10 has three parts, paragraph 20 starts at unit 22.
        LongParagraph entry {paragraph, paragraph + extra, {}};
        const int end = m_store.paragraphEnd(paragraph);
        for (int start = m_store.paragraphStart(paragraph);;) {
            entry.starts.push_back(start);
            if (end - start <= kUnitLength)
                break;
            int cut = start + kUnitLength;
            // Looks at the 256 characters before the cut, the nearest first, and cuts after the
            // blank. From start 0 with the last blank at 32700, the cut is 32701; with no blank it
            // stays at 32768.
            for (int at = cut; at > cut - kBlankSearch; --at) {
                if (text.at(at - 1).isSpace()) {
                    cut = at;
                    break;
                }
            }
            // Moves the cut before a surrogate pair, which would otherwise be split between two
            // layouts.
            if (text.at(cut - 1).isHighSurrogate())
                --cut;
            start = cut;
        }
        extra += int(entry.starts.size()) - 1;
        m_long.push_back(std::move(entry));
    }
    m_unitCount = m_store.paragraphCount() + extra;
}

void StoreLayout::resetLines()
{
    m_lines.assign(std::size_t(m_unitCount), 1);
    buildTree();
}

void StoreLayout::buildTree()
{
    // Each node of a Fenwick tree sums the counts of the units it covers: built in one pass.
    const std::size_t n = m_lines.size();
    m_tree.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_lines[i - 1];
        // Adds the lowest set bit: node 6 passes its sum on to node 8. A parent always comes
        // later, so each sum is complete when it is passed on.
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
    m_countsChanged = true;
}

void StoreLayout::setLines(int index, int lines)
{
    const int delta = lines - m_lines[std::size_t(index)];
    if (delta == 0)
        return;
    m_lines[std::size_t(index)] = lines;
    // Visits only the nodes that cover the unit: for index 4 these are 5, 6, 8 and so on.
    for (std::size_t i = std::size_t(index) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
    m_countsChanged = true;
}

int StoreLayout::prefix(int count) const
{
    int sum = 0;
    // Takes off the lowest set bit each time: a count of 6 adds node 6 (units 4 and 5) and node 4
    // (units 0 to 3).
    for (std::size_t i = std::size_t(count); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

int StoreLayout::unitOfLine(int line) const
{
    const std::size_t n = std::size_t(m_unitCount);
    std::size_t position = 0;
    int rest = std::max(line, 0);
    for (std::size_t step = std::bit_floor(n); step > 0; step >>= 1) {
        if (position + step <= n && m_tree[position + step] <= rest) {
            position += step;
            rest -= m_tree[position];
        }
    }
    return int(std::min(position, n - 1));
}

// Reading clears the flag. It is also set when the tree is rebuilt, not only by laying out.
bool StoreLayout::takeCountsChanged() { return std::exchange(m_countsChanged, false); }

const StoreLayout::LongParagraph *StoreLayout::longParagraph(int paragraph) const
{
    const auto found
        = std::lower_bound(m_long.begin(), m_long.end(), paragraph,
                           [](const LongParagraph &entry, int p) { return entry.paragraph < p; });
    return found != m_long.end() && found->paragraph == paragraph ? &*found : nullptr;
}

StoreLayout::Unit StoreLayout::unit(int index) const
{
    // The last long paragraph that starts at or before the unit.
    const auto after
        = std::upper_bound(m_long.begin(), m_long.end(), index,
                           [](int i, const LongParagraph &entry) { return i < entry.firstUnit; });
    int paragraph = index;
    if (after != m_long.begin()) {
        const LongParagraph &entry = *std::prev(after);
        // With paragraph 10 in three parts from unit 10, unit 11 is its part 1. Unit 15 would be
        // part 5, so it lies beyond, in paragraph 15 - 2 = 13.
        const int part = index - entry.firstUnit;
        if (part < int(entry.starts.size())) {
            const bool last = part + 1 == int(entry.starts.size());
            return {entry.paragraph, entry.starts[std::size_t(part)],
                    last ? m_store.paragraphEnd(entry.paragraph)
                         : entry.starts[std::size_t(part) + 1],
                    last};
        }
        paragraph = index - (entry.firstUnit - entry.paragraph + int(entry.starts.size()) - 1);
    }
    return {paragraph, m_store.paragraphStart(paragraph), m_store.paragraphEnd(paragraph), true};
}

// The inverse of unit. With parts starting at 0 and 32701, position 32700 is in the first and
// 32701 in the second.
int StoreLayout::unitAt(int position) const
{
    const int paragraph = m_store.paragraphAt(std::clamp(position, 0, m_store.length()));
    if (const LongParagraph *entry = longParagraph(paragraph)) {
        const auto after = std::upper_bound(entry->starts.begin(), entry->starts.end(), position);
        return entry->firstUnit + int(after - entry->starts.begin()) - 1;
    }
    const auto after
        = std::lower_bound(m_long.begin(), m_long.end(), paragraph,
                           [](const LongParagraph &entry, int p) { return entry.paragraph < p; });
    if (after == m_long.begin())
        return paragraph;
    const LongParagraph &entry = *std::prev(after);
    return paragraph + entry.firstUnit - entry.paragraph + int(entry.starts.size()) - 1;
}

QString StoreLayout::displayText(int start, int end) const
{
    return displayForm(m_store.text().mid(start, end - start));
}

// Replaces one character by one, so offsets in a layout match offsets in its unit.
QString StoreLayout::displayForm(QString text)
{
    // A line feed is a line break within the paragraph, and two noncharacters are held as two
    // others.
    for (QChar &c : text) {
        if (c == QLatin1Char('\n'))
            c = QChar::LineSeparator;
        else if (c == QChar(0xFDD0))
            c = QChar(0xFDEE);
        else if (c == QChar(0xFDD1))
            c = QChar(0xFDEF);
    }
    return text;
}

QTextLayout &StoreLayout::layout(int index)
{
    // Creates an empty slot for a unit not laid out yet; the reference stays good while other
    // units are added to the map.
    std::unique_ptr<QTextLayout> &slot = m_layouts[index];
    if (slot)
        return *slot;
    const Unit part = unit(index);
    slot = std::make_unique<QTextLayout>(displayText(part.start, part.end), m_font, m_device);
    QTextLayout &laid = *slot;
    laid.setTextOption(m_option);
    // Keeps the shaped text after endLayout, so that drawing again needn't shape it again.
    laid.setCacheEnabled(true);
    // As Qt's plain text layout lays out a paragraph.
    const qreal available = (m_width > 0 ? m_width : qreal(INT_MAX)) - 2 * m_margin;
    // With no width set, the available width is so large that lines don't wrap for lack of room.
    qreal height = 0;
    laid.beginLayout();
    for (;;) {
        QTextLine line = laid.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(available);
        line.setPosition(QPointF(m_margin, height));
        height += line.height();
        // The line's height leaves out a negative leading, so it is taken off here, rounded
        // towards zero: -1.5 takes off 1.
        if (line.leading() < 0)
            height += std::ceil(line.leading());
    }
    laid.endLayout();
    setLines(index, laid.lineCount());
    return laid;
}

// Lays the unit out if needed, so asking for a height can change the line counts.
qreal StoreLayout::height(int index)
{
    const qreal bottom = layout(index).boundingRect().bottom();
    return index + 1 == m_unitCount ? bottom + m_margin : bottom;
}

void StoreLayout::trim()
{
    // Drops all layouts at once, but the line counts stay, so the scroll bar's total doesn't move.
    if (m_layouts.size() > kKeptLayouts)
        m_layouts.clear();
}
