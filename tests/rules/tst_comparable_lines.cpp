/*
 * Checks which lines of one text are found missing from another under a set of rules, which ranges
 * are then coloured, and what happens when a pattern gives up on a line. Texts are cut into lines,
 * a filter made from the rules turns these into comparable lines, and findMissing sets the two
 * sides against each other; its flags feed both the listed text and the colour ranges. Expected
 * results come from hand-written rows and, for random texts, from a slow second comparison. The
 * last test goes through RunRules, where the failure must also carry the document and line.
 */
#include "rules/comparable_lines.h"
#include "rules/pattern_gave_up.h"
#include "rules/run_rules.h"
#include "rules_text.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using LineDifferences::LineSpan;
using Rules::RuleSet;

namespace {

// The lines of `source` missing from `other` under the rules, listed as the difference pane
// lists them, by the fast comparison.
QString listed(const QString &source, const QString &other, const RuleSet &rules,
               int *ignored = nullptr)
{
    // One filter serves both texts, so the two sides are judged by the same patterns and folds.
    // The lines of the source stay in a variable because the flags in `missing` are read against
    // them again below.
    const Rules::LineFilter filter(rules);
    const std::vector<LineSpan> sourceLines = LineDifferences::cutLines(source);
    const Rules::ComparableLines mine = Rules::comparableLines(source, sourceLines, filter);
    const Rules::ComparableLines theirs
        = Rules::comparableLines(other, LineDifferences::cutLines(other), filter);
    const std::vector<std::uint8_t> missing = Rules::findMissing(mine, theirs);
    // The count concerns the source alone; lines ignored in `other` are not reported.
    if (ignored)
        *ignored = mine.ignoredCount;
    // Running from 0 to the number of lines asks for the whole text, not for a part of it.
    return LineDifferences::differenceText(source, sourceLines, missing, 0,
                                           int(sourceLines.size()));
}

// The same, spelled out with Qt's own string functions: a line is taken out when a pattern
// finds it, and compared by its case-folded and simplified form.
QString listedByOracle(const QString &source, const QString &other, const RuleSet &rules)
{
    // Reads the line as written, before any folding, and asks the patterns one at a time,
    // compiling each expression anew. That is slow, but it leaves out whatever the filter under
    // test does to be fast.
    auto ignored = [&](const QString &line) {
        for (const Rules::Rule &rule : rules.rules()) {
            if (rule.kind != Rules::Rule::Kind::Ignore)
                continue;
            // Plain text is looked for with letter case counted even when the rules ignore case;
            // an expression ignores case by its own flag.
            const bool hit = rule.regex
                ? QRegularExpression(rule.pattern,
                                     rule.caseInsensitive
                                         ? QRegularExpression::CaseInsensitiveOption
                                         : QRegularExpression::NoPatternOption)
                      .match(line)
                      .hasMatch()
                : line.contains(rule.pattern);
            if (hit)
                return true;
        }
        return false;
    };
    // Takes the line by value because both folds rewrite it, while the caller still needs the line
    // as written for the listing.
    auto key = [&](QString line) {
        if (rules.ignoresCase())
            line = line.toCaseFolded();
        if (rules.ignoresSpace())
            line = line.simplified();
        return line;
    };
    // Splitting an empty string gives one empty line, but an empty document has to count as no
    // lines, hence the special case. A text that ends in a carriage return does get an empty last
    // line: "a\r" becomes "a" and "".
    const QStringList mine = source.isEmpty() ? QStringList() : source.split(QLatin1Char('\r'));
    const QStringList theirs = other.isEmpty() ? QStringList() : other.split(QLatin1Char('\r'));
    QString result;
    for (const QString &line : mine) {
        if (ignored(line))
            continue;
        // A candidate counts when it is kept itself and its key is equal, so an ignored line in
        // `other` makes nothing present. One equal line is enough for several occurrences: of
        // "a\ra" against "a" nothing is listed.
        bool present = false;
        for (const QString &candidate : theirs)
            present = present || (!ignored(candidate) && key(candidate) == key(line));
        // A carriage return follows each listed line, also a last line that had none: "a\rB"
        // against "a" gives "B\r".
        if (!present)
            result += line + QLatin1Char('\r');
    }
    return result;
}

} // namespace

// Qt Test calls the function ending in _data first and then runs its partner once per row, so the
// column names and types declared in the one must match the QFETCH lines of the other.
class tst_ComparableLines : public QObject
{
    Q_OBJECT

private slots:
    void missingLinesUnderRules_data();
    void missingLinesUnderRules();
    void agreesWithTheSpelledOutComparison_data();
    void agreesWithTheSpelledOutComparison();
    void ignoredLinesTakeNoColour_data();
    void ignoredLinesTakeNoColour();
    void patternThatGivesUpNamesItsLine_data();
    void patternThatGivesUpNamesItsLine();
};

void tst_ComparableLines::missingLinesUnderRules_data()
{
    // Rules are written here with \r between them, like the lines of the documents. Each row is
    // checked in both directions, but the ignored count is stated for document 1 alone.
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("document1");
    QTest::addColumn<QString>("document2");
    QTest::addColumn<QString>("listed1");
    QTest::addColumn<QString>("listed2");
    QTest::addColumn<int>("ignored1");

    // With nothing folded, "B" differs from "b", and "c " from "c" by its trailing blank.
    QTest::newRow("no rules: as without them") << ""
                                               << "a\rB\rc "
                                               << "a\rb\rc"
                                               << "B\rc \r"
                                               << "b\rc\r" << 0;
    QTest::newRow("an ignored line is never missing") << "ignore Visitors:"
                                                      << "a\rVisitors: 12\r"
                                                      << "a\rVisitors: 13\r"
                                                      << ""
                                                      << "" << 1;
    // The pattern counts letter case, so it takes out "Foo" but not "foo". The two would be equal
    // under ignore-case, yet "foo" is listed because its equal on the other side has been ignored.
    QTest::newRow("an ignored line does not make its equal present")
        << "ignore /^Foo$/\rignore-case"
        << "Foo\rx"
        << "foo\rx"
        << ""
        << "foo\r" << 1;
    // "ad 1" occurs twice and counts twice, so the total is 3 and not the 2 different texts.
    QTest::newRow("every occurrence counted") << "ignore ad"
                                              << "ad 1\rad 2\rad 1\rz"
                                              << "z"
                                              << ""
                                              << "" << 3;
    // "  Hello   World" folds to "hello world" and is present. "STRASSE" folds to "strasse" while
    // "straße" keeps its sharp s, so each is missing from the other side and listed in its own
    // spelling.
    QTest::newRow("listed lines are the document's own, not folded") << "ignore-case\rignore-space"
                                                                     << "  Hello   World\rSTRASSE\r"
                                                                     << "hello world\rstraße\r"
                                                                     << "STRASSE\r"
                                                                     << "straße\r" << 0;
    // Lines end at \r alone, so the line feed of a CR LF pair begins the next line: here "\n b "
    // and "\nb" meet once white space is folded.
    QTest::newRow("line feeds of CR LF texts are white space") << "ignore-space"
                                                               << "a\r\n b \r\nc"
                                                               << "a\r\nb\r\nc"
                                                               << ""
                                                               << "" << 0;
    // The lines are "a", "\nB" and "a", "\nb", "\nx". The leading line feed is part of the line
    // and shows up in the listed "\nx\r".
    QTest::newRow("without the fold the line feed counts") << "ignore-case"
                                                           << "a\r\nB"
                                                           << "a\r\nb\r\nx"
                                                           << ""
                                                           << "\nx\r" << 0;
    QTest::newRow("white space only equals an empty line") << "ignore-space"
                                                           << "a\r \t\rb"
                                                           << "a\r\rb"
                                                           << ""
                                                           << "" << 0;
    // " x" is taken out because the pattern still sees its blank. Were the line folded first, it
    // would be "x", the pattern would miss it, and the "x" of document 2 would count as present.
    QTest::newRow("patterns read the line before folding") << "ignore-space\rignore /^ x$/"
                                                           << " x\ry"
                                                           << "x\ry"
                                                           << ""
                                                           << "x\r" << 1;
}

void tst_ComparableLines::missingLinesUnderRules()
{
    QFETCH(QString, rules);
    QFETCH(QString, document1);
    QFETCH(QString, document2);
    QFETCH(QString, listed1);
    QFETCH(QString, listed2);
    QFETCH(int, ignored1);
    const RuleSet set = rulesOf(rules.replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // Starts at a value that no count can have, so the check below fails if `listed` does not
    // write the number.
    int ignored = -1;
    QCOMPARE(listed(document1, document2, set, &ignored), listed1);
    QCOMPARE(ignored, ignored1);
    // The same pair the other way round, since missing is not symmetric: a row can list nothing
    // for one document and a line for the other.
    QCOMPARE(listed(document2, document1, set), listed2);
}

void tst_ComparableLines::agreesWithTheSpelledOutComparison_data()
{
    QTest::addColumn<QString>("rules");

    QTest::newRow("folds") << "ignore-case\nignore-space";
    // In an expression, $ also matches before a line feed that ends the line, so /E$/i takes out
    // "e\n" as well as "e"; the pieces below contain "\n" and can produce such lines.
    QTest::newRow("patterns") << "ignore b\nignore /^[cd] /\nignore /E$/i";
    QTest::newRow("everything") << "ignore a\nignore /D\\s/i\nignore-case\nignore-space";
}

void tst_ComparableLines::agreesWithTheSpelledOutComparison()
{
    QFETCH(QString, rules);
    const RuleSet set = rulesOf(rules);
    // Short lines of few characters, so that lines meet under every fold.
    const QStringList pieces
        = {"a",  "A",  "b",      "c",  "D",      "d",      "e",      "E",     " ",
           "  ", "\t", "\u00A0", "\n", "\u00DF", "\u1E9E", "\u03C2", "\u03A3"};
    // A fixed seed makes each run produce the same texts, so a failing round can be repeated.
    QRandomGenerator random(7);
    auto document = [&] {
        QStringList lines;
        // The bound is exclusive: 0 to 11 lines, each of 0 to 4 pieces. Empty documents, empty
        // lines and duplicates therefore come up among the rounds.
        const int count = random.bounded(12);
        for (int i = 0; i < count; ++i) {
            QString line;
            const int length = random.bounded(5);
            for (int j = 0; j < length; ++j)
                line += pieces.at(random.bounded(int(pieces.size())));
            lines.append(line);
        }
        return lines.join(QLatin1Char('\r'));
    };
    for (int round = 0; round < 3000; ++round) {
        const QString one = document();
        const QString two = document();
        // Both sides are computed from the same pair and must agree to the character, including
        // the order of the lines and the carriage returns.
        QCOMPARE(listed(one, two, set), listedByOracle(one, two, set));
    }
}

void tst_ComparableLines::ignoredLinesTakeNoColour_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("document1");
    QTest::addColumn<QString>("document2");
    QTest::addColumn<QString>("red");
    QTest::addColumn<QString>("dimmed");

    // Each range as start+length.
    QTest::newRow("missing tail of an ignored line stays uncoloured") << "ignore Note"
                                                                      << "Note b\rb\rx"
                                                                      << "x"
                                                                      << "7+2"
                                                                      << "0+6";
    // The missing line is "b", but its text "b\r" also ends the kept line "a b\r". Both places are
    // coloured: 2+2 inside the first line and 4+2 for the line itself. In the row before, the same
    // tail at 5 belongs to an ignored line and stays plain.
    QTest::newRow("missing tail of a kept line is red as without rules") << "ignore Note"
                                                                         << "a b\rb\rx"
                                                                         << "a b\rx"
                                                                         << "2+2,4+2"
                                                                         << "";
    // "12" is at 0, "new" at 3 and "34" at 7. A red range takes in the carriage return, hence 3+4
    // for three letters; a dimmed range does not, hence 0+2 and 7+2.
    QTest::newRow("ignored lines beside missing ones") << "ignore /^\\d+$/"
                                                       << "12\rnew\r34\r"
                                                       << ""
                                                       << "3+4"
                                                       << "0+2,7+2";
}

void tst_ComparableLines::ignoredLinesTakeNoColour()
{
    QFETCH(QString, rules);
    QFETCH(QString, document1);
    QFETCH(QString, document2);
    QFETCH(QString, red);
    QFETCH(QString, dimmed);
    const RuleSet set = rulesOf(rules);
    const Rules::LineFilter filter(set);
    const std::vector<LineSpan> lines = LineDifferences::cutLines(document1);
    const Rules::ComparableLines mine = Rules::comparableLines(document1, lines, filter);
    const Rules::ComparableLines theirs
        = Rules::comparableLines(document2, LineDifferences::cutLines(document2), filter);
    const std::vector<std::uint8_t> missing = Rules::findMissing(mine, theirs);
    LineDifferences::MissingLines missingLines(document1, lines, missing, 0);
    // Lines and flags already worked out for this very text; the first plan below gets them, the
    // second has to reach the same colours without them.
    const LineDifferences::SourceLines known {lines, missing};
    // Writes the ranges as the rows do, so that a failure shows both lists as text. No ranges give
    // an empty string.
    auto shown = [](const std::vector<TextRange> &ranges) {
        QStringList texts;
        for (const TextRange &range : ranges)
            texts.append(QStringLiteral("%1+%2").arg(range.start).arg(range.length));
        return texts.join(QLatin1Char(','));
    };
    QCOMPARE(shown(LineDifferences::planColours(document1, missingLines, &known, nullptr,
                                                &mine.ignored)),
             red);
    // The dimmed ranges come from the ignored lines alone and do not depend on the plan of
    // colours.
    QCOMPARE(shown(Rules::ignoredRanges(lines, mine)), dimmed);
    // Planned again for the same text as a text of its own, as after an edit during a run.
    LineDifferences::MissingLines again(document1, lines, missing, 0);
    QCOMPARE(shown(LineDifferences::planColours(document1, again, nullptr, nullptr, &mine.ignored)),
             red);
}

void tst_ComparableLines::patternThatGivesUpNamesItsLine_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("slowLine");

    // A run of 40 letters can be divided among the nested repeats in 2^39 ways, and the final "b"
    // makes each of them fail at $.
    QTest::newRow("(a+)+$") << "(a+)+$" << QString(40, QLatin1Char('a')) + QLatin1Char('b');
    QTest::newRow("(.*a){25}") << "(.*a){25}" << QStringLiteral("xa").repeated(24) + "yyyy";
    // The line does contain a "y", so it cannot be turned down merely for lacking a character the
    // pattern needs; the "z" before it still prevents a match.
    QTest::newRow("(x+x+)+y") << "(x+x+)+y" << QString(60, QLatin1Char('x')) + "zy";
    // Each of the 20 words can be taken whole or as two single letters, about a million
    // combinations, and the "!" defeats them all.
    QTest::newRow("^(\\w+\\s?)*$")
        << "^(\\w+\\s?)*$" << QStringLiteral("ab cd ").repeated(10) + "!";
}

void tst_ComparableLines::patternThatGivesUpNamesItsLine()
{
    QFETCH(QString, pattern);
    QFETCH(QString, slowLine);
    // The second rule is plain text and takes out "Updated today", which shows that the pattern
    // that gives up does not disturb its neighbour.
    const QString rules = QStringLiteral("ignore /%1/\nignore Updated").arg(pattern);
    // The line that makes the pattern give up is the third of document 2; the lines before it
    // are answered as ever.
    const QString one = QStringLiteral("Welcome\rUpdated today\r");
    const QString two = QStringLiteral("Welcome\rUpdated today\r") + slowLine + "\rEnd";
    Rules::RunRules run(rulesOf(rules));
    QVERIFY(run.comparable(1, one)->ignoredCount >= 1);
    try {
        // QFAIL returns from the test, so the catch below is reached by the exception alone.
        run.comparable(2, two);
        QFAIL("the comparison went on without an answer for the line");
    } catch (const Rules::PatternGaveUp &gaveUp) {
        QCOMPARE(gaveUp.pattern(), QStringLiteral("/%1/").arg(pattern));
        // Lines and documents are counted from one: "Welcome" is 1, "Updated today" is 2 and the
        // slow line is 3.
        QCOMPARE(gaveUp.line(), 3);
        QCOMPARE(gaveUp.document(), 2);
        QVERIFY2(
            gaveUp.description().startsWith(
                QStringLiteral("The pattern /%1/ gave up on line 3 of document 2: ").arg(pattern)),
            qPrintable(gaveUp.description()));
    }
}

// No window is opened here, so the test runs with a core application and needs no display.
QTEST_GUILESS_MAIN(tst_ComparableLines)
#include "tst_comparable_lines.moc"
