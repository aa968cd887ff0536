/*
 * Checks how single lines are judged by a set of rules and how they are folded for comparison. A
 * filter built from the rules' text is asked in three ways that have to agree: ruleFor gives the
 * index of the rule that takes a line out, ignores gives yes or no, and verdict can also say that
 * the answer is unknown. When a pattern gives up and no other rule takes the line out, ignores
 * throws with the pattern's name. The folding tests compare fixed examples and then the whole
 * range of code points with Qt's own functions.
 */
#include "rules/line_filter.h"
#include "rules/line_folding.h"
#include "rules/pattern_gave_up.h"
#include "rules_text.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using Rules::Folds;
using Rules::LineFilter;
using Rules::RuleSet;

namespace {

// Goes through the same rule text that a user would write, so the indexes in the rows below count
// the lines of that text from 0.
LineFilter filterOf(const QString &rules) { return LineFilter(rulesOf(rules)); }

} // namespace

class tst_LineFilter : public QObject
{
    Q_OBJECT

private slots:
    void ruleThatTakesALineOut_data();
    void ruleThatTakesALineOut();
    void joinedExpressionMatchesAsEachAlone_data();
    void joinedExpressionMatchesAsEachAlone();
    void patternThatGivesUpIsNamed_data();
    void patternThatGivesUpIsNamed();
    void patternThatMatchesEveryLineIgnoresEveryLine_data();
    void patternThatMatchesEveryLineIgnoresEveryLine();
    void folding_data();
    void folding();
    void foldingAgreesWithQtOnEveryCodePoint();
    void whiteSpaceIsUnicodes();
};

void tst_LineFilter::ruleThatTakesALineOut_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("line");
    // The index of the rule that takes the line out, or -1.
    QTest::addColumn<int>("rule");

    const QString set = QStringLiteral("only main\n"
                                       "ignore Last updated\n"
                                       "ignore /^Visitors: \\d+$/\n"
                                       "ignore /cookie/i\n"
                                       "ignore-case\n"
                                       "ignore 2024");
    QTest::newRow("plain text anywhere") << set << "Page. Last updated today" << 1;
    // The set contains ignore-case, but that folds lines for the comparison and does not loosen a
    // pattern.
    QTest::newRow("plain text counts letter case, folds or not")
        << set << "last updated today" << -1;
    QTest::newRow("expression matches") << set << "Visitors: 1234" << 2;
    QTest::newRow("anchored expression does not match inside") << set << " Visitors: 12" << -1;
    QTest::newRow("expression ignoring case") << set << "Accept COOKIES" << 3;
    // The line matches both the expression at 2 and the plain "2024" at 5; the lowest index is the
    // one to be named.
    QTest::newRow("the first rule of several that match") << set << "Visitors: 2024" << 2;
    QTest::newRow("plain rule after the others") << set << "Copyright 2024" << 5;
    QTest::newRow("no rule matches") << set << "Plain text" << -1;
    // As an expression, "a.b*(c" would not even compile because of the open parenthesis; without
    // slashes it is looked for letter by letter.
    QTest::newRow("special characters of plain text are plain") << "ignore a.b*(c"
                                                                << "xa.b*(cx" << 0;
    QTest::newRow("special characters do not match as an expression") << "ignore a.b*(c"
                                                                      << "aXbbb(c" << -1;
    // Lines are cut at carriage returns, so in a CR LF text each line after the first starts with
    // the line feed, and a pattern anchored with ^ has to allow for it.
    QTest::newRow("the line as the document holds it: a leading line feed") << "ignore /^\\nNotice/"
                                                                            << "\nNotice: x" << 0;
    QTest::newRow("no pattern, no line out") << "ignore-space"
                                             << "anything" << -1;
}

void tst_LineFilter::ruleThatTakesALineOut()
{
    QFETCH(QString, rules);
    QFETCH(QString, line);
    QFETCH(int, rule);
    const LineFilter filter = filterOf(rules);
    QCOMPARE(filter.ruleFor(line), rule);
    // The two answers must not drift apart: a line is ignored exactly when some rule can be named
    // for it.
    QCOMPARE(filter.ignores(line), rule >= 0);
}

void tst_LineFilter::joinedExpressionMatchesAsEachAlone_data()
{
    QTest::addColumn<QStringList>("patterns");

    // Expressions that refer to their own groups, change their options, anchor, look around,
    // or cannot join the others (recursion, names, verbs, quoting, comments); each line must be
    // taken out exactly when one expression alone matches it.
    QTest::newRow("back-references keep their own groups")
        << QStringList {"(a)\\1", "(b)(c)\\2", "x(?:y)(z)\\1"};
    // Were the first (?i) to reach the other expressions, "CD" would be taken out. Alone, "c(?i)d"
    // wants a small c and "Cd" a small d, so that line has to stay.
    QTest::newRow("inline options stay inside their expression")
        << QStringList {"(?i)ab", "AB", "c(?i)d", "Cd"};
    QTest::newRow("case-insensitive flag on one only") << QStringList {"/ab/i", "cD"};
    QTest::newRow("anchors and look-around")
        << QStringList {"^a", "b$", "(?<=x)c", "d(?!e)", "\\bword\\b", "\\Aq", "z\\z"};
    QTest::newRow("alternatives at the top") << QStringList {"a|b", "c|d"};
    // Joined, these would call or recurse into the other expressions, or end the whole match.
    QTest::newRow("a call by number") << QStringList {"(a)", "(b)(?1)"};
    QTest::newRow("recursion of the whole expression") << QStringList {"q", "\\((?R)?\\)"};
    // On the line "ac" the first expression fails for good after its verb. The second one must
    // still be tried, since alone it matches.
    QTest::newRow("a verb that ends the match") << QStringList {"a(*COMMIT)b", "ac"};
    // An unclosed \Q would quote whatever is written after it, and the # under (?x) would turn it
    // into a comment, so these cannot simply be set side by side.
    QTest::newRow("names, relative calls, start options, quoting and comments") << QStringList {
        "(?<n>b)\\k<n>", "(x)(?-1)", "(*UCP)\\w+é", "\\Qa|b", "(?x)q # r", "c#d", "(?1)?(z)"};
    // The prefix "plain:" is a mark of this test and is cut off before the rule is written. "a/b"
    // has a slash inside but does not begin with one, so it is plain text.
    QTest::newRow("plain texts that look like expressions")
        << QStringList {"plain:(", "plain:a|b", "plain:a/b", "plain:\\Q"};
}

// Builds the rules' text and, beside it, the same patterns as separate expressions and plain
// strings. Random lines then go to both: the filter has to take out a line exactly when at least
// one of the separate patterns finds it.
void tst_LineFilter::joinedExpressionMatchesAsEachAlone()
{
    QFETCH(QStringList, patterns);
    QString rules;
    QList<QRegularExpression> alone;
    QStringList plain;
    for (const QString &pattern : patterns) {
        if (pattern.startsWith(QLatin1String("plain:"))) {
            plain.append(pattern.mid(6));
            rules += QStringLiteral("ignore %1\n").arg(pattern.mid(6));
            continue;
        }
        const bool flagged = pattern.startsWith(QLatin1Char('/'));
        // Drops the leading slash and the closing "/i", three characters in all: "/ab/i" has 5,
        // and mid(1, 2) leaves "ab".
        const QString body = flagged ? pattern.mid(1, pattern.size() - 3) : pattern;
        alone.append(QRegularExpression(body,
                                        flagged ? QRegularExpression::CaseInsensitiveOption
                                                : QRegularExpression::NoPatternOption));
        // An invalid expression matches nothing, so without this check a mistake in a row would
        // pass for an expectation that no line is hit.
        QVERIFY2(alone.last().isValid(), qPrintable(body));
        rules += flagged ? QStringLiteral("ignore %1\n").arg(pattern)
                         : QStringLiteral("ignore /%1/\n").arg(pattern);
    }
    const LineFilter filter = filterOf(rules);
    // Lines made of the characters that the expressions use, short enough to hit them often.
    const QString alphabet = QStringLiteral("abcdeABCDxyzq()|\\é w:ror#");
    // A fixed seed gives the same 20000 lines on each run, so a reported line can be found again.
    QRandomGenerator random(20240312);
    int matched = 0;
    for (int i = 0; i < 20000; ++i) {
        QString line;
        const int length = random.bounded(9);
        for (int j = 0; j < length; ++j)
            line += alphabet.at(random.bounded(int(alphabet.size())));
        // Random letters would seldom spell the whole word that the \bword\b pattern wants, so one
        // line in seven gets it at its end. Whether a word boundary comes before it still depends
        // on the random part.
        if (i % 7 == 0)
            line += QStringLiteral("word");
        bool expected = false;
        for (const QRegularExpression &expression : alone)
            expected = expected || expression.match(line).hasMatch();
        for (const QString &text : plain)
            expected = expected || line.contains(text);
        matched += expected;
        QVERIFY2(filter.ignores(line) == expected, qPrintable(line));
        QCOMPARE(filter.ruleFor(line) >= 0, expected);
    }
    // Agreement on "no match" alone would prove little; at least one line must have been taken
    // out.
    QVERIFY(matched > 0);
}

void tst_LineFilter::patternThatGivesUpIsNamed_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("line");
    // The pattern named, as written; empty when another rule takes the line out all the same.
    QTest::addColumn<QString>("named");
    // The rule that ruleFor names, or -1.
    QTest::addColumn<int>("rule");

    // Forty letters that a nested repeat can divide in 2^39 ways, then a "b" that keeps (a+)+$
    // from ever reaching the end.
    const QString run40 = QString(40, QLatin1Char('a')) + QLatin1Char('b');
    QTest::newRow("a nested repeat") << "ignore /(a+)+$/" << run40 << "/(a+)+$/" << -1;
    QTest::newRow("as written, with its flag") << "ignore /(A+)+$/i" << run40 << "/(A+)+$/i" << -1;
    // The first two rules answer "no" for this line without trouble, so the name has to be that of
    // the third.
    QTest::newRow("the one that gave up, not the first")
        << "ignore /^z/\nignore Zebra\nignore /(a+)+$/" << run40 << "/(a+)+$/" << -1;
    QTest::newRow("one asked on its own") << "ignore /(?<n>a+)+$/" << run40 << "/(?<n>a+)+$/" << -1;
    // The "ab" at the end of the line is enough for the second rule, and a clear yes settles the
    // matter whatever the first one would have said. The same holds for the two rows that follow.
    QTest::newRow("a plain rule takes the line out all the same")
        << "ignore /(a+)+$/\nignore ab" << run40 << "" << 1;
    QTest::newRow("an expression takes the line out all the same")
        << "ignore /(a+)+$/\nignore /^a{3}/" << run40 << "" << 1;
    QTest::newRow("one asked on its own takes the line out")
        << "ignore /(a+)+$/\nignore /(?<n>b)$/" << run40 << "" << 1;
}

void tst_LineFilter::patternThatGivesUpIsNamed()
{
    QFETCH(QString, rules);
    QFETCH(QString, line);
    QFETCH(QString, named);
    QFETCH(int, rule);
    const LineFilter filter = filterOf(rules);
    // ruleFor does not throw for a pattern that gave up; it gives -1 when no other rule takes the
    // line out. The difference from a plain "no" shows in verdict and ignores.
    QCOMPARE(filter.ruleFor(line), rule);
    if (named.isEmpty()) {
        QVERIFY(filter.ignores(line));
        QCOMPARE(filter.verdict(line), LineFilter::Verdict::Ignored);
        return;
    }
    QCOMPARE(filter.verdict(line), LineFilter::Verdict::Unknown);
    try {
        // The result is of no interest: the call has to leave by the exception, and QFAIL is
        // reached if it does not.
        filter.ignores(line);
        QFAIL("a pattern that gave up was taken for an answer");
    } catch (const Rules::PatternGaveUp &gaveUp) {
        QCOMPARE(gaveUp.pattern(), named);
        QVERIFY2(
            gaveUp.description().startsWith(QStringLiteral("The pattern %1 gave up:").arg(named)),
            qPrintable(gaveUp.description()));
    }
}

void tst_LineFilter::patternThatMatchesEveryLineIgnoresEveryLine_data()
{
    QTest::addColumn<QString>("rules");

    // Each matches any line; over a long line Qt runs out of the room it gives the JIT and
    // answers "no match".
    QTest::newRow("any character, one at a time") << "ignore /^(?:.|\\s)*$/";
    QTest::newRow("a group a character") << "ignore /^(?:(\\w)|\\W)*$/";
    QTest::newRow("asked on its own") << "ignore /^(?<c>.|\\s)*$/";
    QTest::newRow("joined with another") << "ignore /^(.)*$/\nignore /^never$/i";
}

void tst_LineFilter::patternThatMatchesEveryLineIgnoresEveryLine()
{
    QFETCH(QString, rules);
    const LineFilter filter = filterOf(rules);
    QString line;
    // The sentence has 34 characters, so the loop stops at 200022, enough to cut the longest line
    // from.
    while (line.size() < 200000)
        line += QStringLiteral("Last updated 3 June, 12 visitors. ");
    // The same answer is wanted from an empty line up to one of 200000 characters, where the
    // matching needs far more room.
    for (const qsizetype length :
         {qsizetype(0), qsizetype(1), qsizetype(80), qsizetype(5000), qsizetype(200000)})
        QVERIFY2(filter.ignores(QStringView(line).left(length)),
                 qPrintable(QString::number(length)));
}

void tst_LineFilter::folding_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("letterCase");
    QTest::addColumn<bool>("space");
    QTest::addColumn<bool>("invisible");
    QTest::addColumn<QString>("folded");

    QTest::newRow("letters of ASCII")
        << "Hello WORLD 42" << true << false << false << "hello world 42";
    // Simple folding maps one code point to one. Full folding would turn the sharp s into "ss" and
    // make the two words equal.
    QTest::newRow("simple folding keeps sharp s whole")
        << "Straße STRASSE" << true << false << false << "straße strasse";
    QTest::newRow("capital sharp s folds to sharp s")
        << "\u1E9E" << true << false << false << "\u00DF";
    QTest::newRow("all three sigmas fold alike")
        << "\u03A3\u03C3\u03C2" << true << false << false << "\u03C3\u03C3\u03C3";
    QTest::newRow("Kelvin sign folds to k") << "\u212A" << true << false << false << "k";
    QTest::newRow("dotted capital I has no simple folding")
        << "\u0130" << true << false << false << "\u0130";
    QTest::newRow("beyond the first plane")
        << "\U00010400x" << true << false << false << "\U00010428x";
    QTest::newRow("a lone surrogate stays")
        << QString(QChar(0xD800)) + "A" << true << false << false << QString(QChar(0xD800)) + "a";
    QTest::newRow("case kept without the fold") << "AbC" << false << true << false << "AbC";
    QTest::newRow("runs of white space become one space")
        << "a \t b\u00A0\u00A0c\u3000d" << false << true << false << "a b c d";
    QTest::newRow("runs at the ends become nothing")
        << "\n \u2003 text\t \u2029" << false << true << false << "text";
    QTest::newRow("only white space becomes empty") << " \t\u00A0 " << false << true << false << "";
    // U+200B has no width but does not belong to Unicode's white space, so it stays here and goes
    // only under the fold for invisible characters.
    QTest::newRow("zero-width space is not white space")
        << "a\u200Bb c" << false << true << false << "a\u200Bb c";
    QTest::newRow("both folds") << "  Grüße\t\tAN  Sie " << true << true << false << "grüße an sie";
    // Soft hyphen, zero-width space, byte order mark, direction mark and a tag character; the last
    // one lies beyond the first plane and takes two UTF-16 units, both of which must go.
    QTest::newRow("invisible characters left out")
        << "a\u00ADb\u200Bc\uFEFFd\u200Ee\U000E0041" << false << false << true << "abcde";
    // With U+200B gone, the blanks on its two sides form one run and become one space. Treating it
    // as the end of a run would leave two.
    QTest::newRow("invisible between blanks") << "a \u200B b" << false << true << true << "a b";
}

void tst_LineFilter::folding()
{
    QFETCH(QString, line);
    QFETCH(bool, letterCase);
    QFETCH(bool, space);
    QFETCH(bool, invisible);
    QFETCH(QString, folded);
    const Folds folds {letterCase, space, invisible};
    QCOMPARE(Rules::folded(line, folds), folded);
    // The buffer never needs more than the line's length.
    QString buffer(line.size(), QChar(u'#'));
    const qsizetype length
        = Rules::foldInto(line, folds, reinterpret_cast<char16_t *>(buffer.data()));
    // The returned length marks the end of the written part; what lies after it in the buffer is
    // still the filler and is not compared.
    QCOMPARE(buffer.left(length), folded);
}

void tst_LineFilter::foldingAgreesWithQtOnEveryCodePoint()
{
    // Qt folds a string one code point at a time, by Unicode's simple folding; so must the
    // comparison, on every code point, also those beyond the first plane.
    QString all;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        // Surrogates are no characters of their own, and a high one next to a low one would read
        // as a pair. The carriage return separates lines, so no line can contain it.
        if (QChar::isSurrogate(code) || code == u'\r')
            continue;
        all += QString::fromUcs4(&code, 1);
    }
    QCOMPARE(Rules::folded(all, Folds {true, false, false}), all.toCaseFolded());
}

void tst_LineFilter::whiteSpaceIsUnicodes()
{
    // Unicode's White_Space: the same set as the separator categories plus tabs and line ends.
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        // U+180E is a format character and not part of Unicode's White_Space, so it is taken out
        // of Qt's answer here.
        const bool expected = QChar::isSpace(code) && code != 0x180E;
        QVERIFY2(Rules::isWhiteSpace(code) == expected, qPrintable(QString::number(code, 16)));
    }
}

QTEST_GUILESS_MAIN(tst_LineFilter)
#include "tst_line_filter.moc"
