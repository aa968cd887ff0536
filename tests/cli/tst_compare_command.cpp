/*
 * Runs the built program in child processes and checks their output, their complaints and their
 * exit status, in places against what the program's own window shows for the same documents.
 * initTestCase() writes the pages into one temporary folder and gives the loopback server its
 * routes; the helpers start their children in that folder, so tests can name fixtures by bare file
 * names. Data rows hold {dir}, {server} and {refused} for values known only at run time, and
 * expand() puts those in before a command runs. run(), runScript() and runOnATerminal() all end in
 * finish(), which keeps the event loop turning until the child ends. The statuses checked follow
 * one scale: 0 when no line differs, 1 when some line does, 2 when there was trouble, even if
 * other pairs were compared.
 */
#include "app/form1.h"
#include "compare/line_differences.h"
#include "loading/page_to_text.h"
#include "platform/rich_text_box.h"
#include "platform/web_browser.h"
#include "testkit/loopback_server.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/temp_folder.h"
#include "testkit/test_files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// `vantorel compare` as scripts meet it: a child process, its standard output, standard error and
// exit status.
class tst_CompareCommand : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain() before it creates the application object, so this preparation comes
    // earlier than anything initTestCase() could do.
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void formats_data();
    void formats();
    void exitStatuses_data();
    void exitStatuses();
    void pageTextIsThePageTextFile();
    void pairsWithOneBadPair_data();
    void pairsWithOneBadPair();
    void progressOnATerminal();
    void writesNothingAndRunsBesideAnother();
    void sameAsTheWindow_data();
    void sameAsTheWindow();
    void asAUnixToolExpects_data();
    void asAUnixToolExpects();
    void pairsAreWrittenAsTheyEnd();
    void progressIsClearedBeforeOtherOutput();
    void windowWithoutADisplay_data();
    void windowWithoutADisplay();
    void jobsGiveTheSameOutput_data();
    void jobsGiveTheSameOutput();
    void shardsMakeTheWhole_data();
    void shardsMakeTheWhole();
    void reportsOfPairs();

private:
    // The status stays -1, with both outputs empty, when the child did not start, crashed or ran
    // out of time. No test expects -1, so such a run fails its status check instead of passing for
    // a quiet success.
    struct Run
    {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList &arguments, const QByteArray &input = {},
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    // Returns at once, without waiting for the start, so that a test can have two children alive
    // together or read from one while it runs. The caller owns the process and hands it to
    // finish(), or ends it itself.
    std::unique_ptr<QProcess> start(const QStringList &arguments,
                                    const QProcessEnvironment &environment);
    // Waits for the end and collects everything not yet read. It can be called on a process that
    // has already ended.
    static Run finish(QProcess &process);
    // Runs `vantorel compare` and the rest of the command line on a terminal of its own
    // (script(1)): what the terminal shows is the run's standard output.
    Run runOnATerminal(const QString &rest);
    // Runs a bash script in the fixtures' folder, with the program in $V.
    Run runScript(const QString &script,
                  const QProcessEnvironment &environment
                  = QProcessEnvironment::systemEnvironment());
    QString fixture(const QString &name) const { return m_files.filePath(name); }
    QString expand(QString text) const;
    // A pairs file of every kind of pair: lines that differ, equal documents, documents that
    // cannot be read, a bad line, and pages that never finish (given first, so that later pairs
    // end before them when pages load at once).
    QString writeMixedPairs();

    // Holds the fixtures and is also the children's working folder, so a relative name in a
    // command line, a pairs file or --report means a file in here. Tests add their own files to
    // it, and these stay for the tests that follow.
    QTemporaryDir m_files;
    LoopbackServer m_server;
    // A loopback port where nothing listens.
    quint16 m_refusedPort = 0;
    // One window serves all tests that need one, so its panes keep the documents of the row before
    // until new ones are loaded.
    std::unique_ptr<Form1> m_form;
};

namespace {

// The charset is declared because the bodies are UTF-8 bytes: without it a browser may read the
// two bytes of a no-break space as two other characters, and the expected outputs would not match.
QByteArray page(const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>" + body
        + "</body></html>";
}

// Lines of the fixtures: each pre keeps its blanks and tabs as they are.
const QByteArray kOne = page("<pre>same\nonly one\ttab\nsame\nrepeat \nrepeat </pre>");
const QByteArray kTwo = page("<pre>same\nonly two\xc2\xa0nbsp</pre>");

} // namespace

// Runs once, before any data function, so the rows can count on the fixtures, the routes and the
// refused port. Each QVERIFY here stops the whole test program early when its condition fails,
// which is clearer than every row failing for want of a program or a folder.
void tst_CompareCommand::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY2(QFileInfo::exists(QStringLiteral(VANTOREL_PROGRAM)), VANTOREL_PROGRAM);
    TestFiles::write(fixture(QStringLiteral("one.html")), kOne);
    TestFiles::write(fixture(QStringLiteral("one copy.html")), kOne);
    TestFiles::write(fixture(QStringLiteral("two.html")), kTwo);
    TestFiles::write(fixture(QStringLiteral("Übersicht ä.htm")), kTwo);
    // The length is given because the bytes hold NULs; a QByteArray made from the literal alone
    // would end at the first of them.
    TestFiles::write(fixture(QStringLiteral("picture.png")),
                     QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    TestFiles::write(fixture(QStringLiteral("empty.tsv")), "\n\n");
    // Names that the file system holds but that are not UTF-8, or hold control characters.
    TestFiles::writeAtBytes(QFile::encodeName(m_files.path()) + "/caf\xe9.html", kTwo);
    // This name and the one above are joined as bytes to the encoded folder path, because a
    // QString cannot carry a lone \xe9 byte to the file system unchanged. cleanupTestCase() has to
    // list each name made this way.
    TestFiles::writeAtBytes(QFile::encodeName(m_files.path()) + "/tab\there\x01.html", kTwo);
    // More page text than a pipe holds.
    QByteArray longText;
    // The loop gives 1,088,890 bytes: 6 for "line " and the line feed in each of 100000 lines, and
    // 488,890 digits. A reader that stops after a few bytes therefore leaves the program with
    // output it still has to write.
    for (int i = 0; i < 100000; ++i)
        longText += "line " + QByteArray::number(i) + '\n';
    TestFiles::write(fixture(QStringLiteral("long.html")), page("<pre>" + longText + "</pre>"));
    QDir(m_files.path()).mkdir(QStringLiteral("folder"));
    // Nothing ever opens this pipe for writing, so a program that simply opened it for reading
    // would block. The "named pipe" row expects it to be refused by its kind instead.
    QCOMPARE(::mkfifo(QFile::encodeName(fixture(QStringLiteral("pipe"))).constData(), 0600), 0);
    // Characters that the panes store in their own way, a page text that reads as rich text, and
    // line ends inside a line.
    TestFiles::write(fixture(QStringLiteral("tricky1.html")),
                     page("<pre>a&#x2028;b\nc&#xFDD0;d\ne&#13;f\n  lead\ntrail  \n\n\nzw&#x200B;j"
                          "\n\xef\xbb\xbf" "bom</pre><p>Gr\xc3\xbc\xc3\x9f" "e</p>"));
    // The pre holds near misses of lines in tricky1.html: "a" and "b" as two lines instead of one
    // with U+2028 between them, U+FDD1 instead of U+FDD0, "lead" without its two leading blanks,
    // "zwj" without the zero-width space. A reading that trimmed or replaced such characters would
    // find fewer differences than there are.
    TestFiles::write(fixture(QStringLiteral("tricky2.html")),
                     page("<pre>a\nb\nc&#xFDD1;d\ne\nf\nlead\ntrail\nzwj</pre><p>Grüße</p>"));
    TestFiles::write(fixture(QStringLiteral("rich.html")),
                     page("{\\rtf1\\ansi {\\b bold} plain\\par second}"));
    m_server.route("/one", LoopbackServer::page(kOne));
    m_server.route("/two", LoopbackServer::page(kTwo));
    m_server.route("/tricky2", LoopbackServer::page(TestFiles::read(fixture("tricky2.html"))));
    // The answer has a readable body on purpose: only the 404 status tells the command that this
    // is not the page asked for.
    m_server.route("/missing", LoopbackServer::page(page("<p>Not here</p>"), 404));
    LoopbackServer::Answer silent;
    silent.kind = LoopbackServer::Answer::Kind::Silent;
    m_server.route("/never", silent);
    // Port 0 lets the system choose a free port. Closing the listener again leaves a number that
    // was just free, so a connection to it is refused at once and does not have to time out.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    m_refusedPort = closed.serverPort();
    closed.close();
    m_form = std::make_unique<Form1>();
    m_form->show();
}

// A fixture that is added through writeAtBytes() needs its name in the list below, or the
// temporary folder is left behind after the run.
void tst_CompareCommand::cleanupTestCase()
{
    m_form.reset();
    // The temporary folder cannot remove what Qt cannot name.
    for (const char *name : {"/caf\xe9.html", "/tab\there\x01.html"})
        ::unlink((QFile::encodeName(m_files.path()) + name).constData());
}

// Works on a copy and leaves text without the three placeholders as it is, so it can be called on
// any argument, message or script. A shell expression such as ${PIPESTATUS[0]} passes through,
// because only the exact names are replaced. {refused} ends with a slash, and {server} does not:
// rows write {server}/one.
QString tst_CompareCommand::expand(QString text) const
{
    text.replace(QLatin1String("{dir}"), m_files.path());
    text.replace(QLatin1String("{server}"), m_server.url(""));
    text.replace(QLatin1String("{refused}"), QStringLiteral("http://127.0.0.1:%1/").arg(m_refusedPort));
    return text;
}

// Puts "compare" in front of the arguments, so a test of the program without that word, such as
// the one for the window, has to go through runScript(). Standard input stays open here; run() is
// what closes it.
std::unique_ptr<QProcess> tst_CompareCommand::start(const QStringList &arguments,
                                                    const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(VANTOREL_PROGRAM));
    process->setArguments(QStringList {QStringLiteral("compare")} + arguments);
    process->setWorkingDirectory(m_files.path());
    process->setProcessEnvironment(environment);
    process->start();
    return process;
}

// Does not block on the process: a blocking wait would stop the loopback server, which lives in
// this process, and every page asked of it would time out.
tst_CompareCommand::Run tst_CompareCommand::finish(QProcess &process)
{
    Run result;
    // The test's event loop runs meanwhile, so that the loopback server answers.
    if (process.state() != QProcess::NotRunning) {
        // No events are handled between the check of the state and this line, so the signal cannot
        // slip by unseen. A child that ended during an earlier wait, as the second of two may,
        // skips this block, and its output is still held by the QProcess.
        QSignalSpy finished(&process, &QProcess::finished);
        if (!finished.wait(120000)) {
            // After two minutes without an end the child is killed and waited for, so that its
            // QProcess is not destroyed with a running child. The result keeps its -1.
            process.kill();
            process.waitForFinished();
            return result;
        }
    }
    // A crash also leaves an exit code behind, which could look like one of the expected statuses;
    // it must not be read.
    if (process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

tst_CompareCommand::Run tst_CompareCommand::runOnATerminal(const QString &rest)
{
    QProcess terminal;
    terminal.setWorkingDirectory(m_files.path());
    // -e makes script(1) exit with the command's own status, without which finish() would report
    // the status of script itself. -c hands the text to a shell, so the rest of the command line
    // may hold redirections, and the program's path is quoted in case it holds blanks. The
    // recording goes to /dev/null, since the terminal's text also arrives on standard output.
    terminal.start(QStringLiteral("script"),
                   {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                    QStringLiteral("'%1' compare %2").arg(QStringLiteral(VANTOREL_PROGRAM), rest),
                    QStringLiteral("/dev/null")});
    if (!terminal.waitForStarted()) {
        // qFail() records the failure but does not leave the function, so an empty Run is returned
        // as well.
        QTest::qFail("script (package bsdutils) is needed", __FILE__, __LINE__);
        return {};
    }
    terminal.closeWriteChannel();
    return finish(terminal);
}

tst_CompareCommand::Run tst_CompareCommand::runScript(const QString &script,
                                                      const QProcessEnvironment &environment)
{
    // The shell is needed for what QProcess arguments cannot express: redirections, closed
    // descriptors, pipelines, and file names with bytes that are not UTF-8, which bash builds from
    // $'\xe9'.
    QProcess process;
    QProcessEnvironment withProgram = environment;
    // Scripts call the program as "$V", in quotes, so its path needs no escaping inside the script
    // text.
    withProgram.insert(QStringLiteral("V"), QStringLiteral(VANTOREL_PROGRAM));
    process.setProcessEnvironment(withProgram);
    process.setWorkingDirectory(m_files.path());
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), expand(script)});
    if (!process.waitForStarted())
        return {};
    process.closeWriteChannel();
    return finish(process);
}

tst_CompareCommand::Run tst_CompareCommand::run(const QStringList &arguments,
                                                const QByteArray &input,
                                                const QProcessEnvironment &environment)
{
    const std::unique_ptr<QProcess> process = start(arguments, environment);
    if (!process->waitForStarted())
        return {};
    // QProcess buffers what is written and closes the channel only once all of it has gone out.
    // Closing also matters when the input is empty: a command that reads standard input then meets
    // its end instead of waiting for more.
    process->write(input);
    process->closeWriteChannel();
    return finish(*process);
}

void tst_CompareCommand::formats_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    const QStringList documents {QStringLiteral("one.html"), QStringLiteral("two.html")};
    QTest::newRow("default") << documents
                             << QByteArray("3 lines of document 1 (one.html) have no equal line in "
                                           "document 2 (two.html):\n"
                                           "only one\\ttab\nrepeat\\u0020\nrepeat\\u0020\n"
                                           "1 line of document 2 (two.html) has no equal line in "
                                           "document 1 (one.html):\n"
                                           "only two\\u00a0nbsp\n");
    // For programs each line comes unchanged after the number of its document and a tab. The text
    // may hold tabs of its own, as "only one\ttab" does, so only the first tab separates.
    QTest::newRow("lines") << QStringList {QStringLiteral("--format"), QStringLiteral("lines")}
            + documents
                           << QByteArray("1\tonly one\ttab\n1\trepeat \n1\trepeat \n"
                                         "2\tonly two\xc2\xa0nbsp\n");
    // The raw strings keep \t as the two characters of a JSON escape, while the no-break space is
    // expected as its plain UTF-8 bytes and therefore stands in an ordinary literal between them.
    // The whole text is compared, so the order of the keys counts too.
    QTest::newRow("json") << QStringList {QStringLiteral("--format=json")} + documents
                          << QByteArray(R"({"document1":{"count":3,"lines":[)"
                                        R"({"line":2,"text":"only one\ttab"},)"
                                        R"({"line":4,"text":"repeat "},{"line":5,"text":"repeat "}],)"
                                        R"("name":"one.html"},"document2":{"count":1,"lines":[)"
                                        R"({"line":2,"text":"only two)" "\xc2\xa0" R"(nbsp"}],)"
                                        R"("name":"two.html"},"status":1})" "\n");
    QTest::newRow("file:// address, lines")
        << QStringList {QStringLiteral("-f"), QStringLiteral("lines"),
                        QStringLiteral("file://{dir}/one.html"), QStringLiteral("two.html")}
        << QByteArray("1\tonly one\ttab\n1\trepeat \n1\trepeat \n2\tonly two\xc2\xa0nbsp\n");
}

void tst_CompareCommand::formats()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    for (QString &argument : arguments)
        argument = expand(argument);
    const Run result = run(arguments);
    // Standard error is compared first, so that a failing run shows its message and not merely a
    // wrong output.
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, expected);
    QCOMPARE(result.status, 1);
}

void tst_CompareCommand::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // The one sentence on standard error; none when empty.
    QTest::addColumn<QString>("message");

    // Lets the rows below use plain literals. The message is decoded as UTF-8, and an empty one
    // tells exitStatuses() to expect a silent standard error and some standard output.
    auto row = [](const char *name, QStringList arguments, int status, const char *message) {
        QTest::newRow(name) << arguments << status << QString::fromUtf8(message);
    };
    row("same lines", {"one.html", "one copy.html"}, 0, "");
    row("some line missing", {"one.html", "two.html"}, 1, "");
    row("names with blanks and letters beyond ASCII", {"two.html", "Übersicht ä.htm"}, 0, "");
    row("two addresses", {"{server}/one", "{server}/two"}, 1, "");
    // A message may be any part of the sentence, because the test looks for it anywhere after
    // "vantorel: ". Rows whose sentence holds details of the browser or the system give only the
    // part that is certain.
    row("missing file", {"one.html", "missing.html"}, 2,
        "Document 2, \"missing.html\", does not exist.");
    row("folder", {"folder", "one.html"}, 2, "Document 1, \"folder\", is a folder, not a file.");
    row("named pipe", {"pipe", "one.html"}, 2,
        "Document 1, \"pipe\", is not a regular file (it is a device, a pipe or a socket), not "
        "a page.");
    row("binary file", {"one.html", "picture.png"}, 2,
        "Document 2, \"picture.png\", holds binary data, not a page.");
    row("refused address", {"{refused}", "one.html"}, 2,
        "Document 1, \"{refused}\", could not be loaded: net::ERR_CONNECTION_REFUSED.");
    row("address of a kind that is not a page", {"one.html", "ftp://127.0.0.1/x"}, 2,
        "Document 2, \"ftp://127.0.0.1/x\", could not be read as a page (Cannot open");
    row("page not found", {"one.html", "{server}/missing"}, 2,
        "could not be loaded: the server answered with HTTP status 404.");
    // The bound is kept at 2 seconds because the row always waits it out in full.
    row("page that never finishes", {"--timeout", "2", "{server}/never", "one.html"}, 2,
        "/never within 2 seconds).");
    row("unknown option", {"--colour", "one.html", "two.html"}, 2, "Unknown option 'colour'.");
    row("empty pairs file", {"--pairs", "empty.tsv"}, 2, "The pairs file \"empty.tsv\" holds no pairs.");
    row("missing pairs file", {"--pairs", "none.tsv"}, 2, "The pairs file \"none.tsv\" cannot be read");
    row("page text of a missing file", {"--page-text", "missing.html"}, 2,
        "Document \"missing.html\", does not exist.");
}

void tst_CompareCommand::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    for (QString &argument : arguments)
        argument = expand(argument);
    const Run result = run(arguments);
    const QString errors = QString::fromUtf8(result.err);
    QCOMPARE(result.status, status);
    if (message.isEmpty()) {
        // Documents with equal lines still give output: both headings, with 0 lines each. A status
        // of 0 with nothing printed is thus a failure here.
        QCOMPARE(errors, QString());
        QVERIFY(!result.out.isEmpty());
    } else {
        // Exactly one line feed means one sentence: a second complaint, or a browser's own chatter
        // on standard error, fails the row.
        QVERIFY2(errors.startsWith(QLatin1String("vantorel: ")) && errors.contains(expand(message))
                     && errors.count(QLatin1Char('\n')) == 1,
                 qPrintable(errors));
    }
}

void tst_CompareCommand::pageTextIsThePageTextFile()
{
    TempFolderOverride temp;
    const QStringList documents {fixture(QStringLiteral("tricky1.html")), m_server.url("/one")};
    for (const QString &document : documents) {
        QString path = document;
        // The call replaces path, which went in as the document's address, with the name of the
        // text file it wrote; hence the copy of document. TempFolderOverride keeps that file away
        // from the real temporary folder.
        HTML::PageToTextFile(*m_form->WebBrowser1, path);
        const Run result = run({QStringLiteral("--page-text"), document});
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, TestFiles::read(path));
    }
}

void tst_CompareCommand::pairsWithOneBadPair_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    const QByteArray pairs = "one.html\ttwo.html\r\n"
                             "one.html two.html\n"
                             "\n"
                             "one.html\tone copy.html\n";
    TestFiles::write(fixture(QStringLiteral("pairs.tsv")), pairs);
    QTest::newRow("from a file") << QStringList {QStringLiteral("--pairs"), QStringLiteral("pairs.tsv")}
                                 << QByteArray();
    QTest::newRow("from standard input, json")
        << QStringList {QStringLiteral("--pairs"), QStringLiteral("-"), QStringLiteral("--format"),
                        QStringLiteral("json")}
        << pairs;
}

void tst_CompareCommand::pairsWithOneBadPair()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    const Run result = run(arguments, input);
    // The three pairs end with 1, 2 and 0, and the run reports the worst of them.
    QCOMPARE(result.status, 2);
    const QString errors = QString::fromUtf8(result.err);
    // Not a terminal: no progress, only the sentence about the bad pair.
    QVERIFY2(errors.startsWith(QLatin1String("vantorel: Pair 2 (line 2 of "))
                 && errors.contains(QLatin1String("has no tab between two documents."))
                 && errors.count(QLatin1Char('\n')) == 1,
             qPrintable(errors));
    // An empty input marks the row that reads the file and prints the default format; the other
    // row is checked as JSON. A new row has to keep to that pairing.
    if (input.isEmpty()) {
        const QString out = QString::fromUtf8(result.out);
        const qsizetype first = out.indexOf(QLatin1String("=== Pair 1 (line 1): one.html and two.html\n"
                                                          "3 lines of document 1 (one.html)"));
        const qsizetype second = out.indexOf(QLatin1String("=== Pair 2 (line 2): one.html two.html\n"
                                                           "(not compared: "));
        const qsizetype third = out.indexOf(
            QLatin1String("=== Pair 3 (line 4): one.html and one copy.html\n"
                          "0 lines of document 1 (one.html) have no equal line in document 2 (one "
                          "copy.html):\n0 lines of document 2"));
        // The first heading must open the output, and the bad pair keeps its place between the two
        // good ones instead of being left out or moved to the end.
        QVERIFY2(first == 0 && second > first && third > second, qPrintable(out));
        return;
    }
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    const int statuses[] = {1, 2, 0};
    const int fileLines[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject object = QJsonDocument::fromJson(lines.at(i)).object();
        // The default of -1 is needed because 0 is a real status: toInt() without it would take a
        // missing value for "no line differs", which is what pair 3 expects.
        QCOMPARE(object.value(QStringLiteral("status")).toInt(-1), statuses[i]);
        QCOMPARE(object.value(QStringLiteral("pair")).toInt(), i + 1);
        QCOMPARE(object.value(QStringLiteral("line")).toInt(), fileLines[i]);
    }
    QCOMPARE(QJsonDocument::fromJson(lines.at(0)).object()[QStringLiteral("document1")]
                 .toObject()[QStringLiteral("count")].toInt(),
             3);
}

void tst_CompareCommand::progressOnATerminal()
{
    // script(1) gives the command a terminal; without one, the pairs tests see no progress.
    TestFiles::write(fixture(QStringLiteral("two-pairs.tsv")),
                     "one.html\ttwo.html\none.html\tone copy.html\n");
    // The redirection is carried out by the shell inside script(1) and takes away standard output
    // only, so all that the terminal shows is the command's standard error.
    const Run result = runOnATerminal(QStringLiteral("--pairs two-pairs.tsv >/dev/null"));
    QCOMPARE(result.status, 1);
    const QString shown = QString::fromUtf8(result.out);
    // Each progress text follows a carriage return, which lets the next one overwrite it, and only
    // the last is ended by a line end. The \r before \n is optional because a terminal usually
    // turns a line feed into both.
    QVERIFY2(shown.contains(QRegularExpression(QStringLiteral(R"(\r1 of 2 pairs done, \d+\.\d s)")))
                 && shown.contains(QRegularExpression(QStringLiteral(R"(\r2 of 2 pairs done, \d+\.\d s\r?\n)"))),
             qPrintable(shown));
}

void tst_CompareCommand::writesNothingAndRunsBesideAnother()
{
    // Every place where a program might keep something is a fresh folder, and TEMP holds a
    // window's page text file.
    QTemporaryDir places;
    QVERIFY(places.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList variables {QStringLiteral("HOME"), QStringLiteral("TMPDIR"),
                                 QStringLiteral("TEMP"), QStringLiteral("XDG_CONFIG_HOME"),
                                 QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_DATA_HOME"),
                                 QStringLiteral("XDG_STATE_HOME"), QStringLiteral("XDG_RUNTIME_DIR")};
    // Each variable gets a folder of its own, so a file left behind also shows by its path which
    // setting led there.
    for (const QString &variable : variables) {
        const QString folder = places.filePath(variable);
        QVERIFY(QDir().mkpath(folder));
        environment.insert(variable, folder);
    }
    // A session's runtime folder is its user's alone.
    QVERIFY(QFile::setPermissions(places.filePath(QStringLiteral("XDG_RUNTIME_DIR")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner));
    const QString windowFile = places.filePath(QStringLiteral("TEMP/temp.txt"));
    TestFiles::write(windowFile, "the window's text\r\n");

    const std::unique_ptr<QProcess> comparing
        = start({QStringLiteral("--format"), QStringLiteral("lines"), QStringLiteral("one.html"),
                 QStringLiteral("two.html")},
                environment);
    // Started before the first process is waited for, so the two overlap and would disturb each
    // other through a shared profile or file. Both are then waited for in turn, whichever ends
    // first.
    const std::unique_ptr<QProcess> dumping
        = start({QStringLiteral("--page-text"), QStringLiteral("two.html")}, environment);
    const Run compared = finish(*comparing);
    const Run dumped = finish(*dumping);
    QCOMPARE(compared.status, 1);
    QCOMPARE(compared.out, QByteArray("1\tonly one\ttab\n1\trepeat \n1\trepeat \n"
                                      "2\tonly two\xc2\xa0nbsp\n"));
    QCOMPARE(dumped.status, 0);
    QCOMPARE(dumped.out, QByteArray("same\nonly two\xc2\xa0nbsp\r\n"));
    QCOMPARE(compared.err + dumped.err, QByteArray());

    QStringList written;
    // Hidden adds names with a leading dot, and System adds things such as sockets and pipes, so a
    // lock or a profile file cannot stay unnoticed. Empty folders are not listed and are therefore
    // allowed.
    QDirIterator it(places.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        written << QDir(places.path()).relativeFilePath(it.next());
    QCOMPARE(written, QStringList {QStringLiteral("TEMP/temp.txt")});
    // The window's file must be unchanged, not merely present: a command that reused that name for
    // its own page text would still leave one file there.
    QCOMPARE(TestFiles::read(windowFile), QByteArray("the window's text\r\n"));
}

void tst_CompareCommand::sameAsTheWindow_data()
{
    // Each row needs documents that differ, since sameAsTheWindow() expects a status of 1.
    QTest::addColumn<QString>("document1");
    QTest::addColumn<QString>("document2");
    const QString samples = QStringLiteral(VANTOREL_PROGRAM_DATA "/Samples/");
    QTest::newRow("the two samples") << samples + "sample1.htm" << samples + "sample2.htm";
    QTest::newRow("two fixtures") << "{dir}/one.html" << "{dir}/two.html";
    QTest::newRow("a file and an address") << "{dir}/tricky1.html" << "{server}/tricky2";
    QTest::newRow("an address and a file") << "{server}/one" << "{dir}/tricky1.html";
    QTest::newRow("page text that reads as rich text") << "{dir}/rich.html" << "{dir}/two.html";
}

void tst_CompareCommand::sameAsTheWindow()
{
    QFETCH(QString, document1);
    QFETCH(QString, document2);
    const QString documents[2] = {expand(document1), expand(document2)};

    // The window: each document loaded by its button, then "Find Differences".
    TempFolderOverride temp;
    {
        ScriptedDialogs dialogs;
        for (int i = 0; i < 2; ++i) {
            const bool address = documents[i].startsWith(QLatin1String("http"));
            if (address)
                dialogs.answerInput(documents[i]);
            else
                dialogs.answerFiles({documents[i]});
            QPushButton *button = address ? (i == 0 ? m_form->PushButton6 : m_form->PushButton7)
                                          : (i == 0 ? m_form->PushButton3 : m_form->PushButton4);
            button->click();
        }
        m_form->PushButton1->click();
        // A message box would mean that the window could not load or compare something, and the
        // panes would then hold nothing worth comparing. The scripted answers end with this block,
        // before the command runs.
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messageTexts().join('|')));
    }

    // The lines exactly as the command prints them for programs, and their numbers from the JSON
    // (whose texts Qt's own JSON reader would not give back unchanged: it drops a U+FEFF).
    const Run lines = run({QStringLiteral("--format"), QStringLiteral("lines"), documents[0],
                           documents[1]});
    const Run json = run({QStringLiteral("--format"), QStringLiteral("json"), documents[0],
                          documents[1]});
    QCOMPARE(lines.err + json.err, QByteArray());
    QCOMPARE(lines.status, 1);
    QCOMPARE(json.status, 1);
    // The difference panes, as the lines format prints them.
    QStringList texts[2];
    QString expected;
    for (int document = 1; document <= 2; ++document) {
        // Every line in a difference pane ends with a carriage return, so the last piece after the
        // split has to be empty: "a\rb\r" gives "a", "b" and "". That piece is checked and
        // removed, which also turns an empty pane into an empty list.
        texts[document - 1] = m_form->differencePane(document)->Text().split(QChar(13));
        QCOMPARE(texts[document - 1].takeLast(), QString());
        for (const QString &text : std::as_const(texts[document - 1]))
            expected += QStringLiteral("%1\t%2\n").arg(document).arg(text);
    }
    QCOMPARE(QString::fromUtf8(lines.out), expected);
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    for (int document = 1; document <= 2; ++document) {
        // Each line is where the command says it is in the pane's text.
        const QJsonArray numbers = object.value(QStringLiteral("document%1").arg(document))
                                       .toObject()
                                       .value(QStringLiteral("lines"))
                                       .toArray();
        // The sizes must agree first, because the loop below uses one index for both lists.
        QCOMPARE(numbers.size(), texts[document - 1].size());
        const QString paneText = m_form->fullTextPane(document)->Text();
        const auto spans = LineDifferences::cutLines(paneText);
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            // The numbers start at 1 and the spans at 0, hence number - 1 below. A missing "line"
            // reads as 0 and fails the range check before it can be used as an index.
            const int number = numbers.at(i)[QStringLiteral("line")].toInt();
            QVERIFY(number >= 1 && number <= int(spans.size()));
            const auto &span = spans[std::size_t(number - 1)];
            // The number is checked through the text it leads to: the span cut from the full pane
            // must be the very line shown as a difference. Among repeated lines this cannot tell
            // one from another, but the formats rows fix the numbers 4 and 5 for those.
            QCOMPARE(paneText.mid(span.start, span.length), texts[document - 1].at(i));
        }
    }
}

void tst_CompareCommand::asAUnixToolExpects_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    // Standard error, whole.
    QTest::addColumn<QString>("err");

    const QByteArray oneAndTwo
        = "1\tonly one\ttab\n1\trepeat \n1\trepeat \n2\tonly two\xc2\xa0nbsp\n";
    // The scripts are raw strings, so their backslashes reach bash, which turns them into bytes
    // itself, while the expected texts are ordinary literals whose escapes C++ resolves.
    auto row = [](const char *name, const char *script, int status, const QByteArray &out,
                  const char *err) {
        QTest::newRow(name) << QString::fromUtf8(script) << status << out << QString::fromUtf8(err);
    };

    // Standard output that cannot be written is trouble, told once; a reader that goes away is
    // not.
    row("page text to a full disk", R"("$V" compare --page-text one.html >/dev/full)", 2, "",
        "vantorel: standard output: No space left on device\n");
    row("comparison to a full disk", R"("$V" compare one.html two.html >/dev/full)", 2, "",
        "vantorel: standard output: No space left on device\n");
    // Two pairs would each have output to write, yet the expected error is a single sentence.
    row("pairs to a full disk",
        R"(printf 'one.html\ttwo.html\none.html\ttwo.html\n' | "$V" compare --pairs - >/dev/full)",
        2, "", "vantorel: standard output: No space left on device\n");
    row("comparison to a closed standard output", R"("$V" compare one.html two.html >&-)", 2, "",
        "vantorel: standard output: Bad file descriptor\n");
    row("help to a full disk", R"("$V" --help >/dev/full)", 2, "",
        "vantorel: standard output: No space left on device\n");
    row("a reader that goes away",
        R"("$V" compare --page-text long.html | head -c 10; exit ${PIPESTATUS[0]})", 0,
        "line 0\nlin", "");

    // Any name the file system holds opens, and is shown readably.
    row("a name that is not UTF-8", R"("$V" compare -f lines one.html $'caf\xe9.html')", 1,
        oneAndTwo, "");
    row("a name that is not UTF-8, as a file:// address",
        R"("$V" compare -f lines one.html "file://$PWD/caf%E9.html")", 1, oneAndTwo, "");
    // With --pairs each record begins with the pair's number, then the document's, then the line.
    // The pair is number 1 although it stands on the second line, because the comment takes no
    // number. printf writes the byte \xe9 as octal 351.
    row("a name that is not UTF-8 in a pairs file, after a comment line",
        R"(printf '# the pairs\none.html\tcaf\351.html\n' | "$V" compare -f lines --pairs -)", 1,
        "1\t1\tonly one\ttab\n1\t1\trepeat \n1\t1\trepeat \n1\t2\tonly two\xc2\xa0nbsp\n", "");
    row("names in headings", R"("$V" compare two.html $'caf\xe9.html')", 0,
        "0 lines of document 1 (two.html) have no equal line in document 2 (caf\\xE9.html):\n"
        "0 lines of document 2 (caf\\xE9.html) have no equal line in document 1 (two.html):\n",
        "");
    row("control characters in a heading", R"("$V" compare $'tab\there\x01.html' two.html)", 0,
        "0 lines of document 1 (tab\\there\\u0001.html) have no equal line in document 2 "
        "(two.html):\n0 lines of document 2 (two.html) have no equal line in document 1 "
        "(tab\\there\\u0001.html):\n",
        "");
    row("a missing name that is not UTF-8", R"("$V" compare one.html $'gone\xe9.html')", 2, "",
        "vantorel: Document 2, \"gone\\xE9.html\", does not exist.\n");
    row("control characters in a message", R"("$V" compare one.html $'gone\x1b[2J\n.html')", 2, "",
        "vantorel: Document 2, \"gone\\u001b[2J\\u000a.html\", does not exist.\n");

    // Standard input, pipes and the null device are documents.
    row("standard input", R"("$V" compare -f lines - two.html <one.html)", 1, oneAndTwo, "");
    // These pipes have a writer and are read, unlike the named pipe that exitStatuses_data()
    // expects to be refused.
    row("a pipe from process substitution",
        R"("$V" compare -f lines <(cat one.html) <(cat two.html))", 1, oneAndTwo, "");
    // The null device reads as an empty page, so both lines of two.html are left without an equal
    // and document 1 has none to report.
    row("the null device", R"("$V" compare -f lines /dev/null two.html)", 1,
        "2\tsame\n2\tonly two\xc2\xa0nbsp\n", "");
    // Standard input can be read only once. Were it read again for the second document, that one
    // would be empty and the status would be 1.
    row("standard input twice is one document", R"("$V" compare -f lines - - <one.html)", 0, "",
        "");
    row("page text of standard input", R"("$V" compare --page-text - <two.html)", 0,
        "same\nonly two\xc2\xa0nbsp\r\n", "");
    row("binary standard input", R"("$V" compare - one.html <picture.png)", 2, "",
        "vantorel: Document 1, \"-\", holds binary data, not a page.\n");
    // printf needs the -- because its format begins with a dash. The pair still gets its heading
    // in the output, with the reason below it, and the same sentence goes to standard error.
    row("standard input that holds the pairs is no document",
        R"(printf -- '-\tone.html\n' | "$V" compare --pairs -)", 2,
        "=== Pair 1 (line 1): - and one.html\n(not compared: Pair 1 (line 1 of standard input) "
        "names standard input, which holds the pairs.)\n\n",
        "vantorel: Pair 1 (line 1 of standard input) names standard input, which holds the "
        "pairs.\n");

    // The bounds on a load.
    row("a load bound in all", R"("$V" compare --timeout 300 --max-time 2 {server}/never one.html)",
        2, "",
        "vantorel: Document 1, \"{server}/never\", did not finish loading within 2 seconds in "
        "all.\n");
    row("a timeout above the cap", R"("$V" compare --timeout 400 one.html two.html)", 2, "",
        "vantorel: The timeout must be a whole number of seconds from 1 to 300 (the longest that "
        "a load may take), not '400'. Try 'vantorel compare --help'.\n");

    // Lines ended by NUL: a line that holds a line feed stays one record.
    row("lines ended by NUL", R"("$V" compare -f lines -z one.html two.html)", 1,
        QByteArray(oneAndTwo).replace('\n', '\0'), "");
    // U+2028 inside a line of tricky1.html is printed as a line feed, so only the NUL shows where
    // the record ends. The 9 characters are 1, tab, a, line feed, b, the bar put in for NUL, 1,
    // tab and c. The expected 0 is the status of head, not of the comparison.
    row("a line separator in a NUL-ended line",
        R"("$V" compare -f lines -z tricky1.html tricky2.html | tr '\0' '|' | head -c 9)", 0,
        "1\ta\nb|1\tc", "");
}

void tst_CompareCommand::asAUnixToolExpects()
{
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    const Run result = runScript(script);
    // The error may name the server's address, so it is expanded like the script.
    QCOMPARE(QString::fromUtf8(result.err), expand(err));
    QCOMPARE(result.out, out);
    QCOMPARE(result.status, status);
}

void tst_CompareCommand::pairsAreWrittenAsTheyEnd()
{
    // The third pair never ends: the first two must reach the pipe meanwhile, and stay when the
    // run is ended.
    TestFiles::write(fixture(QStringLiteral("slow-pairs.tsv")),
                     expand(QStringLiteral("one.html\ttwo.html\none.html\tone copy.html\n"
                                           "{server}/never\tone.html\n"))
                         .toUtf8());
    // With a timeout of 300 seconds the third pair is still loading when the wait of at most 120
    // seconds below is over, so the two results cannot have been written merely because the run
    // came to its end.
    const std::unique_ptr<QProcess> process = start(
        {QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--timeout"),
         QStringLiteral("300"), QStringLiteral("--pairs"), QStringLiteral("slow-pairs.tsv")},
        QProcessEnvironment::systemEnvironment());
    QVERIFY(process->waitForStarted());
    QByteArray out;
    const QDeadlineTimer deadline(120000);
    QSignalSpy arrived(process.get(), &QProcess::readyReadStandardOutput);
    while (out.count('\n') < 2 && !deadline.hasExpired()
           && process->state() == QProcess::Running) {
        // Waits in the event loop for at most a second, then the loop looks again at the deadline
        // and at whether the process still runs. One signal may bring part of a line or several
        // lines, so the line feeds are counted, not the signals.
        arrived.wait(1000);
        out += process->readAllStandardOutput();
    }
    QVERIFY2(out.count('\n') >= 2, out.constData());
    process->terminate();
    QVERIFY(process->waitForFinished(30000));
    // Whatever arrived between the last read and the end is added, so that a third record or a
    // torn line would show in the count below.
    out += process->readAllStandardOutput();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject object = QJsonDocument::fromJson(lines.at(i)).object();
        QCOMPARE(object.value(QStringLiteral("pair")).toInt(), i + 1);
        QCOMPARE(object.value(QStringLiteral("status")).toInt(-1), i == 0 ? 1 : 0);
    }
}

void tst_CompareCommand::progressIsClearedBeforeOtherOutput()
{
    // Standard output and standard error on one terminal, with results and a message between
    // the progress lines.
    TestFiles::write(fixture(QStringLiteral("three-pairs.tsv")),
                     "one.html\ttwo.html\none.html missing.html\none.html\tone copy.html\n");
    const Run result = runOnATerminal(QStringLiteral("--pairs three-pairs.tsv"));
    QCOMPARE(result.status, 2);
    const QString shown = QString::fromUtf8(result.out);
    QVERIFY2(shown.contains(QLatin1String("=== Pair 3 (line 3)"))
                 && shown.contains(QLatin1String("vantorel: Pair 2 (line 2 of")),
             qPrintable(shown));
    // Each progress line is cleared by a carriage return, or ends the run with a line end.
    const QRegularExpression progress(
        QStringLiteral(R"(\d of 3 pairs done, \d+\.\d s([^\r]|\r[^\r\n ]))"));
    QVERIFY2(!shown.contains(progress), qPrintable(shown));
    QVERIFY2(shown.contains(
                 QRegularExpression(QStringLiteral(R"(\r3 of 3 pairs done, \d+\.\d s\r?\n$)"))),
             qPrintable(shown));
}

void tst_CompareCommand::windowWithoutADisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");

    // A display number where no X server listens.
    int unused = 90;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused)))
        ++unused;
    QTest::newRow("no display at all") << QString() << QString();
    QTest::newRow("a display that no server serves")
        << QStringLiteral(":%1").arg(unused) << QString();
    QTest::newRow("X asked for, without a display") << QString() << QStringLiteral("xcb");
}

void tst_CompareCommand::windowWithoutADisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These variables come from the session that runs the tests, and one such as
    // QT_QPA_PLATFORM=offscreen would let the window open after all. Each row then sets only what
    // it names, an empty value meaning that the variable stays unset.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QLatin1String(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Without the word "compare" the program opens its window, and it must refuse with a status
    // and a sentence instead of being aborted by Qt.
    const Run result = runScript(QStringLiteral(R"("$V" one.html two.html)"), environment);
    QCOMPARE(QString::fromUtf8(result.err),
             QStringLiteral("vantorel: There is no display to open a window on; 'vantorel "
                            "compare' compares documents without one.\n"));
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.status, 2);
}

QString tst_CompareCommand::writeMixedPairs()
{
    // The server begins this page and does not finish it, unlike /never, which gets no answer at
    // all. The command has to give up on both.
    LoopbackServer::Answer stall = LoopbackServer::page(page("<p>first part"));
    stall.kind = LoopbackServer::Answer::Kind::Stall;
    m_server.route("/stall", stall);
    const QString name = QStringLiteral("mixed-pairs.tsv");
    // The comment line takes no number, which leaves 12 pairs. Pairs 1, 4, 5, 6, 9 and 11 cannot
    // be compared, 2, 7, 8 and 12 differ, and 3 and 10 are equal. Callers rely on these numbers: 6
    // errors, 4 failures, 12 tests, and 13 as the first shard that takes nothing. A line added or
    // removed here changes them all.
    TestFiles::write(fixture(name),
                     expand(QStringLiteral("{server}/never\tone.html\n"
                                           "one.html\ttwo.html\n"
                                           "# a comment\n"
                                           "one.html\tone copy.html\n"
                                           "missing.html\tone.html\n"
                                           "one.html\t{server}/missing\n"
                                           "a line without a tab\n"
                                           "{server}/one\t{server}/two\n"
                                           "tricky1.html\ttricky2.html\n"
                                           "one.html\t{server}/stall\n"
                                           "two.html\tÜbersicht ä.htm\n"
                                           "picture.png\tone.html\n"
                                           "two.html\tone.html\n"))
                         .toUtf8());
    // The bare name is enough, because the children run in the fixtures' folder.
    return name;
}

void tst_CompareCommand::jobsGiveTheSameOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("jobs");
    QTest::newRow("default format, 4 pages") << QStringList() << "4";
    QTest::newRow("json, 3 pages") << QStringList {QStringLiteral("--format=json")} << "3";
    QTest::newRow("lines ended by NUL, 8 pages")
        << QStringList {QStringLiteral("--format=lines"), QStringLiteral("-z")} << "8";
    QTest::newRow("junit, 2 pages") << QStringList {QStringLiteral("--format=junit")} << "2";
}

void tst_CompareCommand::jobsGiveTheSameOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, jobs);
    arguments << QStringLiteral("--timeout") << QStringLiteral("2") << QStringLiteral("--pairs")
              << writeMixedPairs();
    // The run with one page at a time sets the standard. With several at once the first pair waits
    // out its timeout while later ones are done, so equal outputs show that results are held back
    // until their turn.
    const Run one = run(arguments + QStringList {QStringLiteral("--jobs"), QStringLiteral("1")});
    const Run many = run(arguments + QStringList {QStringLiteral("--jobs"), jobs});
    QCOMPARE(one.status, 2);
    QCOMPARE(many.status, one.status);
    // JUnit tells how long each comparison took, and when and where the run was.
    const QRegularExpression times(QStringLiteral(R"( (time|timestamp)="[^"]*")"));
    QCOMPARE(QString::fromUtf8(many.out).remove(times), QString::fromUtf8(one.out).remove(times));
    QCOMPARE(many.err, one.err);
    // Every pair is there, the troubles among them.
    QCOMPARE(one.err.count('\n'), 6);
    // The keys are sorted, so "name" can come first only when there is no "count" or "lines"
    // before it: a document that did not load is given by its name alone. For the other formats
    // the expected start is empty, which any output begins with.
    const QByteArray expectedStart = arguments.contains(QStringLiteral("--format=json"))
        ? "{\"document1\":{\"name\":\"" + m_server.url("/never").toUtf8()
        : QByteArray();
    QVERIFY2(one.out.startsWith(expectedStart), one.out.left(200).constData());
}

void tst_CompareCommand::shardsMakeTheWhole_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("shards");
    QTest::newRow("json, 2 shards") << "json" << 2;
    QTest::newRow("lines, 5 shards") << "lines" << 5;
    QTest::newRow("junit, 3 shards") << "junit" << 3;
}

void tst_CompareCommand::shardsMakeTheWhole()
{
    QFETCH(QString, format);
    QFETCH(int, shards);
    QStringList arguments {QStringLiteral("--format"),  format,
                           QStringLiteral("--timeout"), QStringLiteral("2"),
                           QStringLiteral("--pairs"),   writeMixedPairs()};
    // Lines end with NUL: a page's line may hold a line feed.
    if (format == QLatin1String("lines"))
        arguments << QStringLiteral("-z");
    // A record of the output and the pair it belongs to.
    const auto records = [&](const QByteArray &out) {
        QList<QPair<int, QByteArray>> list;
        if (format == QLatin1String("junit")) {
            // A test case is either closed at once or has content up to its end tag; both
            // quantifiers are lazy, so a match cannot run on into the next case. The time is taken
            // out because it differs from run to run.
            const QRegularExpression testCase(
                QStringLiteral(R"(<testcase name="Pair (\d+) [^"]*"[^>]*?(/>|>.*?</testcase>))"),
                QRegularExpression::DotMatchesEverythingOption);
            const QRegularExpression time(QStringLiteral(R"( time="[^"]*")"));
            for (const QRegularExpressionMatch &match :
                 testCase.globalMatch(QString::fromUtf8(out)))
                list.append({match.captured(1).toInt(), match.captured(0).remove(time).toUtf8()});
            return list;
        }
        for (const QByteArray &line : out.split(format == QLatin1String("json") ? '\n' : '\0')) {
            // The last separator leaves an empty piece behind, which is no record.
            if (line.isEmpty())
                continue;
            const int pair = format == QLatin1String("json")
                ? QJsonDocument::fromJson(line).object().value(QStringLiteral("pair")).toInt()
                : line.left(line.indexOf('\t')).toInt();
            list.append({pair, line});
        }
        return list;
    };
    const Run whole = run(arguments);
    QList<QPair<int, QByteArray>> union_;
    int worst = 0;
    for (int k = 1; k <= shards; ++k) {
        const Run shard = run(
            arguments
            + QStringList {QStringLiteral("--shard"), QStringLiteral("%1/%2").arg(k).arg(shards)});
        // std::max() below would hide the -1 of a shard that crashed or hung behind the 0 it
        // starts from.
        QVERIFY(shard.status >= 0);
        const QList<QPair<int, QByteArray>> taken = records(shard.out);
        // Pairs are dealt out in turn and keep their numbers from the whole file: of 5 shards, the
        // second takes pairs 2, 7 and 12, since (7 - 1) % 5 is 1.
        for (const auto &record : taken)
            QVERIFY2((record.first - 1) % shards == k - 1, record.second.constData());
        union_ += taken;
        worst = std::max(worst, shard.status);
    }
    // The shards follow one another in the union, so the pairs come as 1, 6, 11, 2, 7 and so on.
    // The sort must be stable: in the lines format one pair has several records, and their order
    // is part of what is compared.
    std::stable_sort(union_.begin(), union_.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QCOMPARE(union_, records(whole.out));
    // Two empty lists would also be equal, for example if the patterns above no longer fitted the
    // output.
    QCOMPARE(union_.isEmpty(), false);
    QCOMPARE(worst, whole.status);
    // More shards than pairs: a shard that takes none has nothing to compare.
    const Run none = run(arguments + QStringList {QStringLiteral("--shard=13/13")});
    // A shard without work is no failure, so a fixed number of shards can be used for pairs files
    // of any length; the note on standard error tells why nothing was printed.
    QCOMPARE(none.status, 0);
    QVERIFY2(none.err.contains("takes none of the 12 pairs"), none.err.constData());
    QCOMPARE(records(none.out), (QList<QPair<int, QByteArray>>()));
}

void tst_CompareCommand::reportsOfPairs()
{
    const QString pairs = writeMixedPairs();
    // The report goes to a file; standard output holds the JUnit XML, valid against the schema.
    const Run result = run({QStringLiteral("--format=junit"), QStringLiteral("--timeout=2"),
                            QStringLiteral("--report"), QStringLiteral("report.html"),
                            QStringLiteral("--pairs"), pairs});
    QCOMPARE(result.status, 2);
    TestFiles::write(fixture(QStringLiteral("junit.xml")), result.out);
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--schema"),
                   QStringLiteral(VANTOREL_TEST_DATA "/junit/junit.xsd"),
                   fixture(QStringLiteral("junit.xml"))});
    // A missing tool is reported by its package name, so it is not mistaken for a report that
    // breaks the schema.
    QVERIFY2(xmllint.waitForStarted(), "xmllint (package libxml2-utils) is needed");
    QVERIFY(xmllint.waitForFinished(60000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
    // Differing pairs count as failures and pairs that could not be compared as errors; the two
    // remaining pairs, 3 and 10, are equal.
    QVERIFY2(result.out.contains(R"(tests="12" failures="4" errors="6")"), result.out.constData());
    const QByteArray html = TestFiles::read(fixture(QStringLiteral("report.html")));
    QVERIFY2(html.startsWith("<!DOCTYPE html>"), html.left(200).constData());
    // The table has one linked row for each pair, those that could not be compared included.
    QCOMPARE(html.count("<tr><td><a href=\"#p"), 12);

    // A report that cannot be written is trouble, told, and takes nothing from the results.
    const Run unwritable = run({QStringLiteral("--format=json"), QStringLiteral("--report"),
                                QStringLiteral("no such folder/report.html"),
                                QStringLiteral("one.html"), QStringLiteral("one copy.html")});
    QCOMPARE(unwritable.status, 2);
    QVERIFY2(unwritable.err.startsWith("vantorel: The report \"no such folder/report.html\" could "
                                       "not be written: "),
             unwritable.err.constData());
    // The result still says 0, since the documents are equal; only the exit status carries the
    // trouble with the report. The default of -1 keeps a missing status from passing for that 0.
    QCOMPARE(
        QJsonDocument::fromJson(unwritable.out).object().value(QStringLiteral("status")).toInt(-1),
        0);
}

// The class is declared in this source file and not in a header, so the output of moc has to be
// included after it, or its meta-object would be missing at link time.
QTEST_MAIN(tst_CompareCommand)
#include "tst_compare_command.moc"
