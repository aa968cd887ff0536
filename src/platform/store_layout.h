#pragma once

#include <QFont>
#include <QTextOption>

#include <memory>
#include <unordered_map>
#include <vector>

class QPaintDevice;
class QTextLayout;
class TextStore;

// How a text store is laid out for the screen, unit by unit, where a unit is a paragraph, or a
// part of a very long one: only the units that are asked for are laid out, each as Qt's plain text
// editor lays out a paragraph, so a pane shows a huge document, or a line of a million characters,
// in the time its screenful takes. A unit not laid out yet counts as one line of the visual lines
// that the scroll bar counts, as the editor does; laying it out corrects its count.
class StoreLayout
{
public:
    // A paragraph longer than this is laid out in parts of about this length, cut after a blank
    // where there is one near: Qt lays out a paragraph whole, in time that grows with its length.
    static constexpr int kUnitLength = 1 << 15;

    struct Unit
    {
        int paragraph = 0;
        int start = 0;
        int end = 0; // the end of its own characters; a paragraph's carriage return is not in it
        bool lastOfParagraph = true;
    };

    explicit StoreLayout(const TextStore &store);
    ~StoreLayout();
    StoreLayout(const StoreLayout &) = delete;
    StoreLayout &operator=(const StoreLayout &) = delete;

    // What every layout depends on; a change lays out afresh.
    void setFormat(const QFont &font, const QTextOption &option, qreal width, qreal margin,
                   QPaintDevice *device);
    qreal margin() const { return m_margin; }
    // The store's text changed: its units are cut afresh and nothing is laid out.
    void textChanged();
    // An edit changed units [first, last] as they were, which now end with the unit that holds
    // `end`: the units around keep the lines that they were known to take. An edit within one
    // paragraph lays it out at once, as Qt's plain text layout does.
    void textEdited(int first, int last, int end);

    int unitCount() const { return m_unitCount; }
    Unit unit(int index) const;
    // The unit that shows a position: the position's paragraph, and in a long one the part that
    // holds it (a part's end is the next part's start).
    int unitAt(int position) const;

    // The unit laid out; it stays valid until the next call of trim, setFormat or textChanged.
    QTextLayout &layout(int index);
    // The height that the unit takes on screen (the last one with the bottom margin).
    qreal height(int index);
    // Drops laid-out units when many have gathered: called where no layout is held.
    void trim();

    // The visual lines, as the scroll bar counts them.
    int lineCount() const { return prefix(m_unitCount); }
    int firstLine(int index) const { return prefix(index); }
    // The unit that holds a visual line.
    int unitOfLine(int line) const;
    // How many lines the unit takes: its real count once laid out, else one.
    int linesOf(int index) const { return m_lines[std::size_t(index)]; }
    // True when laying out changed some count since the last call.
    bool takeCountsChanged();
    // The characters that Qt's text document shows in place of a pane text's.
    static QString displayForm(QString text);

private:
    struct LongParagraph
    {
        int paragraph;
        int firstUnit;
        std::vector<int> starts; // where each of its units starts
    };
    void cutUnits();
    void resetLines();
    void buildTree();
    void setLines(int index, int lines);
    int prefix(int count) const;
    const LongParagraph *longParagraph(int paragraph) const;
    QString displayText(int start, int end) const;

    const TextStore &m_store;
    QFont m_font;
    QTextOption m_option;
    qreal m_width = 0;
    qreal m_margin = 4;
    QPaintDevice *m_device = nullptr;

    int m_unitCount = 1;
    std::vector<LongParagraph> m_long;
    std::vector<int> m_lines; // lines per unit
    std::vector<int> m_tree; // a Fenwick tree over m_lines
    bool m_countsChanged = false;
    std::unordered_map<int, std::unique_ptr<QTextLayout>> m_layouts;
};
