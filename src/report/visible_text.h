#pragma once

#include <QString>
#include <QStringView>

// Text as people read it where invisible characters would mislead or do harm: in the command
// line's default format, in messages and in the reports.
namespace Report {

// A line with its invisible characters shown: a tab as \t; control and format characters
// (zero-width ones included), every blank other than the plain space, and the blanks that end a
// line as \uXXXX (\UXXXXXXXX beyond the first plane). Every other character stands as it is.
QString VisibleLine(QStringView line);

// A document's name as messages and headings show it: its characters as VisibleLine shows them
// (blanks at its end aside), and each byte of a file name that is not UTF-8 as \xHH.
QString VisibleName(const QString &name);

// A character as an escape: \uXXXX, or \UXXXXXXXX beyond the first plane.
QString EscapedCodePoint(char32_t code);

} // namespace Report
