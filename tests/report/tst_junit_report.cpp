/*
 * Builds a report of two pairs, one compared and one that carries an error, and checks the XML
 * that comes out. Each data row supplies the two texts, a document name and the line expected in
 * the failure. The XML goes to a temporary folder for xmllint and is then parsed twice in memory:
 * unseenIn looks for characters left unescaped, and readCases turns the test cases into plain
 * values to compare. Rows after the first two put difficult characters into the text, the rules
 * and in some cases the name.
 */
#include "report/junit_report.h"
#include "report/visible_text.h"
#include "testkit/test_files.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// The JUnit report as CI systems read it: valid against the schema of the JUnit XML report that
// their test views read (checked by xmllint), and holding every pair's outcome whatever
// characters its documents hold.
class tst_JunitReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs this with validAndComplete by name and runs that slot once for each row added
    // here.
    void validAndComplete_data();
    void validAndComplete();

private:
    // Shared by the rows; the folder goes, with the XML files in it, when the test object is
    // destroyed.
    QTemporaryDir m_folder;
};

namespace {

// The macro must expand to a string literal, since it is joined to the path at compile time.
const QString kSchema = QStringLiteral(VANTOREL_TEST_DATA "/junit/junit.xsd");

QString paneText(QString lines)
{
    // The comparison gets "a\ronly one" for "a\nonly one" and has to count the carriage return as
    // a line end, or "2: only one" would not be found.
    lines.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return lines;
}

struct Case
{
    QString name;
    // The message attribute of the failure, while failureText is the element's own text; both stay
    // empty for a case without a failure.
    QString failure;
    QString failureText;
    QString error;
};

// The test cases as an XML reader reads them, or an empty list with the reader's error.
QList<Case> readCases(const QByteArray &xml, QString &error)
{
    QList<Case> cases;
    QXmlStreamReader reader(xml);
    // atEnd() also turns true on a parse error, so broken XML ends the loop; cases read before the
    // error stay in the list.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QLatin1String("testcase")) {
            cases.append({attributes.value(QLatin1String("name")).toString(), {}, {}, {}});
        } else if (reader.name() == QLatin1String("failure") && !cases.isEmpty()) {
            // A failure or error belongs to the test case opened last; the isEmpty() checks keep
            // last() off an empty list.
            cases.last().failure = attributes.value(QLatin1String("message")).toString();
            // Moves the reader on to the closing tag; a child element inside the failure would
            // count as a reader error.
            cases.last().failureText = reader.readElementText();
        } else if (reader.name() == QLatin1String("error") && !cases.isEmpty()) {
            cases.last().error = attributes.value(QLatin1String("message")).toString();
        }
    }
    if (reader.hasError())
        error = reader.errorString();
    return cases;
}

// Every unseen character that the document's texts and attribute values hold (its line ends and
// tabs aside), as escapes.
QString unseenIn(const QByteArray &xml)
{
    QString held;
    // Text and attribute values arrive here decoded, so a character written as a numeric reference
    // is found as well.
    const auto check = [&](QStringView text) {
        Report::SplitEscaped(
            text,
            [](char32_t code) { return code != U'\n' && code != U'\r' && Report::Unseen(code); },
            [](QStringView) {}, [&](char32_t code) { held += Report::EscapedCodePoint(code); });
    };
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters())
            check(reader.text());
        if (reader.isStartElement()) {
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                check(attribute.value());
        }
    }
    return held;
}

} // namespace

void tst_JunitReport::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(QFile::exists(kSchema));
}

void tst_JunitReport::validAndComplete_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QString>("expectedLine"); // a line the failure's text holds, or empty
    QTest::newRow("same lines") << "a\nb"
                                << "b\na"
                                << "a.html" << QString();
    QTest::newRow("lines differ") << "a\nonly one"
                                  << "a"
                                  << "a.html"
                                  << "2: only one";
    // A bare "]]>" would close a CDATA section early, and the name brings a quote, < and & into
    // the report. The expected line equals the input because the XML reader undoes the markup
    // escapes.
    QTest::newRow("markup, quotes and the end of a CDATA section")
        << "<b a=\"x\">&amp;</b> ]]> 'q'"
        << "a"
        << "<a&b>\".html"
        << "1: <b a=\"x\">&amp;</b> ]]> 'q'";
    // XML cannot hold most control characters, U+FFFE or a lone surrogate at all.
    QTest::newRow("characters that XML cannot hold")
        << QStringLiteral("nul \u0000 bell \a esc \x1b nonchar \uFFFE lone ") + QChar(0xD800) << "a"
        << QStringLiteral("vt\v.html")
        << "1: nul \\u0000 bell \\u0007 esc \\u001b nonchar \\ufffe lone \\ud800";
    // Characters that XML holds but a reader would not see, or that reorder the text beside them.
    QTest::newRow("noncharacters that XML holds")
        << QStringLiteral("nonchar \uFDD0 \uFDEF \U0001FFFE \U0010FFFF") << "a"
        << "a.html"
        << "1: nonchar \\ufdd0 \\ufdef \\U0001fffe \\U0010ffff";
    // XML 1.0 can hold these, so the schema check alone would let them pass; unseenIn has to find
    // them.
    QTest::newRow("C1 controls and delete")
        << QStringLiteral("c1 \u0085 \u009b del \x7f") << "a" << QStringLiteral("c1\u0085.html")
        << "1: c1 \\u0085 \\u009b del \\u007f";
    QTest::newRow("reordering characters and separators")
        << QStringLiteral("a\u202Eb\u202Ac\u202C\u2066d\u2069\u200E\u200F\u061C\u2028\u2029") << "a"
        << QStringLiteral("rlo\u202Elmth.html")
        << "1: a\\u202eb\\u202ac\\u202c\\u2066d\\u2069\\u200e\\u200f\\u061c\\u2028\\u2029";
    // U+1F600 is stored as the surrogates D83D and DE00. It must come through unchanged, whereas
    // the lone D800 above becomes an escape.
    QTest::newRow("characters beyond the first plane")
        << QStringLiteral("emoji \U0001F600") << "a"
        << "a.html" << QStringLiteral("1: emoji \U0001F600");
}

void tst_JunitReport::validAndComplete()
{
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(QString, name1);
    QFETCH(QString, expectedLine);
    const TextComparison::Comparison comparison = TextComparison::compare(
        name1, paneText(text1), QStringLiteral("b.html"), paneText(text2));
    // A rule that holds the document's text, as a rules file that came with the pages may.
    const Rules::RuleSet rules = Rules::RuleSet::fromText(
        QStringLiteral("ignore /^\"x\"</\nignore never ") + text1.section(u'\n', 0, 0), nullptr);
    // Only the first line of text1 goes into the rules, because a line feed would start another
    // rule line and upset this count.
    QCOMPARE(rules.rules().size(), 2);
    Report::JunitReport report(QStringLiteral("pairs\t<1>.tsv"), rules,
                               QDateTime::currentDateTime());
    report.add({1, 1, name1, QStringLiteral("b.html"), comparison, QString()}, 0.25);
    // Without a comparison, the message given here is what must come back as the error of the
    // second case.
    report.add({2, 3, name1, QStringLiteral("missing.html"), std::nullopt,
                QStringLiteral("Pair 2 (line 3): document 2, \"missing.html\", does not exist.")},
               0);
    const QByteArray xml = report.xml(1.5);

    // The row's tag names the file, so rows do not overwrite each other; a tag with a slash would
    // point into a folder that does not exist.
    const QString path = m_folder.filePath(QStringLiteral("%1.xml").arg(QTest::currentDataTag()));
    TestFiles::write(path, xml);
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--schema"), kSchema, path});
    QVERIFY2(xmllint.waitForStarted(), "xmllint (package libxml2-utils) is needed");
    QVERIFY(xmllint.waitForFinished(60000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());

    QCOMPARE(unseenIn(xml), QString());
    QString error;
    const QList<Case> cases = readCases(xml, error);
    // Checked before the count, so that a parse error shows the reader's message rather than a
    // wrong number of cases.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(cases.size(), 2);
    QVERIFY2(cases.at(0).name.startsWith(QLatin1String("Pair 1 (line 1): ")),
             qPrintable(cases.at(0).name));
    if (expectedLine.isEmpty()) {
        QVERIFY(cases.at(0).failure.isEmpty());
    } else {
        QVERIFY2(cases.at(0).failure.contains(QLatin1String("have no equal line"))
                     || cases.at(0).failure.contains(QLatin1String("has no equal line")),
                 qPrintable(cases.at(0).failure));
        // Whole lines are compared, since a substring search for "2: only one" would also accept
        // "12: only one".
        QVERIFY2(cases.at(0).failureText.split(QLatin1Char('\n')).contains(expectedLine),
                 qPrintable(cases.at(0).failureText));
    }
    QCOMPARE(cases.at(1).error,
             QStringLiteral("Pair 2 (line 3): document 2, \"missing.html\", does not exist."));
}

QTEST_MAIN(tst_JunitReport)
#include "tst_junit_report.moc"
