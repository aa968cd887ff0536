#pragma once

#include "platform/text_range.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The text of a large pane as one string, with an index of its paragraphs and the runs of its
// coloured characters. A carriage return ends a paragraph; every other character, a line feed
// included, is an ordinary character of its paragraph. Positions count UTF-16 units of the text.
// Setting or reading the whole text costs nothing; an edit costs a move of what follows it.
class TextStore
{
public:
    // A stretch of characters shown in one colour.
    struct ColourRun
    {
        int start = 0;
        int end = 0;
        QColor colour;
    };

    // A text with its paragraph index, worked out where it costs nothing to wait (a worker thread)
    // and taken over whole.
    struct Prepared
    {
        QString text;
        std::vector<int> paragraphStarts;
        // Whether some run of characters without a blank is longer than the limit asked for.
        bool holdsLongWord = false;
    };
    static Prepared prepare(QString text, int longestWord);
    // Whether more than `limit` characters follow each other without a blank.
    static bool holdsWordLongerThan(QStringView text, int limit);

    TextStore();

    const QString &text() const { return m_text; }
    int length() const { return int(m_text.size()); }

    int paragraphCount() const { return int(m_starts.size()); }
    int paragraphStart(int paragraph) const { return m_starts[std::size_t(paragraph)]; }
    // Where a paragraph's own characters end: at its carriage return, or at the end of the text.
    int paragraphEnd(int paragraph) const;
    int paragraphAt(int position) const;
    // The paragraphs whose own characters are more than `length` long, in order.
    std::vector<int> paragraphsLongerThan(int length) const;

    // Replaces the whole text; it takes no colour.
    void setText(Prepared prepared);
    // The text grows to `whole`, which starts with the text as it is; the colours stay. The store
    // shares the string given, so nothing is copied.
    void extend(const QString &whole);
    // `removed` characters at `position` give way to `inserted`, which takes the colour given (an
    // invalid colour: the default). Colours of the characters around stay as they were.
    void replace(int position, int removed, QStringView inserted, const QColor &colour = {});

    QColor colourAt(int position) const;
    // Colours the ranges (cut to the text) in one go; the default colour (invalid) clears them.
    void colour(std::vector<TextRange> ranges, const QColor &colour);
    // The coloured runs that reach into [from, to), cut to it, in order.
    std::vector<ColourRun> runs(int from, int to) const;
    bool hasColours() const { return !m_runs.empty(); }

private:
    struct Run
    {
        int start;
        int end;
        int colour; // an index into m_palette
    };
    int paletteIndex(const QColor &colour);
    static void appendRun(std::vector<Run> &runs, int start, int end, int colour);
    void cutRuns(int position, int removed, int inserted);

    QString m_text;
    std::vector<int> m_starts; // the first position of each paragraph
    std::vector<Run> m_runs; // disjoint, in order, none empty, neighbours of one colour joined
    std::vector<QColor> m_palette;
};
