#include "cli/compare_report.h"

#include "platform/file_names.h"
#include "rules/comparable_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Cli {

namespace {

void countMissing(ComparedDocument &document)
{
    document.missingCount = 0;
    for (const std::uint8_t flag : document.missing)
        document.missingCount += flag ? 1 : 0;
}

void findMissing(ComparedDocument &source, const ComparedDocument &other)
{
    using namespace LineDifferences;
    const LineSet otherLines(other.text, other.lines);
    source.missing = LineDifferences::findMissing(source.text, source.lines, otherLines);
    countMissing(source);
}

// Both ways under the line rules, as "Find Differences" compares under them.
void findMissingUnder(const Rules::LineFilter &filter, ComparedDocument &one, ComparedDocument &two)
{
    const Rules::ComparableLines first = Rules::comparableLines(one.text, one.lines, filter);
    const Rules::ComparableLines second = Rules::comparableLines(two.text, two.lines, filter);
    one.missing = Rules::findMissing(first, second);
    two.missing = Rules::findMissing(second, first);
    one.ignoredCount = first.ignoredCount;
    two.ignoredCount = second.ignoredCount;
    countMissing(one);
    countMissing(two);
}

QString escape(char32_t code)
{
    if (code > 0xFFFF)
        return QStringLiteral("\\U%1").arg(uint(code), 8, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
}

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
            shown += escape(code);
        else
            shown += text.mid(i, width);
        i += width;
    }
}

QString heading(const ComparedDocument &source, int sourceNumber, const ComparedDocument &other,
                bool patterns)
{
    const int count = source.missingCount;
    const QString ignored = !patterns ? QString()
        : source.ignoredCount == 1
        ? QStringLiteral("; the rules ignored 1 line of document %1").arg(sourceNumber)
        : QStringLiteral("; the rules ignored %1 lines of document %2")
              .arg(source.ignoredCount)
              .arg(sourceNumber);
    // One pass, so that a name that holds "%5" stays as it is.
    return QStringLiteral("%1 %2 of document %3 (%4) %5 no equal line in document %6 (%7)%8:\n")
        .arg(QString::number(count), count == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
             QString::number(sourceNumber), VisibleName(source.name),
             count == 1 ? QStringLiteral("has") : QStringLiteral("have"),
             QString::number(3 - sourceNumber), VisibleName(other.name), ignored);
}

QString pairHeading(const QString &name1, const QString &name2, const PairPlace &place)
{
    // A line of the pairs file that names no pair is shown whole.
    const QString names = name2.isEmpty()
        ? VisibleName(name1)
        : QStringLiteral("%1 and %2").arg(VisibleName(name1), VisibleName(name2));
    return QStringLiteral("=== Pair %1 (line %2): %3\n")
        .arg(place.number)
        .arg(place.line)
        .arg(names);
}

QJsonObject jsonDocument(const ComparedDocument &document, bool ruled)
{
    QJsonArray lines;
    document.forEachMissing([&](int number, QStringView text) {
        lines.append(QJsonObject {{QStringLiteral("line"), number},
                                  {QStringLiteral("text"), text.toString()}});
    });
    QJsonObject object {{QStringLiteral("name"), document.name},
                        {QStringLiteral("count"), document.missingCount},
                        {QStringLiteral("lines"), lines}};
    if (ruled)
        object.insert(QStringLiteral("ignored"), document.ignoredCount);
    return object;
}

QByteArray jsonLine(QJsonObject object, const PairPlace &place)
{
    if (place.number > 0) {
        object.insert(QStringLiteral("pair"), place.number);
        object.insert(QStringLiteral("line"), place.line);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

Comparison Compare(const QString &name1, const QString &text1, const QString &name2,
                   const QString &text2, const Rules::RuleSet &rules)
{
    Comparison comparison;
    comparison.one.name = name1;
    comparison.one.text = text1;
    comparison.one.lines = LineDifferences::cutLines(comparison.one.text);
    comparison.two.name = name2;
    comparison.two.text = text2;
    comparison.two.lines = LineDifferences::cutLines(comparison.two.text);
    comparison.ruled = !rules.isEmpty();
    comparison.patterns = rules.hasPatterns();
    const Rules::LineFilter filter(rules);
    if (filter.isActive()) {
        findMissingUnder(filter, comparison.one, comparison.two);
        return comparison;
    }
    findMissing(comparison.one, comparison.two);
    findMissing(comparison.two, comparison.one);
    return comparison;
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
        shown += escape(U' ');
    return shown;
}

QString VisibleName(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    appendVisible(shown, FileNames::readable(name));
    return shown;
}

QByteArray ForTerminal(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        const bool lineEnd = code == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        if ((code < 0x20 && code != 0 && code != u'\t' && code != u'\n' && !lineEnd)
            || (code >= 0x7F && code <= 0x9F))
            shown += escape(code);
        else
            shown += text.at(i);
    }
    return shown.toUtf8();
}

QByteArray FormatComparison(Format format, const Comparison &comparison, const PairPlace &place,
                            char lineEnd)
{
    switch (format) {
    case Format::Json:
        return jsonLine(
            {{QStringLiteral("status"), comparison.status()},
             {QStringLiteral("document1"), jsonDocument(comparison.one, comparison.ruled)},
             {QStringLiteral("document2"), jsonDocument(comparison.two, comparison.ruled)}},
            place);
    case Format::Lines: {
        QString out;
        const QString prefix
            = place.number > 0 ? QStringLiteral("%1\t").arg(place.number) : QString();
        auto list = [&](const ComparedDocument &document, QLatin1String number) {
            document.forEachMissing([&](int, QStringView text) {
                out += prefix;
                out += number;
                out += QLatin1Char('\t');
                out += text;
                out += QLatin1Char(lineEnd);
            });
        };
        list(comparison.one, QLatin1String("1"));
        list(comparison.two, QLatin1String("2"));
        return out.toUtf8();
    }
    case Format::Default:
        break;
    }
    QString out;
    if (place.number > 0)
        out += pairHeading(comparison.one.name, comparison.two.name, place);
    auto block = [&](const ComparedDocument &source, int number, const ComparedDocument &other) {
        out += heading(source, number, other, comparison.patterns);
        source.forEachMissing([&](int, QStringView text) {
            out += VisibleLine(text);
            out += QLatin1Char('\n');
        });
    };
    block(comparison.one, 1, comparison.two);
    block(comparison.two, 2, comparison.one);
    if (place.number > 0)
        out += QLatin1Char('\n');
    return out.toUtf8();
}

QByteArray FormatTrouble(Format format, const QString &name1, const QString &name2,
                         const PairPlace &place, const QString &reason)
{
    switch (format) {
    case Format::Json:
        return jsonLine(
            {{QStringLiteral("status"), 2},
             {QStringLiteral("error"), reason},
             {QStringLiteral("document1"), QJsonObject {{QStringLiteral("name"), name1}}},
             {QStringLiteral("document2"), QJsonObject {{QStringLiteral("name"), name2}}}},
            place);
    case Format::Lines:
        return {};
    case Format::Default:
        break;
    }
    return (pairHeading(name1, name2, place) + QStringLiteral("(not compared: %1)\n\n").arg(reason))
        .toUtf8();
}

} // namespace Cli
