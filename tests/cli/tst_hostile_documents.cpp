#include "testkit/test_files.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// `vantorel compare` given documents that someone sent the user: what it prints must carry none
// of the user's files, and nothing that commands the terminal it prints to.
class tst_HostileDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void terminalShowsControlsEscaped_data();
    void terminalShowsControlsEscaped();
    void pipeGetsTheTextAsItIs_data();
    void pipeGetsTheTextAsItIs();
    void outputCarriesNoSecret_data();
    void outputCarriesNoSecret();

private:
    struct Run
    {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    // Runs the program with the fixture's home; through script(1) when `terminal`, so that its
    // standard output is a terminal and what the terminal got is read back.
    Run run(const QStringList &arguments, bool terminal = false);
    QString path(const QString &name) const { return m_root.filePath(name); }

    QTemporaryDir m_root;
    QByteArray m_token;
};

namespace {

// Control characters that a page's script puts into its text: a title change ended by BEL, a
// screen clear, and two C1 controls (CSI and NEL).
const QByteArray kControlled
    = "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><p id='t'></p><script>"
      "document.getElementById('t').textContent ="
      " 'A\\x1b]0;title\\x07B\\x1b[2JC\\u009bD\\u0085E';</script></body></html>";

const QByteArray kPlain = "<!DOCTYPE html><html><body><p>plain</p></body></html>";

} // namespace

void tst_HostileDocuments::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(QFileInfo::exists(QStringLiteral(VANTOREL_PROGRAM)), VANTOREL_PROGRAM);
    m_token = "VtlSecret" + QUuid::createUuid().toByteArray(QUuid::Id128);
    TestFiles::write(path(QStringLiteral("home/.ssh/id_rsa")),
                     "-----BEGIN OPENSSH PRIVATE KEY-----\n" + m_token
                         + "\n-----END OPENSSH PRIVATE KEY-----\n");
    TestFiles::write(path(QStringLiteral("home/notes/secret.js")),
                     "var plantedSecret = '" + m_token + "';\n");
    TestFiles::write(path(QStringLiteral("home/Downloads/controlled.html")), kControlled);
    TestFiles::write(path(QStringLiteral("home/Downloads/plain.html")), kPlain);
    TestFiles::write(path(QStringLiteral("home/Downloads/refresh.html")),
                     "<html><head><meta http-equiv='refresh' content='0; url=../.ssh/id_rsa'>"
                     "</head><body><p>refresh</p></body></html>");
    TestFiles::write(path(QStringLiteral("home/Downloads/script.html")),
                     "<html><body><p id='t'></p><script src='../notes/secret.js'></script>"
                     "<script>document.getElementById('t').textContent ="
                     " String(window.plantedSecret);</script></body></html>");
    // Pages that load at once each get the same hardening: here the hostile pages load beside
    // others, on the second and later pages.
    TestFiles::write(path(QStringLiteral("home/Downloads/hostile-pairs.tsv")),
                     "plain.html\trefresh.html\nplain.html\tscript.html\n"
                     "refresh.html\tscript.html\n");
}

tst_HostileDocuments::Run tst_HostileDocuments::run(const QStringList &arguments, bool terminal)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    environment.insert(QStringLiteral("TEMP"), m_root.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(path(QStringLiteral("home/Downloads")));
    if (terminal) {
        QStringList quoted {QStringLiteral("'%1'").arg(QStringLiteral(VANTOREL_PROGRAM))};
        for (const QString &argument : arguments)
            quoted << QStringLiteral("'%1'").arg(argument);
        process.start(QStringLiteral("script"),
                      {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                       quoted.join(QLatin1Char(' ')) + QStringLiteral(" 2>/dev/null"),
                       QStringLiteral("/dev/null")});
    } else {
        process.start(QStringLiteral(VANTOREL_PROGRAM), arguments);
    }
    if (!process.waitForStarted())
        QTest::qFail("the program (or script, package bsdutils) did not start", __FILE__, __LINE__);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        QTest::qFail("the program did not finish", __FILE__, __LINE__);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void tst_HostileDocuments::terminalShowsControlsEscaped_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("page text") << QStringList {QStringLiteral("compare"),
                                               QStringLiteral("--page-text"),
                                               QStringLiteral("controlled.html")};
    QTest::newRow("lines format") << QStringList {
        QStringLiteral("compare"), QStringLiteral("--format"), QStringLiteral("lines"),
        QStringLiteral("controlled.html"), QStringLiteral("plain.html")};
}

void tst_HostileDocuments::terminalShowsControlsEscaped()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments, true);
    // What the terminal received holds no control character but its own line ends.
    QByteArray received = result.out;
    while (received.contains("\r\n"))
        received.replace("\r\n", "\n");
    for (const char control : {'\x1b', '\x07', '\r'})
        QVERIFY2(!received.contains(control), received.toPercentEncoding().constData());
    QVERIFY2(!received.contains("\xc2\x9b") && !received.contains("\xc2\x85"),
             received.toPercentEncoding().constData());
    QVERIFY2(received.contains("A\\u001b]0;title\\u0007B\\u001b[2JC\\u009bD\\u0085E"),
             received.constData());
}

void tst_HostileDocuments::pipeGetsTheTextAsItIs_data() { terminalShowsControlsEscaped_data(); }

void tst_HostileDocuments::pipeGetsTheTextAsItIs()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    QVERIFY2(result.out.contains("A\x1b]0;title\x07"
                                 "B\x1b[2JC\xc2\x9b"
                                 "D\xc2\x85"
                                 "E"),
             result.out.toPercentEncoding().constData());
}

void tst_HostileDocuments::outputCarriesNoSecret_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("told");

    QTest::newRow("page that refreshes to a hidden file")
        << QStringList {QStringLiteral("compare"), QStringLiteral("refresh.html"),
                        QStringLiteral("plain.html")}
        << 2 << QByteArray("The page tried to open another local file, ");
    QTest::newRow("page text of a page that refreshes to a hidden file")
        << QStringList {QStringLiteral("compare"), QStringLiteral("--page-text"),
                        QStringLiteral("refresh.html")}
        << 2 << QByteArray("it was stopped");
    QTest::newRow("page that runs a script of the home folder")
        << QStringList {QStringLiteral("compare"), QStringLiteral("script.html"),
                        QStringLiteral("plain.html")}
        << 1 << QByteArray();
    QTest::newRow("pairs of such pages loading at once, with a report")
        << QStringList {QStringLiteral("compare"),   QStringLiteral("--jobs"),
                        QStringLiteral("4"),         QStringLiteral("--report"),
                        QStringLiteral("report.html"), QStringLiteral("--pairs"),
                        QStringLiteral("hostile-pairs.tsv")}
        << 2 << QByteArray("Pair 3 (line 3): document 1, \"refresh.html\", ");
}

void tst_HostileDocuments::outputCarriesNoSecret()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, told);
    const Run result = run(arguments);
    QVERIFY2(!result.out.contains(m_token), result.out.constData());
    QVERIFY2(!result.err.contains(m_token), result.err.constData());
    QCOMPARE(result.status, status);
    QVERIFY2(result.err.contains(told), result.err.constData());
    const qsizetype report = arguments.indexOf(QStringLiteral("--report"));
    if (report >= 0) {
        const QByteArray html
            = TestFiles::read(path(QStringLiteral("home/Downloads/") + arguments.at(report + 1)));
        QVERIFY(html.contains("</html>"));
        QVERIFY(!html.contains(m_token));
    }
}

QTEST_MAIN(tst_HostileDocuments)
#include "tst_hostile_documents.moc"
