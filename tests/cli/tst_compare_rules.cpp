/*
 * Checks the rule flags and the rules file by the exit status, standard output and standard error
 * of the program. initTestCase writes the pages, rules and pair lists that several slots share
 * into one temporary directory, and run starts the program there, so arguments and expected
 * messages hold bare file names. The statuses expected are 0 for a page's text, 1 where differing
 * lines are reported and 2 for trouble. A slot ending in _data fills the rows that the slot of the
 * same name reads with QFETCH. The last slot also calls the command line parser inside this
 * process.
 */
#include "cli/command_line.h"
#include "testkit/test_files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The rules on the command line, as scripts meet them: `vantorel compare` as a child process on
// pages of our own.
class tst_CompareRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachRuleAloneAndTogether_data();
    void eachRuleAloneAndTogether();
    void rulesFileGivesWhatTheFlagsGive_data();
    void rulesFileGivesWhatTheFlagsGive();
    void jsonCountsWhatThePatternsIgnored();
    void troubleWithRules_data();
    void troubleWithRules();
    void patternThatGivesUpFailsTheRun_data();
    void patternThatGivesUpFailsTheRun();
    void pageTextAndPairsFollowTheRules();
    void pageLeftOutWholeHasNoText_data();
    void pageLeftOutWholeHasNoText();
    void windowTakesTheSameRules();

private:
    struct Run
    {
        // Stays -1 when the program did not end by itself. No slot expects -1, so a crash or a
        // timeout fails the status check.
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList &arguments);
    QString fixture(const QString &name) const { return m_files.filePath(name); }

    // Shared by all slots, so a slot that needs another page writes it under a new name and leaves
    // one.html and two.html alone. The directory is removed with the test object.
    QTemporaryDir m_files;
};

namespace {

// The body goes in unescaped, so callers pass markup.
QByteArray page(const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>" + body
        + "</body></html>";
}

// Two versions of one page: a menu, the text that matters with a date and a counter, a footer.
const QByteArray kOne = page("<nav>Home | Docs</nav><main><pre>Guide\nInstall it.\n"
                             "Last updated 1 May\nVisitors: 120</pre></main><footer>One</footer>");
// Against kOne, the lines inside main differ in one way each: case (Guide, guide), blanks (one or
// two in Install it.), the date, the counter, and a fifth line that only this page has. The pre
// element keeps the line breaks and the double blank, which ordinary flow would collapse.
const QByteArray kTwo = page("<nav>Home | Docs | Blog</nav><main><pre>guide\nInstall  it.\n"
                             "Last updated 3 June\nVisitors: 133\nNew step.</pre></main>"
                             "<footer>Two</footer>");

// With these rules the date and counter lines drop out, case and blanks no longer count, and New
// step. is the one difference left. all.rules says the same; change both together or
// rulesFileGivesWhatTheFlagsGive fails.
const QStringList kAll = {"--only",        "main",          "--ignore",
                          "Last updated",  "--ignore",      "/^Visitors: \\d+$/",
                          "--ignore-case", "--ignore-space"};

} // namespace

void tst_CompareRules::initTestCase()
{
    // A failed check in initTestCase makes Qt Test skip the test slots, so none of them runs
    // without its files.
    QVERIFY(m_files.isValid());
    TestFiles::write(fixture(QStringLiteral("one.html")), kOne);
    TestFiles::write(fixture(QStringLiteral("two.html")), kTwo);
    // Written with a comment, an empty line, CRLF endings and blanks around one rule, so equal
    // output with the flags also shows that none of these becomes part of a rule. The text after
    // ignore runs to the end of the line, inner blank included, with no quotes.
    TestFiles::write(fixture(QStringLiteral("all.rules")),
                     "# The same rules as the flags\r\n"
                     "only main\r\n"
                     "\r\n"
                     "ignore Last updated\r\n"
                     "  ignore /^Visitors: \\d+$/  \r\n"
                     "ignore-case\r\n"
                     "ignore-space\r\n");
    TestFiles::write(fixture(QStringLiteral("pairs.tsv")),
                     "one.html\ttwo.html\ntwo.html\tone.html\n");
    // Lines 3 to 6 each make a pattern of patternThatGivesUpFailsTheRun try ways without end.
    TestFiles::write(fixture(QStringLiteral("slow.html")),
                     page("<pre>Welcome\nUpdated today\n" + QByteArray(40, 'a') + "b\n"
                          + QByteArray("xa").repeated(24) + "yyyy\n" + QByteArray(60, 'x') + "zy\n"
                          + QByteArray("ab cd ").repeated(10) + "!\nEnd</pre>"));
    TestFiles::write(fixture(QStringLiteral("slow-pairs.tsv")),
                     "one.html\ttwo.html\none.html\tslow.html\n");
}

// Waits for the child to end before reading both channels, which QProcess has buffered by then. No
// event loop is needed, as waitForFinished does its own waiting.
tst_CompareRules::Run tst_CompareRules::run(const QStringList &arguments)
{
    QProcess process;
    // VANTOREL_PROGRAM has to expand to a string literal, since QStringLiteral takes nothing else.
    process.setProgram(QStringLiteral(VANTOREL_PROGRAM));
    process.setArguments(arguments);
    process.setWorkingDirectory(m_files.path());
    process.start();
    Run result;
    // A child that cannot start, is still running after two minutes or crashes ends up here, and
    // what it wrote is dropped. The second wait lets a killed child end before QProcess is
    // destroyed.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void tst_CompareRules::eachRuleAloneAndTogether_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("only")
        << QStringList {"--only", "main"}
        << QByteArray("4 lines of document 1 (one.html) have no equal line in document 2 "
                      "(two.html):\nGuide\nInstall it.\nLast updated 1 May\nVisitors: 120\n"
                      "5 lines of document 2 (two.html) have no equal line in document 1 "
                      "(one.html):\nguide\nInstall  it.\nLast updated 3 June\nVisitors: 133\n"
                      "New step.\n");
    // Taking nav and footer out leaves just main, so the text expected is the same as in the row
    // above.
    QTest::newRow("without")
        << QStringList {"--without", "nav", "--without", "footer"}
        << QByteArray("4 lines of document 1 (one.html) have no equal line in document 2 "
                      "(two.html):\nGuide\nInstall it.\nLast updated 1 May\nVisitors: 120\n"
                      "5 lines of document 2 (two.html) have no equal line in document 1 "
                      "(one.html):\nguide\nInstall  it.\nLast updated 3 June\nVisitors: 133\n"
                      "New step.\n");
    // The i after the closing slash lets the lower case pattern match Visitors. Two lines are
    // ignored on each side, so 4 becomes 2 and 5 becomes 3, and the headings gain a clause with
    // the ignored count.
    QTest::newRow("ignore, plain and expression")
        << QStringList {"--only",       "main",     "--ignore",
                        "Last updated", "--ignore", "/^visitors: \\d+$/i"}
        << QByteArray("2 lines of document 1 (one.html) have no equal line in document 2 "
                      "(two.html); the rules ignored 2 lines of document 1:\nGuide\nInstall it.\n"
                      "3 lines of document 2 (two.html) have no equal line in document 1 "
                      "(one.html); the rules ignored 2 lines of document 2:\nguide\n"
                      "Install  it.\nNew step.\n");
    // Only Guide and guide become equal, which takes one line off each side: 4 to 3 and 5 to 4.
    // The lines reported keep their own case.
    QTest::newRow("ignore-case")
        << QStringList {"--only", "main", "--ignore-case"}
        << QByteArray("3 lines of document 1 (one.html) have no equal line in document 2 "
                      "(two.html):\nInstall it.\nLast updated 1 May\nVisitors: 120\n"
                      "4 lines of document 2 (two.html) have no equal line in document 1 "
                      "(one.html):\nInstall  it.\nLast updated 3 June\nVisitors: 133\n"
                      "New step.\n");
    // The two Install lines become equal, while Guide and guide differ again. The counts are those
    // of ignore-case, but the lines are others.
    QTest::newRow("ignore-space")
        << QStringList {"--only", "main", "--ignore-space"}
        << QByteArray("3 lines of document 1 (one.html) have no equal line in document 2 "
                      "(two.html):\nGuide\nLast updated 1 May\nVisitors: 120\n"
                      "4 lines of document 2 (two.html) have no equal line in document 1 "
                      "(one.html):\nguide\nLast updated 3 June\nVisitors: 133\nNew step.\n");
    QTest::newRow("together: hundreds of red lines become the one that matters")
        << kAll
        << QByteArray("0 lines of document 1 (one.html) have no equal line in document 2 "
                      "(two.html); the rules ignored 2 lines of document 1:\n"
                      "1 line of document 2 (two.html) has no equal line in document 1 "
                      "(one.html); the rules ignored 2 lines of document 2:\nNew step.\n");
}

void tst_CompareRules::eachRuleAloneAndTogether()
{
    QFETCH(QStringList, rules);
    QFETCH(QByteArray, expected);
    const Run result = run(QStringList {"compare"} + rules + QStringList {"one.html", "two.html"});
    // Output is compared before the status, so a failure shows the differing text first.
    QCOMPARE(result.out, expected);
    QCOMPARE(result.status, 1);
    QCOMPARE(result.err, QByteArray());
}

void tst_CompareRules::rulesFileGivesWhatTheFlagsGive_data()
{
    QTest::addColumn<QString>("format");
    // Qt Test stores a C string streamed into a row as a QString, which is the type this column
    // needs.
    QTest::newRow("default") << "default";
    QTest::newRow("json") << "json";
    QTest::newRow("lines") << "lines";
}

void tst_CompareRules::rulesFileGivesWhatTheFlagsGive()
{
    QFETCH(QString, format);
    const QStringList documents {"one.html", "two.html"};
    const Run flags = run(QStringList {"compare", "-f", format} + kAll + documents);
    const Run file = run(QStringList {"compare", "-f", format, "--rules", "all.rules"} + documents);
    QCOMPARE(flags.status, 1);
    QCOMPARE(file.status, flags.status);
    QCOMPARE(file.out, flags.out);
    QCOMPARE(file.err, flags.err);
    // A file and flags together: the file's rules, then the flags'; the same rules twice change
    // nothing.
    const Run both
        = run(QStringList {"compare", "-f", format, "--rules", "all.rules"} + kAll + documents);
    // In the json format this also covers the ignored count: a line matched by a pattern from the
    // file and by the same pattern from a flag is counted once.
    QCOMPARE(both.out, flags.out);
    // In this format a line is the document's number, a tab and the text; no heading is printed
    // for document 1, which has nothing to report.
    if (format == QLatin1String("lines"))
        QCOMPARE(flags.out, QByteArray("2\tNew step.\n"));
}

void tst_CompareRules::jsonCountsWhatThePatternsIgnored()
{
    const QStringList documents {"one.html", "two.html"};
    const QJsonObject ruled
        = QJsonDocument::fromJson(run(QStringList {"compare", "-f", "json"} + kAll + documents).out)
              .object();
    // The default of -1 tells a missing key from a count of 0, which matters most for the fold
    // below.
    QCOMPARE(ruled.value("document1").toObject().value("ignored").toInt(-1), 2);
    QCOMPARE(ruled.value("document2").toObject().value("ignored").toInt(-1), 2);
    QCOMPARE(ruled.value("document2")
                 .toObject()
                 .value("lines")
                 .toArray()
                 .first()
                 .toObject()
                 .value("text")
                 .toString(),
             QStringLiteral("New step."));
    // A fold alone ignores no line, and says so.
    const QJsonObject folded
        = QJsonDocument::fromJson(
              run(QStringList {"compare", "-f", "json", "--ignore-case"} + documents).out)
              .object();
    QCOMPARE(folded.value("document1").toObject().value("ignored").toInt(-1), 0);
    // Without rules the object is as it always was.
    const QJsonObject plain
        = QJsonDocument::fromJson(run(QStringList {"compare", "-f", "json"} + documents).out)
              .object();
    QVERIFY(!plain.value("document1").toObject().contains("ignored"));
}

void tst_CompareRules::troubleWithRules_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Parts of standard error, in order.
    QTest::addColumn<QStringList>("reason");

    QTest::newRow("selector that matches nothing")
        << QStringList {"--only", "article", "one.html", "two.html"}
        << QStringList {"Document 1, \"one.html\"", "matches \"only article\""};
    QTest::newRow("selector that is not one")
        << QStringList {"--without", "nav[", "one.html", "two.html"}
        << QStringList {"\"without nav[\"", "not a CSS selector"};
    // Characters are counted from 1 with the opening slash included, so 16 is the closing slash,
    // the place where the group is still open.
    QTest::newRow("bad expression, where it is wrong")
        << QStringList {"--ignore", "/Visitors: (\\d+/", "one.html", "two.html"}
        << QStringList {"--ignore '/Visitors: (\\d+/', character 16:",
                        "missing closing parenthesis", "Try 'vantorel compare --help'."};
    QTest::newRow("flag without its value") << QStringList {"one.html", "two.html", "--only"}
                                            << QStringList {"Missing value after '--only'"};
    QTest::newRow("empty pattern") << QStringList {"--ignore", "", "one.html", "two.html"}
                                   << QStringList {"ignore needs a text"};
    QTest::newRow("missing rules file")
        << QStringList {"--rules", "none.rules", "one.html", "two.html"}
        << QStringList {"The rules file none.rules does not exist."};
    QTest::newRow("rules file with bad lines")
        << QStringList {"--rules", "bad.rules", "one.html", "two.html"}
        << QStringList {"bad.rules has lines that are not rules:",
                        "Line 2, character 1: \"omit\" is not a rule",
                        "Line 3, character 11: The regular expression /[a/"};
}

void tst_CompareRules::troubleWithRules()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, reason);
    TestFiles::write(fixture(QStringLiteral("bad.rules")), "only main\nomit nav\nignore /[a/\n");
    const Run result = run(QStringList {"compare"} + arguments);
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QByteArray());
    const QString error = QString::fromUtf8(result.err);
    QVERIFY2(error.startsWith(QLatin1String("vantorel: ")), qPrintable(error));
    // Each search starts where the part before it was found, so the parts must appear in the order
    // of the row. A part that is missing gives -1, and the check returns before that is used as a
    // start.
    qsizetype from = 0;
    for (const QString &part : reason) {
        from = error.indexOf(part, from);
        QVERIFY2(from >= 0, qPrintable(error));
    }
}

void tst_CompareRules::patternThatGivesUpFailsTheRun_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("line");

    QTest::newRow("nested repeat") << "/(a+)+$/" << 3;
    // The run of a's before it is already too much for this one.
    QTest::newRow("repeated group of a repeat") << "/(.*a){25}/" << 3;
    QTest::newRow("two repeats inside a repeat") << "/(x+x+)+y/" << 5;
    QTest::newRow("words and optional blanks, ignoring case") << "/^(\\w+\\s?)*$/i" << 6;
}

void tst_CompareRules::patternThatGivesUpFailsTheRun()
{
    QFETCH(QString, pattern);
    QFETCH(int, line);
    // The row's line is part of the expected message, so adding or moving lines in slow.html means
    // changing the numbers in the rows.
    const QString told = QStringLiteral("the pattern %1 gave up on line %2 of document 2 "
                                        "(\"slow.html\"): it tries too many ways to match the line")
                             .arg(pattern)
                             .arg(line);
    const Run single = run({"compare", "--ignore", pattern, "one.html", "slow.html"});
    QCOMPARE(single.status, 2);
    QCOMPARE(single.out, QByteArray());
    // Alone, the message opens with a capital T; after the pair's prefix below it keeps the small
    // one.
    QVERIFY2(single.err.startsWith(("vantorel: T" + told.mid(1)).toUtf8()), single.err.constData());
    // Of pairs, the pair is trouble and the others are compared.
    const Run pairs = run({"compare", "--ignore", pattern, "--pairs", "slow-pairs.tsv"});
    // Trouble in one pair outweighs the differences found in the other, which would give 1.
    QCOMPARE(pairs.status, 2);
    QVERIFY2(pairs.err.startsWith(("vantorel: Pair 2 (line 2): " + told).toUtf8()),
             pairs.err.constData());
    QVERIFY2(pairs.out.contains("document 1 (one.html)"), pairs.out.constData());
    // The same pattern on lines it reads at once keeps its results.
    const Run quick = run({"compare", "--ignore", pattern, "one.html", "two.html"});
    QCOMPARE(quick.status, 1);
    QCOMPARE(quick.err, QByteArray());
}

void tst_CompareRules::pageTextAndPairsFollowTheRules()
{
    // One --without takes a selector list here, so nav and footer both go with a single flag.
    const Run text = run(
        {"compare", "--without", "nav, footer", "--ignore", "Guide", "--page-text", "one.html"});
    QCOMPARE(text.status, 0);
    // Line rules do not change a page's text; scope rules do.
    QCOMPARE(text.out, QByteArray("Guide\nInstall it.\nLast updated 1 May\nVisitors: 120\r\n"));

    // The second pair is the first one reversed, so New step. moves from document 2 to document 1.
    // The pair's number now comes before the document's.
    const Run pairs = run(QStringList {"compare", "--pairs", "pairs.tsv", "-f", "lines"} + kAll);
    QCOMPARE(pairs.status, 1);
    QCOMPARE(pairs.out, QByteArray("1\t2\tNew step.\n2\t1\tNew step.\n"));
}

void tst_CompareRules::pageLeftOutWholeHasNoText_data()
{
    QTest::addColumn<QStringList>("without");
    QTest::newRow("a body that matches") << QStringList {"--without", ".ad"};
    QTest::newRow("without body") << QStringList {"--without", "body"};
}

// A body that is not shown has no text that a reader sees; the engine would give its raw text,
// the source of its scripts included.
void tst_CompareRules::pageLeftOutWholeHasNoText()
{
    QFETCH(QStringList, without);
    TestFiles::write(fixture(QStringLiteral("ad.html")),
                     "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body class='ad'>"
                     "<p>Buy now</p><script>var source = 'SCRIPT SOURCE';</script></body></html>");
    const Run text
        = run(QStringList {"compare"} + without + QStringList {"--page-text", "ad.html"});
    QCOMPARE(text.status, 0);
    // The line ending is all that remains, the same one that closes the page text in
    // pageTextAndPairsFollowTheRules. An empty text is a success, with status 0 and nothing on
    // standard error.
    QCOMPARE(text.out, QByteArray("\r\n"));
    QCOMPARE(text.err, QByteArray());
}

void tst_CompareRules::windowTakesTheSameRules()
{
    // The list starts with the program's name, as argv does. Without the word compare the request
    // is for a window. Rule flags arrive as lines in the wording of a rules file, in the order
    // given, with the file's name kept apart.
    const Cli::Request request = Cli::ParseCommandLine(
        {"vantorel", "--rules", "all.rules", "--ignore", "x", "--ignore-case", "a", "b"});
    QCOMPARE(request.action, Cli::Request::Action::Window);
    QCOMPARE(request.documents, QStringList({"a", "b"}));
    QCOMPARE(request.rules.file, QStringLiteral("all.rules"));
    QCOMPARE(request.rules.lines, QStringList({"ignore x", "ignore-case"}));
    // A rules file that cannot be used is told before any window opens.
    const Run bad = run({"--rules", "none.rules", "one.html", "two.html"});
    QCOMPARE(bad.status, 2);
    QCOMPARE(bad.err, QByteArray("vantorel: The rules file none.rules does not exist\n"));
    // Like the run above, this one has unusable rules, so the child ends by itself with status 2.
    // The hint names the program's own help, not that of compare.
    const Run wrong = run({"--ignore", "/(/", "one.html"});
    QCOMPARE(wrong.status, 2);
    QVERIFY2(wrong.err.contains("Try 'vantorel --help'."), wrong.err.constData());
}

// Gives the test a QCoreApplication, so it needs no display. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_CompareRules)
#include "tst_compare_rules.moc"
