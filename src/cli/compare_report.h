#pragma once

#include "cli/command_line.h"
#include "compare/line_differences.h"
#include "rules/rule_set.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The comparison of two pane texts, as "Find Differences" makes it, and how the command line
// prints it.
namespace Cli {

// One document of a comparison: its name as given, its pane text cut into lines, and which of
// them have no equal line in the other document.
struct ComparedDocument
{
    QString name;
    QString text;
    std::vector<LineDifferences::LineSpan> lines;
    std::vector<std::uint8_t> missing;
    int missingCount = 0;
    // The lines that the rules' patterns took out.
    int ignoredCount = 0;

    // The missing lines, each with its 1-based line number, in document order.
    template<typename Visit> void forEachMissing(Visit visit) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (missing[i])
                visit(int(i) + 1, QStringView(text).mid(lines[i].start, lines[i].length));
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
// equal in every character, or under the line rules when there are any.
Comparison Compare(const QString &name1, const QString &text1, const QString &name2,
                   const QString &text2, const Rules::RuleSet &rules = {});

// Where a pair comes from in --pairs mode: its number and its line in the pairs file; none for a
// single comparison.
struct PairPlace
{
    int number = 0;
    int line = 0;
};

// The printed result of one comparison. `lineEnd` ends each line of the lines format.
QByteArray FormatComparison(Format format, const Comparison &comparison, const PairPlace &place,
                            char lineEnd = '\n');
// What a pair that could not be compared prints on standard output in --pairs mode (its reason
// goes to standard error): the heading, or a JSON object with status 2 and the reason.
QByteArray FormatTrouble(Format format, const QString &name1, const QString &name2,
                         const PairPlace &place, const QString &reason);

// A line as the default format shows it: a tab as \t; control and format characters (zero-width
// ones included), every blank other than the plain space, and the blanks that end a line as
// \uXXXX (\UXXXXXXXX beyond the first plane). Every other character stands as it is.
QString VisibleLine(QStringView line);

// A document's name as messages and headings show it: its characters as VisibleLine shows them
// (blanks at its end aside), and each byte of a file name that is not UTF-8 as \xHH.
QString VisibleName(const QString &name);

// UTF-8 output as a terminal may show it: the C0 controls but NUL (a record's end), tab and line
// feed (and a carriage return that ends a line), DEL and the C1 controls as \uXXXX, so that a
// page's text cannot command the terminal (retitle it, clear it, write the clipboard). The rest
// stays as it is.
QByteArray ForTerminal(const QByteArray &utf8);

} // namespace Cli
