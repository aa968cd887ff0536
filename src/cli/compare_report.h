#pragma once

#include "cli/command_line.h"
#include "compare/text_comparison.h"
#include "report/visible_text.h"
#include "rules/rule_set.h"

#include <QByteArray>
#include <QString>

// The comparison of two pane texts, as "Find Differences" makes it, and how the command line
// prints it.
namespace Cli {

using TextComparison::ComparedDocument;
using TextComparison::Comparison;

// Compares both ways with the window's engine (TextComparison::compare).
inline Comparison Compare(const QString &name1, const QString &text1, const QString &name2,
                          const QString &text2, const Rules::RuleSet &rules = {})
{
    return TextComparison::compare(name1, text1, name2, text2, rules);
}

// Where a pair comes from in --pairs mode: its number and its line in the pairs file; none for a
// single comparison.
struct PairPlace
{
    int number = 0;
    int line = 0;
};

// The printed result of one comparison. `lineEnd` ends each line of the lines format. Nothing for
// JUnit, which is one document written at the end.
QByteArray FormatComparison(Format format, const Comparison &comparison, const PairPlace &place,
                            char lineEnd = '\n');
// What a pair that could not be compared prints on standard output in --pairs mode (its reason
// goes to standard error): the heading, or a JSON object with status 2 and the reason.
QByteArray FormatTrouble(Format format, const QString &name1, const QString &name2,
                         const PairPlace &place, const QString &reason);

using Report::VisibleLine;
using Report::VisibleName;

// UTF-8 output as a terminal may show it: the C0 controls but NUL (a record's end), tab and line
// feed (and a carriage return that ends a line), DEL and the C1 controls as \uXXXX, so that a
// page's text cannot command the terminal (retitle it, clear it, write the clipboard). The rest
// stays as it is.
QByteArray ForTerminal(const QByteArray &utf8);

} // namespace Cli
