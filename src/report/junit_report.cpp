/*
 * Builds a JUnit XML document in two stages. Each add() turns one comparison into finished,
 * escaped test case text, appends it to a single growing string and raises the counters; xml()
 * then wraps that string in the suite elements, whose totals come from those counters. The totals
 * stand ahead of the cases in the document, so xml() belongs after the last add(). Text from
 * names, troubles, rules and document lines passes through EscapeXml before it enters the markup.
 */
#include "report/junit_report.h"

#include "report/visible_text.h"

#include <QSysInfo>

namespace Report {

namespace {

bool xmlCharacter(char32_t code)
{
    // The gaps are deliberate: 0xD800 to 0xDFFF are surrogates, and 0xFFFE and 0xFFFF are no
    // characters in XML 1.0, not even as numeric references.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

QString seconds(double value)
{
    // A negative time is written as 0.000. QString::number ignores the locale, so the decimal
    // separator is a point everywhere: 1.5 gives 1.500.
    return QString::number(std::max(0.0, value), 'f', 3);
}

QString linesOf(int count)
{
    return count == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(count);
}

// "3 lines of document 1 (a.html) have no equal line in document 2 (b.html)".
QString missingSentence(const TextComparison::ComparedDocument &source, int number,
                        const TextComparison::ComparedDocument &other)
{
    // The documents are numbered 1 and 2, so 3 - number is the other one. The single arg call with
    // all the values fills every place in one pass, so a name that holds %1 is not itself filled
    // in.
    return QStringLiteral("%1 of document %2 (%3) %4 no equal line in document %5 (%6)")
        .arg(linesOf(source.missingCount), QString::number(number), VisibleName(source.name),
             source.missingCount == 1 ? QStringLiteral("has") : QStringLiteral("have"),
             QString::number(3 - number), VisibleName(other.name));
}

// The failure's text: each document's missing lines under its sentence, numbered, with their
// invisible characters shown.
QString missingLines(const TextComparison::Comparison &comparison)
{
    // Both blocks are written even when one document misses nothing; its sentence then says 0
    // lines and no numbered line follows.
    QString text;
    const auto block = [&](const TextComparison::ComparedDocument &source, int number,
                           const TextComparison::ComparedDocument &other) {
        text += missingSentence(source, number, other) + QLatin1String(":\n");
        source.forEachMissing([&](int line, QStringView shown) {
            text += QStringLiteral("%1: ").arg(line) + VisibleLine(shown) + QLatin1Char('\n');
        });
    };
    block(comparison.one, 1, comparison.two);
    block(comparison.two, 2, comparison.one);
    return text;
}

QString element(const QString &name, const QString &message, const QString &type,
                const QString &text)
{
    // The type goes in as it stands, so callers must pass text without markup characters, as the
    // literals in add() are. The message is escaped as an attribute, with line feeds kept as
    // references, and the text as content.
    return QStringLiteral("      <%1 message=\"%2\" type=\"%3\">%4</%1>\n")
        .arg(name, EscapeXml(message, true), type, EscapeXml(text, false));
}

} // namespace

QString EscapeXml(QStringView text, bool attribute)
{
    QString xml;
    xml.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // The increment consumes the low surrogate, so the pair starts at i - 1 below. A code
            // point made from a pair is at least 0x10000, which XML allows throughout, so only
            // Unseen needs asking.
            code = QChar::surrogateToUcs4(c, text.at(++i));
            if (Unseen(code))
                xml += EscapedCodePoint(code);
            else
                xml += text.mid(i - 1, 2);
            continue;
        }
        // What XML cannot hold, and what a reader would not see (the tab, the line feed and the
        // carriage return aside, which XML holds as they are).
        const bool whiteSpace = code == U'\t' || code == U'\n' || code == U'\r';
        // A surrogate that gets here has no partner. This test comes before the switch, so the
        // only control characters that the switch can meet are the tab, the line feed and the
        // carriage return.
        if (c.isSurrogate() || !xmlCharacter(code) || (Unseen(code) && !whiteSpace)) {
            xml += EscapedCodePoint(code);
            continue;
        }
        switch (code) {
        case U'&':
            xml += QLatin1String("&amp;");
            break;
        case U'<':
            xml += QLatin1String("&lt;");
            break;
        // XML forbids the sequence ]]> in content, so this sign is escaped too, though alone it
        // would be allowed.
        case U'>':
            xml += QLatin1String("&gt;");
            break;
        case U'"':
            xml += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case U'\r':
            // A parser turns a raw carriage return into a line feed.
            xml += QLatin1String("&#13;");
            break;
        case U'\n':
        case U'\t':
            // A parser turns them into blanks in an attribute.
            if (attribute)
                xml += code == U'\n' ? QLatin1String("&#10;") : QLatin1String("&#9;");
            else
                xml += c;
            break;
        default:
            xml += c;
        }
    }
    return xml;
}

JunitReport::JunitReport(QString source, Rules::RuleSet rules, QDateTime started)
    : m_source(std::move(source))
    , m_rules(std::move(rules))
    , m_started(std::move(started))
{ }

// Each call raises the test count and at most one of the failure and error counts; a comparison
// with status 0 raises neither, and so counts as passed.
void JunitReport::add(const PairOutcome &outcome, double time)
{
    ++m_tests;
    const QString names = outcome.name2.isEmpty()
        ? VisibleName(outcome.name1)
        : QStringLiteral("%1 and %2").arg(VisibleName(outcome.name1), VisibleName(outcome.name2));
    const QString name = outcome.number > 0
        ? QStringLiteral("Pair %1 (line %2): ").arg(outcome.number).arg(outcome.line) + names
        : names;
    const QString className
        = m_source.isEmpty() ? QStringLiteral("vantorel compare") : VisibleName(m_source);
    // The start tag is left open here: a passed case closes it with a slash, the other two go on
    // to a child element and an end tag.
    m_cases += QStringLiteral("    <testcase name=\"%1\" classname=\"%2\" time=\"%3\"")
                   .arg(EscapeXml(name, true), EscapeXml(className, true), seconds(time));
    if (!outcome.comparison) {
        ++m_errors;
        m_cases += QStringLiteral(">\n")
            + element(QStringLiteral("error"), outcome.trouble, QStringLiteral("not compared"),
                      outcome.trouble)
            + QStringLiteral("    </testcase>\n");
        return;
    }
    const TextComparison::Comparison &comparison = *outcome.comparison;
    if (comparison.status() == 0) {
        m_cases += QStringLiteral("/>\n");
        return;
    }
    ++m_failures;
    const QString message = QStringLiteral("%1; %2.").arg(
        missingSentence(comparison.one, 1, comparison.two),
        missingSentence(comparison.two, 2, comparison.one));
    m_cases += QStringLiteral(">\n")
        + element(QStringLiteral("failure"), message, QStringLiteral("lines differ"),
                  missingLines(comparison))
        + QStringLiteral("    </testcase>\n");
}

QByteArray JunitReport::xml(double time) const
{
    QString properties;
    const auto property = [&](const QString &name, const QString &value) {
        // Only the value is escaped, so the name must be a plain literal. Rules share one property
        // name, an element for each line of the rule set, in its order.
        properties += QStringLiteral("      <property name=\"%1\" value=\"%2\"/>\n")
                          .arg(name, EscapeXml(value, true));
    };
    if (!m_source.isEmpty())
        property(QStringLiteral("pairs"), VisibleName(m_source));
    const QStringList rules = m_rules.lines();
    for (const QString &rule : rules)
        property(QStringLiteral("rule"), rule);
    // The one suite holds all the cases, so the same counts serve both the outer element and the
    // suite.
    const QString counts = QStringLiteral("tests=\"%1\" failures=\"%2\" errors=\"%3\"")
                               .arg(m_tests)
                               .arg(m_failures)
                               .arg(m_errors);
    QString host = QSysInfo::machineHostName();
    if (host.trimmed().isEmpty())
        host = QStringLiteral("localhost");
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<testsuites name=\"vantorel compare\" %1 time=\"%2\">\n")
                      .arg(counts, seconds(time));
    // The timestamp carries no zone, so the start is converted to UTC first: 14:30 at two hours
    // ahead of UTC is written as 12:30.
    xml += QStringLiteral("  <testsuite name=\"vantorel compare\" package=\"vantorel\" id=\"0\" "
                          "%1 skipped=\"0\" time=\"%2\" timestamp=\"%3\" hostname=\"%4\">\n")
               .arg(counts, seconds(time),
                    m_started.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                    EscapeXml(host, true));
    xml += properties.isEmpty()
        ? QStringLiteral("    <properties/>\n")
        : QStringLiteral("    <properties>\n") + properties + QStringLiteral("    </properties>\n");
    // The cases are already escaped; escaping them again would turn their tags into text.
    xml += m_cases;
    xml += QStringLiteral("    <system-out/>\n    <system-err/>\n  </testsuite>\n</testsuites>\n");
    return xml.toUtf8();
}

} // namespace Report
