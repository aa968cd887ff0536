/*
 * Checks the text format of page rules: how one line becomes a rule, nothing at all or a problem
 * with a place, and how a whole text becomes a rule set. The data functions fill tables that
 * goodLines and badLines feed row by row to readRuleLine, while the other tests go through
 * RuleSet::fromText, which adds line numbers and carries on past bad lines. The tests share no
 * state, so their order does not matter. Selectors count as plain text here; whether one is valid
 * CSS is not asked.
 */
#include "rules/rule_set.h"

#include <QTest>

using Rules::Problem;
using Rules::Rule;
using Rules::RuleSet;

// Qt Test runs the private slots as tests and first calls the slot with the same name plus _data
// to fill the table. Renaming a test means renaming its data slot too, or QFETCH finds no columns.
class tst_RuleSet : public QObject
{
    Q_OBJECT

private slots:
    void goodLines_data();
    void goodLines();
    void badLines_data();
    void badLines();
    void textKeepsGoodRulesAndNumbersProblems();
    void rulesWrittenOutReadBackTheSame();
    void kindsAndScope();
};

// ruleText is the rule as written back out, with outer blanks gone and one blank after the
// keyword. Rows for kinds other than ignore hold false and empty text in the last three columns as
// fillers, because goodLines stops before comparing them.
void tst_RuleSet::goodLines_data()
{
    QTest::addColumn<QString>("line");
    // Empty for a line that holds no rule.
    QTest::addColumn<QString>("ruleText");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseInsensitive");

    QTest::newRow("only") << "only main"
                          << "only main" << false << "" << false;
    QTest::newRow("selector with blanks and commas")
        << "without  nav .menu, #ad"
        << "without nav .menu, #ad" << false << "" << false;
    // Blanks inside a pattern belong to the text to be matched, so the two between the words must
    // survive in both text and pattern.
    QTest::newRow("plain pattern with inner blanks")
        << "ignore Last  updated"
        << "ignore Last  updated" << false << "Last  updated" << false;
    QTest::newRow("blanks around the rule trimmed")
        << "\t  ignore   Cookie settings \t"
        << "ignore Cookie settings" << false << "Cookie settings" << false;
    QTest::newRow("carriage return of a CR LF file") << "ignore-case\r"
                                                     << "ignore-case" << false << "" << false;
    QTest::newRow("regular expression")
        << "ignore /\\d+ visitors/"
        << "ignore /\\d+ visitors/" << true << "\\d+ visitors" << false;
    QTest::newRow("regular expression ignoring case")
        << "ignore /^last updated/i"
        << "ignore /^last updated/i" << true << "^last updated" << true;
    // The expression runs from the first slash to the last, so /a/b/ gives the pattern a/b.
    QTest::newRow("slashes inside need no escape") << "ignore /a/b/"
                                                   << "ignore /a/b/" << true << "a/b" << false;
    // An expression needs a closing slash at the end, with at most an i after it. This one opens
    // with a slash but ends in a letter, so the slashes stay part of the pattern.
    QTest::newRow("a path is plain text") << "ignore /usr/share"
                                          << "ignore /usr/share" << false << "/usr/share" << false;
    QTest::newRow("a lone slash is plain text") << "ignore /"
                                                << "ignore /" << false << "/" << false;
    // One slash cannot both open and close an expression, so the i is text here and not the case
    // flag.
    QTest::newRow("slash i alone is plain text") << "ignore /i"
                                                 << "ignore /i" << false << "/i" << false;
    QTest::newRow("ignore-space") << "ignore-space"
                                  << "ignore-space" << false << "" << false;
    QTest::newRow("comment") << "# only main"
                             << "" << false << "" << false;
    QTest::newRow("indented comment") << "   # ignore x"
                                      << "" << false << "" << false;
    QTest::newRow("blank line") << " \t "
                                << "" << false << "" << false;
}

// A line without a rule must still be free of problems: comments and blank lines pass the first
// check and then end the test early.
void tst_RuleSet::goodLines()
{
    QFETCH(QString, line);
    QFETCH(QString, ruleText);
    QFETCH(bool, regex);
    QFETCH(QString, pattern);
    QFETCH(bool, caseInsensitive);
    const Rules::LineReading reading = Rules::readRuleLine(line);
    // The message is built from the problem only when there is one, since the expression may be
    // evaluated even when the check passes.
    QVERIFY2(!reading.problem, qPrintable(reading.problem ? reading.problem->message : QString()));
    QCOMPARE(reading.rule.has_value(), !ruleText.isEmpty());
    if (!reading.rule)
        return;
    QCOMPARE(reading.rule->text(), ruleText);
    if (reading.rule->kind != Rule::Kind::Ignore)
        return;
    QCOMPARE(reading.rule->regex, regex);
    QCOMPARE(reading.rule->pattern, pattern);
    QCOMPARE(reading.rule->caseInsensitive, caseInsensitive);
}

// Columns count from 1 over the line as given, leading blanks included. 0 means the problem has no
// place to point at, as when the selector or pattern is missing.
void tst_RuleSet::badLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    // Parts of the message, in order.
    QTest::addColumn<QStringList>("message");

    QTest::newRow("unknown word, where it starts")
        << "  exclude nav" << 3 << QStringList {"\"exclude\" is not a rule", "only, without"};
    QTest::newRow("keywords are lower case") << "Ignore x" << 1 << QStringList {"\"Ignore\""};
    QTest::newRow("no space after the keyword") << "ignorefoo" << 1 << QStringList {"ignorefoo"};
    QTest::newRow("only without a selector") << "only" << 0 << QStringList {"only needs a CSS"};
    QTest::newRow("without without a selector")
        << "without   " << 0 << QStringList {"without needs a CSS"};
    QTest::newRow("ignore without a pattern") << "ignore" << 0 << QStringList {"ignore needs"};
    QTest::newRow("a fold takes nothing")
        << "ignore-case yes" << 13 << QStringList {"ignore-case takes nothing"};
    // The opening slash is character 8, so the expression a(b starts at 9; the error lies at its
    // end, offset 3, which gives 12.
    QTest::newRow("unclosed group, at the end of the expression")
        << "ignore /a(b/" << 12
        << QStringList {"/a(b/ is not valid", "missing closing parenthesis"};
    // Two blanks move the opening slash to 9 and the expression to 10; the star is at offset 2,
    // which gives 12 again.
    QTest::newRow("a quantifier with nothing before it, at the star")
        << "ignore  /x|*/i" << 12
        << QStringList {"/x|*/i is not valid", "quantifier does not follow"};
    // An empty expression is marked at its opening slash, character 8, and the message spells out
    // an expression that matches two slashes.
    QTest::newRow("empty expression")
        << "ignore //" << 8 << QStringList {"// is empty", "ignore /\\/\\//"};
}

void tst_RuleSet::badLines()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(QStringList, message);
    const Rules::LineReading reading = Rules::readRuleLine(line);
    QVERIFY(!reading.rule);
    QVERIFY(reading.problem);
    QCOMPARE(reading.problem->column, column);
    // Each search starts where the last part was found, so a part that appears only earlier in the
    // message fails the row.
    qsizetype from = 0;
    for (const QString &part : message) {
        from = reading.problem->message.indexOf(part, from);
        QVERIFY2(from >= 0, qPrintable(reading.problem->message));
    }
}

// A bad line costs only itself: the rules before and after it are kept in order, and each problem
// carries its own line number.
void tst_RuleSet::textKeepsGoodRulesAndNumbersProblems()
{
    QList<Problem> problems;
    const RuleSet set = RuleSet::fromText(u"# rules\n"
                                          "only main\n"
                                          "ignore /(/\n"
                                          "\n"
                                          "ignore-case\r\n"
                                          "bogus\n"
                                          "ignore Last updated",
                                          &problems);
    QCOMPARE(set.lines(), QStringList({"only main", "ignore-case", "ignore Last updated"}));
    QCOMPARE(problems.size(), 2);
    QCOMPARE(problems.at(0).line, 3);
    QCOMPARE(problems.at(0).column, 10);
    QVERIFY2(problems.at(0).text().startsWith(QLatin1String("Line 3, character 10: ")),
             qPrintable(problems.at(0).text()));
    QCOMPARE(problems.at(1).line, 6);
    QCOMPARE(problems.at(1).column, 1);
    QVERIFY(problems.at(1).text().startsWith(QLatin1String("Line 6, character 1: ")));
}

// Writing rules out must lose nothing, though blanks may change: the first line comes back as
// "only article.main". The slash in "a / b" is not at the start, so that pattern must stay plain
// text on both readings.
void tst_RuleSet::rulesWrittenOutReadBackTheSame()
{
    QList<Problem> problems;
    const RuleSet set = RuleSet::fromText(u"  only  article.main \n"
                                          "without nav\n"
                                          "ignore  /^\\s*Visitors: \\d+$/i\n"
                                          "ignore a / b\n"
                                          "ignore-space",
                                          &problems);
    QVERIFY(problems.isEmpty());
    const RuleSet again = RuleSet::fromText(set.lines().join(QLatin1Char('\n')), &problems);
    QVERIFY(problems.isEmpty());
    QCOMPARE(again.lines(), set.lines());
    QVERIFY(again == set);
    QCOMPARE(set.summary(),
             QStringLiteral("only article.main; without nav; ignore /^\\s*Visitors: \\d+$/i; "
                            "ignore a / b; ignore-space"));
}

// The two folds count as line rules without being patterns, and scope rules are counted apart from
// both. The null argument is for callers that do not want the problems.
void tst_RuleSet::kindsAndScope()
{
    const RuleSet folds = RuleSet::fromText(u"ignore-case\nignore-space", nullptr);
    QVERIFY(folds.ignoresCase() && folds.ignoresSpace() && folds.hasLineRules());
    QVERIFY(!folds.hasPatterns() && !folds.hasScopeRules());
    QVERIFY(folds.scope().isEmpty());

    // The kinds alternate here to show that scope() sorts selectors into two lists and keeps the
    // order of the lines within each.
    const RuleSet scope
        = RuleSet::fromText(u"only main\nwithout nav\nonly #extra\nwithout .ad", nullptr);
    QVERIFY(scope.hasScopeRules() && !scope.hasLineRules());
    QCOMPARE(scope.scope().only, QStringList({"main", "#extra"}));
    QCOMPARE(scope.scope().without, QStringList({"nav", ".ad"}));
    QVERIFY(RuleSet().isEmpty());
}

// No test needs a window, so this main creates no GUI application. The moc include must follow the
// class, because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(tst_RuleSet)
#include "tst_rule_set.moc"
