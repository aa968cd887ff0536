#include "report/visible_text.h"

#include "platform/file_names.h"

namespace Report {

namespace {

bool hidden(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        return code != U' ';
    default:
        return false;
    }
}

// The characters as the default format shows them: a tab as \t, the hidden ones escaped.
void appendVisible(QString &shown, QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        qsizetype width = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            width = 2;
        }
        if (code == U'\t')
            shown += QLatin1String("\\t");
        else if (hidden(code))
            shown += EscapedCodePoint(code);
        else
            shown += text.mid(i, width);
        i += width;
    }
}

} // namespace

QString EscapedCodePoint(char32_t code)
{
    if (code > 0xFFFF)
        return QStringLiteral("\\U%1").arg(uint(code), 8, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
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
