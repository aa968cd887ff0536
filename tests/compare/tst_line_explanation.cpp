#include "compare/line_explanation.h"

#include <QTest>

class tst_LineExplanation : public QObject
{
    Q_OBJECT

private slots:
    void explain_data();
    void explain();
};

void tst_LineExplanation::explain_data()
{
    QTest::addColumn<QString>("here");
    QTest::addColumn<QString>("there");
    QTest::addColumn<QString>("expected");

    const QString header = QStringLiteral("Not in document 2.\nClosest line there, line 1: ");
    auto row = [&](const char *name, const QString &here, const QString &there, int distance,
                   const QString &difference) {
        QTest::newRow(name) << here << there
                            << header + QLatin1Char('"') + there + QLatin1String("\"\n")
                + (distance == 1 ? QStringLiteral("Differs in 1 character.\n")
                                 : QStringLiteral("Differs in %1 characters.\n").arg(distance))
                + difference;
    };

    row("no-break space", QStringLiteral("Price:\u00a010 EUR"), QStringLiteral("Price: 10 EUR"), 1,
        QStringLiteral("First difference at character 7: U+00A0 NO-BREAK SPACE here, U+0020 "
                       "SPACE there."));
    row("narrow no-break space", QStringLiteral("10\u202fkm"), QStringLiteral("10 km"), 1,
        QStringLiteral("First difference at character 3: U+202F NARROW NO-BREAK SPACE here, "
                       "U+0020 SPACE there."));
    row("tab", QStringLiteral("Name\tValue"), QStringLiteral("Name Value"), 1,
        QStringLiteral("First difference at character 5: U+0009 CHARACTER TABULATION here, "
                       "U+0020 SPACE there."));
    row("zero width space", QStringLiteral("Hello\u200bworld"), QStringLiteral("Helloworld"), 1,
        QStringLiteral("First difference at character 6: U+200B ZERO WIDTH SPACE here, nothing "
                       "there."));
    row("word joiner", QStringLiteral("Hello\u2060world"), QStringLiteral("Helloworld"), 1,
        QStringLiteral("First difference at character 6: U+2060 WORD JOINER here, nothing "
                       "there."));
    row("byte-order mark at the start", QStringLiteral("\ufeffHeading"), QStringLiteral("Heading"),
        1,
        QStringLiteral("First difference at character 1: U+FEFF ZERO WIDTH NO-BREAK SPACE here, "
                       "nothing there."));
    row("soft hyphen", QStringLiteral("hyphen\u00adation"), QStringLiteral("hyphenation"), 1,
        QStringLiteral("First difference at character 7: U+00AD SOFT HYPHEN here, nothing "
                       "there."));
    // A joiner belongs to the letter before it: the two are shown together, never split.
    row("zero width joiner", QStringLiteral("a\u200db"), QStringLiteral("ab"), 1,
        QStringLiteral("First difference at character 1: a + U+200D ZERO WIDTH JOINER here, "
                       "\"a\" there."));
    row("zero width non-joiner", QStringLiteral("x\u200cy"), QStringLiteral("xy"), 1,
        QStringLiteral("First difference at character 1: x + U+200C ZERO WIDTH NON-JOINER here, "
                       "\"x\" there."));
    row("en dash", QStringLiteral("1990\u20132000"), QStringLiteral("1990-2000"), 1,
        QStringLiteral("First difference at character 5: U+2013 EN DASH here, U+002D "
                       "HYPHEN-MINUS there."));
    row("em dash", QStringLiteral("wait\u2014what"), QStringLiteral("wait\u2013what"), 1,
        QStringLiteral("First difference at character 5: U+2014 EM DASH here, U+2013 EN DASH "
                       "there."));
    row("curly apostrophe", QStringLiteral("It\u2019s here"), QStringLiteral("It's here"), 1,
        QStringLiteral("First difference at character 3: U+2019 RIGHT SINGLE QUOTATION MARK "
                       "here, U+0027 APOSTROPHE there."));
    row("curly quotes", QStringLiteral("\u201cyes\u201d"), QStringLiteral("\"yes\""), 2,
        QStringLiteral("First difference at character 1: U+201C LEFT DOUBLE QUOTATION MARK here, "
                       "U+0022 QUOTATION MARK there."));
    row("case", QStringLiteral("Title Case"), QStringLiteral("title case"), 2,
        QStringLiteral("First difference at character 1: \"T\" here, \"t\" there.\n"
                       "Only the case differs."));
    row("trailing blank", QStringLiteral("The end "), QStringLiteral("The end"), 1,
        QStringLiteral("First difference at character 8: trailing blank (U+0020 SPACE) here, end "
                       "of line there."));
    row("trailing blanks of two kinds", QStringLiteral("The end \u00a0 "),
        QStringLiteral("The end"), 3,
        QStringLiteral("First difference at character 8: trailing blanks (U+0020 SPACE, U+00A0 "
                       "NO-BREAK SPACE) here, end of line there."));
    row("decomposed accent", QStringLiteral("Cafe\u0301"), QStringLiteral("Caf\u00e9"), 2,
        QStringLiteral("First difference at character 4: e + U+0301 COMBINING ACUTE ACCENT here, "
                       "U+00E9 there."));
    row("accent missing", QStringLiteral("Cafe\u0301 noir"), QStringLiteral("Cafe noir"), 1,
        QStringLiteral("First difference at character 4: e + U+0301 COMBINING ACUTE ACCENT here, "
                       "\"e\" there."));
    row("one changed word", QStringLiteral("the quick brown fox jumps"),
        QStringLiteral("the quick red fox jumps"), 4,
        QStringLiteral("First difference at character 11: \"b\" here, \"r\" there.\n"
                       "Differing words: [brown] here, [red] there."));
    row("one word more", QStringLiteral("a very small step"), QStringLiteral("a small step"), 5,
        QStringLiteral("First difference at character 3: \"v\" here, nothing there.\n"
                       "Differing words: [very] here, none there."));
    // A surrogate pair is one character: the common start stops before its first half.
    row("surrogate pair", QStringLiteral("smile \U0001F600!"), QStringLiteral("smile \U0001F603!"),
        1,
        QStringLiteral("First difference at character 7: \"\U0001F600\" here, \"\U0001F603\" "
                       "there.\nDiffering words: [\U0001F600!] here, [\U0001F603!] there."));
    // A line of a CR LF text starts with its line feed, shown by its picture.
    QTest::newRow("line feed shown by its picture")
        << QStringLiteral("\nfoo bar") << QStringLiteral("\nfoo baz")
        << header
            + QStringLiteral("\"\u240afoo baz\"\nDiffers in 1 character.\nFirst difference at "
                             "character 8: \"r\" here, \"z\" there.\nDiffering words: [bar] here, "
                             "[baz] there.");

    QTest::newRow("nothing similar")
        << QStringLiteral("completely different") << QStringLiteral("xyz 123")
        << QStringLiteral("Not in document 2.\nNo similar line in document 2.");
    QTest::newRow("equal line: nothing to explain")
        << QStringLiteral("same") << QStringLiteral("same") << QString();

    // Lines too long to compare within a query's budget are still answered, at once.
    QString longHere;
    QString longThere;
    for (int i = 0; i < 10000; ++i) {
        longHere += QStringLiteral("abcdefghij");
        longThere += QStringLiteral("jihgfedcba");
    }
    QTest::newRow("differs in many places") << longHere << longThere
                                            << header + QLatin1Char('"') + longThere.left(120)
            + QStringLiteral("\u2026\" (100000 characters)\nDiffers in many places.\nFirst "
                             "difference at character 1: \"a\" here, \"j\" there.");
}

void tst_LineExplanation::explain()
{
    QFETCH(QString, here);
    QFETCH(QString, there);
    QFETCH(QString, expected);
    const ClosestLine::Index other(there);
    QCOMPARE(LineExplanation::explain(here, 2, other), expected);
}

QTEST_APPLESS_MAIN(tst_LineExplanation)
#include "tst_line_explanation.moc"
