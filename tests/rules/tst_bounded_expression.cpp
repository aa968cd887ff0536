/*
 * Checks a regular expression matcher that may give up, using QRegularExpression as the reference.
 * Random short lines must match in both or in neither, and patterns that Qt rejects must be
 * invalid here too. Two further tests hold the bound from both sides: patterns whose backtracking
 * explodes must end in GaveUp, while ordinary ones must still get a real answer on lines of a
 * million characters. A change to the bound therefore has to satisfy both.
 */
#include "rules/bounded_expression.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using Rules::BoundedExpression;
using Outcome = BoundedExpression::Outcome;

Q_DECLARE_METATYPE(BoundedExpression::Outcome)

namespace {

// A line of `length` characters, `unit` repeated and cut, then `tail`.
QString lineOf(const QString &unit, qsizetype length, const QString &tail = {})
{
    // Whole units are added until the line is long enough, then the excess is cut: "ab cd" with
    // length 7 grows to 10 characters and becomes "ab cdab". The tail comes on top of the length.
    // An empty unit would never end the loop.
    QString line;
    while (line.size() < length)
        line += unit;
    line.truncate(length);
    return line + tail;
}

} // namespace

class tst_BoundedExpression : public QObject
{
    Q_OBJECT

private slots:
    void matchesAsQtOnRandomLines_data();
    void matchesAsQtOnRandomLines();
    void backtrackingWithoutBoundGivesUp_data();
    void backtrackingWithoutBoundGivesUp();
    void ordinaryPatternsReadAMillionCharacters_data();
    void ordinaryPatternsReadAMillionCharacters();
    void invalidAsQtSaysInvalid();
};

void tst_BoundedExpression::matchesAsQtOnRandomLines_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseInsensitive");

    QTest::newRow("plain letters") << "ab" << false;
    QTest::newRow("letters ignoring case") << "ab" << true;
    QTest::newRow("letters beyond ASCII ignoring case") << "éσ" << true;
    // U+212A, the Kelvin sign, folds to k, so it has to match here just as K does.
    QTest::newRow("Kelvin sign and k ignoring case") << "k" << true;
    // A line holding é must fail here but can match in the (*UCP) row below, which has the same
    // pattern otherwise.
    QTest::newRow("word characters are ASCII only") << "^\\w+$" << false;
    QTest::newRow("word boundaries") << "\\bab\\b" << false;
    QTest::newRow("Unicode properties") << "\\p{Lu}\\p{Ll}" << false;
    QTest::newRow("a start option for Unicode words") << "(*UCP)^\\w+$" << false;
    // A line of three U+1F600 matches although it is six UTF-16 units long.
    QTest::newRow("any character, astral ones whole") << "^.{3}$" << false;
    QTest::newRow("look-behind") << "(?<=a)b" << false;
    // $ also matches before a final line feed, so "a\n\n" matches: the pattern takes the first
    // line feed and $ stands before the second.
    QTest::newRow("anchors and a line feed") << "^a\\n?$" << false;
    QTest::newRow("dot and line feed") << "a.b" << false;
    QTest::newRow("back-reference ignoring case") << "(a)\\1" << true;
    // Matches even the empty line, so the lines that must fail are those with a lone surrogate.
    QTest::newRow("empty match anywhere") << "x*" << false;
    QTest::newRow("a character beyond the first plane") << "\U0001F600" << false;
    QTest::newRow("atomic group and possessive") << "(?>a+)b|c++d" << false;
}

void tst_BoundedExpression::matchesAsQtOnRandomLines()
{
    QFETCH(QString, pattern);
    QFETCH(bool, caseInsensitive);
    const QRegularExpression qt(pattern,
                                caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                : QRegularExpression::NoPatternOption);
    QVERIFY(qt.isValid());
    const BoundedExpression bounded(pattern, caseInsensitive);
    QVERIFY(bounded.isValid());
    // Short lines of the characters the patterns use, with lone surrogates (Qt matches nothing
    // in text that is not UTF-16) and characters beyond the first plane.
    const QStringList alphabet = {"a",
                                  "b",
                                  "A",
                                  "B",
                                  "c",
                                  "d",
                                  "x",
                                  "é",
                                  "É",
                                  "σ",
                                  "Σ",
                                  "k",
                                  "K",
                                  "\u212A",
                                  " ",
                                  "\n",
                                  "\r",
                                  "_",
                                  "1",
                                  "ς",
                                  "\U0001F600",
                                  "\U00010400",
                                  QString(QChar(0xD800)),
                                  QString(QChar(0xDC00))};
    // The fixed seed gives the same lines on each run, so a failure can be repeated.
    QRandomGenerator random(20261218);
    int matched = 0;
    for (int i = 0; i < 20000; ++i) {
        QString line;
        // Gives 0 to 6 pieces, so empty lines are tried too. A lone D800 followed by a lone DC00
        // joins into one valid character.
        const int length = random.bounded(7);
        for (int j = 0; j < length; ++j)
            line += alphabet.at(random.bounded(int(alphabet.size())));
        const bool expected = qt.match(line).hasMatch();
        matched += expected;
        // NoMatch and GaveUp both count as no match here, so giving up on a line that Qt matches
        // fails the test.
        QVERIFY2((bounded.match(line) == Outcome::Match) == expected, qPrintable(line));
    }
    // Without a single match, the loop would have shown no more than that both sides can say no.
    QVERIFY(matched > 0);
}

void tst_BoundedExpression::backtrackingWithoutBoundGivesUp_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("line");

    // The 40 letters can be split into groups in 2^39 ways, about 550 billion, and the b at the
    // end makes each of them fail.
    QTest::newRow("nested repeat before an end") << "(a+)+$" << lineOf("a", 40, "b");
    // The line has 24 a's and the pattern needs 25, so the search fails only after trying the ways
    // to share them out.
    QTest::newRow("a repeated group of a repeat") << "(.*a){25}" << lineOf("xa", 48, "yyyy");
    // The y at the end keeps a quick look for the required letter from settling it; the z before
    // it prevents the match.
    QTest::newRow("two repeats inside a repeat") << "(x+x+)+y" << lineOf("x", 60, "zy");
    QTest::newRow("words and optional blanks to the end")
        << "^(\\w+\\s?)*$" << lineOf("ab cd", 60, "!");
    // Four a's can be read in 5 ways as a and aa, and 90 of them in more than 10^18.
    QTest::newRow("alternatives that overlap") << "(a|aa)+$" << lineOf("a", 90, "b");
    QTest::newRow("ignoring case does not help") << "(A+)+$" << lineOf("a", 40, "b");
}

void tst_BoundedExpression::backtrackingWithoutBoundGivesUp()
{
    QFETCH(QString, pattern);
    QFETCH(QString, line);
    // The capital A in the last row's pattern doubles as the switch for ignoring case; another
    // pattern with an A would get it too.
    const BoundedExpression bounded(pattern, pattern.contains(QLatin1Char('A')));
    QCOMPARE(bounded.match(line), Outcome::GaveUp);
    // A line that the pattern reads at once is answered as ever.
    QCOMPARE(bounded.match(QStringLiteral("!")), Outcome::NoMatch);
}

void tst_BoundedExpression::ordinaryPatternsReadAMillionCharacters_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("matches");

    const qsizetype million = 1000000;
    // The unit has 39 characters and 39 * 25641 is 999999, so one more l is added before the z and
    // the line ends in "visitors lz".
    const QString words = lineOf(QStringLiteral("lorem ipsum dolor sit amet 42 visitors "), million,
                                 QStringLiteral("z"));
    // The cut falls after "123,", so the tail 0 supplies the last number; without it the line
    // would end in a comma and fail the first numbers row.
    const QString numbers = lineOf(QStringLiteral("123,45,6789,"), million, QStringLiteral("0"));
    QTest::newRow("words to the end") << "^(?:\\w+\\s)*\\w+$" << words << true;
    // Almost the pattern that gives up above, but here the first greedy pass reaches the end of
    // the line, so nothing has to be tried again.
    QTest::newRow("words and optional blanks to the end") << "(\\w+\\s?)*$" << words << true;
    QTest::newRow("numbers and commas") << "^(\\d+,)*\\d+$" << numbers << true;
    QTest::newRow("fields of a CSV line") << "^(?:[^,]*,)*[^,]*$" << numbers << true;
    QTest::newRow("any character, one at a time, to the end") << "^(?:.|\\s)*$" << words << true;
    QTest::newRow("a group a character") << "^(?:(\\w)|\\W)*$" << words << true;
    // No match, because the line ends in "lz"; the many earlier "visitors " are beginnings that
    // lead nowhere.
    QTest::newRow("a counter near the end") << "visitors z$" << words << false;
    QTest::newRow("a word ignoring case") << "(?i)LOREM" << words << true;
    QTest::newRow("nothing of it") << "^\\d+$" << words << false;
}

void tst_BoundedExpression::ordinaryPatternsReadAMillionCharacters()
{
    QFETCH(QString, pattern);
    QFETCH(QString, line);
    QFETCH(bool, matches);
    const BoundedExpression bounded(pattern, false);
    // GaveUp equals neither expected value, so a bound too tight for a million characters fails
    // here.
    QCOMPARE(bounded.match(line), matches ? Outcome::Match : Outcome::NoMatch);
}

void tst_BoundedExpression::invalidAsQtSaysInvalid()
{
    for (const QString &pattern :
         {QStringLiteral("(a"), QStringLiteral("[a"), QStringLiteral("a{2,1}"),
          QStringLiteral("(?<n>a)(?<n>b)"), QStringLiteral("\\"), QStringLiteral("a)")}) {
        // Confirms that Qt rejects the pattern, so the next check compares against its real
        // behaviour.
        QVERIFY(!QRegularExpression(pattern).isValid());
        QVERIFY2(!BoundedExpression(pattern, false).isValid(), qPrintable(pattern));
    }
    // Guards against an isValid() that simply returns false, which the loop above would accept.
    QVERIFY(BoundedExpression(QStringLiteral("(a)"), true).isValid());
}

QTEST_GUILESS_MAIN(tst_BoundedExpression)
#include "tst_bounded_expression.moc"
