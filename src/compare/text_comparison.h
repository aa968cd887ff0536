#pragma once

#include "compare/line_differences.h"
#include "rules/rule_set.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// Two texts compared both ways, as "Find Differences" compares two panes, with no pane: what the
// command line prints and what a report shows.
namespace TextComparison {

// One document of a comparison: its name as given, its pane text cut into lines, and which of
// them have no equal line in the other document.
struct ComparedDocument
{
    QString name;
    QString text;
    std::vector<LineDifferences::LineSpan> lines;
    std::vector<std::uint8_t> missing;
    int missingCount = 0;
    // One flag a line, set where the rules' patterns took the line out; empty without patterns.
    std::vector<std::uint8_t> ignored;
    int ignoredCount = 0;

    QStringView line(std::size_t index) const
    {
        return QStringView(text).mid(lines[index].start, lines[index].length);
    }
    bool isIgnored(std::size_t index) const { return !ignored.empty() && ignored[index]; }

    // The missing lines, each with its 1-based line number, in document order.
    template<typename Visit> void forEachMissing(Visit visit) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (missing[i])
                visit(int(i) + 1, line(i));
        }
    }
};

struct Comparison
{
    ComparedDocument one;
    ComparedDocument two;
    // Whether rules were in force, and whether any of them was a pattern.
    bool ruled = false;
    bool patterns = false;
    // 0 when neither document has a line missing from the other, else 1.
    int status() const { return one.missingCount + two.missingCount > 0 ? 1 : 0; }
};

// Compares both ways with the window's engine: lines cut at carriage returns, equal only when
// equal in every character, or under the line rules when there are any. Throws
// Rules::PatternGaveUp, with the pattern, the line and the document's number, where a pattern
// gave up.
Comparison compare(const QString &name1, const QString &text1, const QString &name2,
                   const QString &text2, const Rules::RuleSet &rules = {});

// The red that "Find Differences" leaves in the document's full-text pane: every missing line
// coloured wherever it stands followed by a carriage return (the tails of longer lines included),
// and nothing on the lines that the rules took out.
std::vector<TextRange> redRanges(const ComparedDocument &document);

} // namespace TextComparison
