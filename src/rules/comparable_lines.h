#pragma once

#include "compare/line_differences.h"
#include "rules/line_filter.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

// The comparison of "Find Differences" under line rules. A line that a pattern takes out plays
// no part on either side: it is never missing, and it does not make an equal line of the other
// document present. The other lines are compared in their folded forms, but every line that is
// listed or coloured is the document's own.
namespace Rules {

// A document's lines as the comparison sees them.
struct ComparableLines
{
    // The lines as compared: their folded forms one after another, or the text itself when
    // nothing is folded.
    QString keyText;
    // One key a line, in keyText.
    std::vector<LineDifferences::LineSpan> keys;
    // One flag a line, set where a pattern takes the line out; empty when there is no pattern.
    std::vector<std::uint8_t> ignored;
    int ignoredCount = 0;

    bool isIgnored(std::size_t line) const { return !ignored.empty() && ignored[line]; }
};

// The lines of `text`, cut into `lines`, under the filter. Throws PatternGaveUp, with the line's
// number, at the first line whose fate a pattern leaves unknown.
ComparableLines comparableLines(const QString &text,
                                const std::vector<LineDifferences::LineSpan> &lines,
                                const LineFilter &filter,
                                const LineDifferences::Pace *pace = nullptr);

// One flag per line of `source`: true when the line is not taken out and no line of `other` that
// is not taken out has the same key.
std::vector<std::uint8_t> findMissing(const ComparableLines &source, const ComparableLines &other,
                                      const LineDifferences::Pace *pace = nullptr);

// The colour of the lines that a pattern took out, in a full-text pane: a grey that still reads
// well on white (4.5:1).
inline QColor ignoredLineColour() { return QColor(0x76, 0x76, 0x76); }

// The ranges of the lines that a pattern took out, each line's characters without its carriage
// return; empty lines give none.
std::vector<TextRange> ignoredRanges(const std::vector<LineDifferences::LineSpan> &lines,
                                     const ComparableLines &comparable);

} // namespace Rules
