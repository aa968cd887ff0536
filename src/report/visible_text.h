#pragma once

#include <QString>
#include <QStringView>

// Text as people read it where invisible characters would mislead or do harm: in the command
// line's default format, in messages and in the reports.
namespace Report {

// A character that no reader sees as it is, or that redraws the characters around it: a control
// character other than the tab (DEL and U+0080 to U+009F included), a format character (those
// that reorder text, U+202E and U+2066 among them, and the zero-width ones), a surrogate without
// its pair, a line or paragraph separator, and a noncharacter (U+FFFE, U+FDD0 ...). Every output
// shows it as its escape, so that a line reads as it is held and reorders nothing near it.
bool Unseen(char32_t code);

// Splits text into runs of characters that stand as they are, handed to `plain` as views, and
// the characters that `escaped` picks, handed one by one to `escape` as code points (a pair of
// surrogates as one, a lone surrogate as itself).
template<typename Escaped, typename Plain, typename Escape>
void SplitEscaped(QStringView text, Escaped escaped, Plain plain, Escape escape)
{
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        qsizetype width = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            width = 2;
        }
        if (escaped(code)) {
            if (runStart < i)
                plain(text.mid(runStart, i - runStart));
            escape(code);
            runStart = i + width;
        }
        i += width;
    }
    if (runStart < text.size())
        plain(text.mid(runStart));
}

// Text with its unseen characters as escapes and every other character, tabs and blanks
// included, as it is: the text of the reports' lines as a browser or a CI view reads it.
QString ShownText(QStringView text);

// A line with its invisible characters shown: a tab as \t; the unseen characters, every blank
// other than the plain space, and the blanks that end a line as \uXXXX (\UXXXXXXXX beyond the
// first plane). Every other character stands as it is.
QString VisibleLine(QStringView line);

// A document's name as messages and headings show it: its characters as VisibleLine shows them
// (blanks at its end aside), and each byte of a file name that is not UTF-8 as \xHH.
QString VisibleName(const QString &name);

// A character as an escape: \uXXXX, or \UXXXXXXXX beyond the first plane.
QString EscapedCodePoint(char32_t code);

} // namespace Report
