/*
 * Turns one comparison, finished or failed, into UTF-8 bytes and leaves the writing to the caller.
 * The format picks the shape: blocks under a heading for each document, tab-separated records, one
 * JSON object on a line, or nothing for JUnit. A pair number above 0 puts the pair's place into a
 * comparison's output. The terminal filter works on finished bytes, and no formatter here calls
 * it.
 */
#include "cli/compare_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Cli {

namespace {

// One missing line in document 1, with names a and b, gives "1 line of document 1 (a) has no equal
// line in document 2 (b):". `3 - sourceNumber` is the other document's number, so sourceNumber
// must be 1 or 2. With `patterns` set the ignored count is shown even when it is 0.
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
    // The names go in with the last arg(), since a further call would fill a "%2" that a name
    // holds.
    return QStringLiteral("=== Pair %1 (line %2): %3\n")
        .arg(place.number)
        .arg(place.line)
        .arg(names);
}

// Name and texts go in as they are, because the JSON writer does the escaping. "ignored" is
// present only when `ruled` is set.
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
    // Compact output escapes line breaks inside strings, so each object takes exactly one line and
    // the output of many pairs can be read line by line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

QByteArray ForTerminal(const QByteArray &utf8)
{
    // The test needs characters, not bytes: the C1 values 0x80 to 0x9F also occur as second bytes
    // of ordinary letters, such as 0x80 in the two bytes of "À".
    const QString text = QString::fromUtf8(utf8);
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        // In "a\r\nb\rc" the first carriage return stays and the second is escaped, as is one at
        // the very end of the text.
        const bool lineEnd = code == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        if ((code < 0x20 && code != 0 && code != u'\t' && code != u'\n' && !lineEnd)
            || (code >= 0x7F && code <= 0x9F))
            shown += Report::EscapedCodePoint(code);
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
        // For pair 3 a line missing from document 2 becomes "3", tab, "2", tab, text; a single
        // comparison starts at the document number. Without missing lines the result is empty.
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
    case Format::Junit:
        // One document of all the comparisons, written when they have all ended.
        return {};
    case Format::Default:
        break;
    }
    QString out;
    if (place.number > 0)
        out += pairHeading(comparison.one.name, comparison.two.name, place);
    // The heading is printed even for a count of 0, so both documents are always reported.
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
    case Format::Junit:
        return {};
    case Format::Default:
        break;
    }
    // The heading is printed whatever the place holds, so this needs a real pair. arg() binds to
    // the second literal only and never scans the names.
    return (pairHeading(name1, name2, place) + QStringLiteral("(not compared: %1)\n\n").arg(reason))
        .toUtf8();
}

} // namespace Cli
