#include "report/visible_text.h"

#include "platform/file_names.h"

namespace Report {

namespace {

// What the default format shows beyond the unseen characters: a tab, and blanks that a
// terminal draws as a plain space.
bool hiddenInLine(char32_t code)
{
    return code == U'\t' || Unseen(code)
        || (QChar::category(code) == QChar::Separator_Space && code != U' ');
}

// The characters as the default format shows them: a tab as \t, the hidden ones escaped.
void appendVisible(QString &shown, QStringView text)
{
    SplitEscaped(
        text, hiddenInLine, [&](QStringView run) { shown += run; },
        [&](char32_t code) {
            shown += code == U'\t' ? QStringLiteral("\\t") : EscapedCodePoint(code);
        });
}

} // namespace

bool Unseen(char32_t code)
{
    if (code == U'\t')
        return false;
    if (QChar::isNonCharacter(code))
        return true;
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString EscapedCodePoint(char32_t code)
{
    if (code > 0xFFFF)
        return QStringLiteral("\\U%1").arg(uint(code), 8, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
}

QString ShownText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    SplitEscaped(
        text, Unseen, [&](QStringView run) { shown += run; },
        [&](char32_t code) { shown += EscapedCodePoint(code); });
    return shown;
}

QString VisibleLine(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
        --end;
    QString shown;
    shown.reserve(line.size());
    appendVisible(shown, line.first(end));
    for (qsizetype i = end; i < line.size(); ++i)
        shown += EscapedCodePoint(U' ');
    return shown;
}

QString VisibleName(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    appendVisible(shown, FileNames::readable(name));
    return shown;
}

} // namespace Report
