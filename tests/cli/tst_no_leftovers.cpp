#include "testkit/loopback_server.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

// A run leaves nothing behind but what the README says it keeps, however it ends: no copy of a
// stream after a signal (and none of a killed run after the next start), no body of a download
// that a page started, no cache or dialog history under the home folder after a window run.
// Each run gets a home, a runtime folder and a temporary folder of its own.

namespace {

const QByteArray kPlain = "<!DOCTYPE html><html><body><p>plain</p></body></html>\n";
// A page whose script never ends: the run stays busy with it until the load's bound.
const QByteArray kBusy
    = "<!DOCTYPE html><html><body><p>busy</p><script>for (;;) {}</script></body></html>\n";

// Every file and folder under `folder`, hidden ones included, as paths relative to it.
QSet<QString> entriesUnder(const QString &folder)
{
    QSet<QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.insert(QDir(folder).relativeFilePath(it.next()));
    return entries;
}

QString listed(const QSet<QString> &entries)
{
    QStringList names = entries.values();
    names.sort();
    return names.join(QLatin1Char(' '));
}

} // namespace

class tst_NoLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void streamCopyGoesWithTheRun_data();
    void streamCopyGoesWithTheRun();
    void anotherRunKeepsALiveRunsCopy();
    void downloadLeavesNothing_data();
    void downloadLeavesNothing();
    void windowRunKeepsNothingUnderHome();

private:
    QString path(const QString &name) const { return m_root.filePath(name); }
    // The folder of the stream copies (the private folder in the runtime folder).
    QString copies() const { return path(QStringLiteral("runtime/vantorel")); }
    QStringList copyFolders() const
    {
        return QDir(copies()).entryList({QStringLiteral("stream-*")},
                                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Starts the program in the fixture's environment, with `input` on its standard input.
    void start(QProcess &program, const QStringList &arguments, const QByteArray &input = {});
    // Runs the program to its end, letting the test's loopback server answer meanwhile.
    int runToEnd(const QStringList &arguments, const QByteArray &input = {});
    // Waits until a copy of a stream is there.
    bool waitForCopy() const;

    QTemporaryDir m_root;
};

void tst_NoLeftovers::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(QFileInfo::exists(QStringLiteral(VANTOREL_PROGRAM)), VANTOREL_PROGRAM);
    TestFiles::write(path(QStringLiteral("pages/plain.html")), kPlain);
    // The window's start-up ping finds the machine online, so that no warning waits for an answer.
    const QString ping = path(QStringLiteral("bin/ping"));
    TestFiles::write(ping,
                     "#!/bin/sh\necho '64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.1 ms'\n");
    QVERIFY(QFile::setPermissions(ping,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther));
}

void tst_NoLeftovers::init()
{
    for (const char *folder : {"home", "runtime", "tmp"}) {
        const QString name = path(QString::fromLatin1(folder));
        QDir(name).removeRecursively();
        QVERIFY(QDir().mkpath(name));
        QVERIFY(::chmod(QFile::encodeName(name).constData(), 0700) == 0);
    }
}

void tst_NoLeftovers::start(QProcess &program, const QStringList &arguments,
                            const QByteArray &input)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
    for (const char *name :
         {"TEMP", "TMP", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("PATH"),
                       path(QStringLiteral("bin")) + QLatin1Char(':')
                           + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("vantorel.operations.debug=true"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(path(QStringLiteral("pages")));
    program.start(QStringLiteral(VANTOREL_PROGRAM), arguments);
    QVERIFY(program.waitForStarted());
    program.write(input);
    program.closeWriteChannel();
}

int tst_NoLeftovers::runToEnd(const QStringList &arguments, const QByteArray &input)
{
    QProcess program;
    start(program, arguments, input);
    const bool ended
        = QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 120000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
        QTest::qFail("the program did not end", __FILE__, __LINE__);
    }
    return program.exitCode();
}

bool tst_NoLeftovers::waitForCopy() const
{
    return QTest::qWaitFor(
        [this] {
            const QStringList folders = copyFolders();
            return !folders.isEmpty()
                && QFileInfo::exists(copies() + QLatin1Char('/') + folders.first()
                                     + QStringLiteral("/document.html"));
        },
        60000);
}

void tst_NoLeftovers::streamCopyGoesWithTheRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    // No process can act on this one: its copy goes at the next start.
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void tst_NoLeftovers::streamCopyGoesWithTheRun()
{
    QFETCH(int, signal);
    QProcess program;
    start(program, {QStringLiteral("compare"), QStringLiteral("-"), QStringLiteral("plain.html")},
          kBusy);
    QVERIFY2(waitForCopy(), program.readAllStandardError().constData());
    QCOMPARE(program.state(), QProcess::Running);

    QVERIFY(::kill(pid_t(program.processId()), signal) == 0);
    QVERIFY(program.waitForFinished(30000));
    // The signal took its course: the run ended by it.
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    if (signal == SIGKILL) {
        QCOMPARE(copyFolders().size(), 1);
        // The next start clears what the killed run could not.
        QCOMPARE(runToEnd({QStringLiteral("compare"), QStringLiteral("plain.html"),
                           QStringLiteral("plain.html")}),
                 0);
    }
    QCOMPARE(copyFolders(), QStringList());
}

void tst_NoLeftovers::anotherRunKeepsALiveRunsCopy()
{
    // Two runs at once: the second clears what dead runs left, never the first one's copy.
    QProcess first;
    start(first, {QStringLiteral("compare"), QStringLiteral("-"), QStringLiteral("plain.html")},
          kBusy);
    QVERIFY(waitForCopy());
    const QStringList live = copyFolders();
    QCOMPARE(live.size(), 1);

    QCOMPARE(
        runToEnd({QStringLiteral("compare"), QStringLiteral("-"), QStringLiteral("plain.html")},
                 kPlain),
        0);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(copyFolders(), live);
    QVERIFY(QFileInfo::exists(copies() + QLatin1Char('/') + live.first()
                              + QStringLiteral("/document.html")));

    QVERIFY(::kill(pid_t(first.processId()), SIGTERM) == 0);
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(copyFolders(), QStringList());
}

void tst_NoLeftovers::downloadLeavesNothing_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("stalls");
    // The address is the download itself; or a page starts one, by a link or a frame.
    QTest::newRow("an address that is a download") << QByteArray() << false;
    QTest::newRow("a download that never ends") << QByteArray() << true;
    QTest::newRow("a link with the download attribute, clicked")
        << QByteArray("<a id='a' href='/file' download>get</a>"
                      "<script>document.getElementById('a').click();</script>")
        << false;
    QTest::newRow("a frame whose document is a download")
        << QByteArray("<iframe src='/file'></iframe>") << true;
}

void tst_NoLeftovers::downloadLeavesNothing()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, stalls);
    LoopbackServer server;
    LoopbackServer::Answer file;
    file.kind
        = stalls ? LoopbackServer::Answer::Kind::Stall : LoopbackServer::Answer::Kind::Complete;
    file.contentType = "application/octet-stream";
    file.extraHeaders = "Content-Disposition: attachment; filename=\"body.bin\"\r\n";
    file.body = "DownloadBody" + QByteArray(2 << 20, 'x');
    server.route("/file", file);
    server.route(
        "/page",
        LoopbackServer::page("<!DOCTYPE html><html><body><p>page</p>" + page + "</body></html>"));
    const QString address = server.url(page.isEmpty() ? "/file" : "/page");
    // The engine writes a body into the data folder, or failing that the temporary folder, and
    // removes it when the download is refused: each file made there at any moment is seen.
    const QString data = path(QStringLiteral("home/.local/share"));
    QVERIFY(QDir().mkpath(data));
    QFileSystemWatcher watcher({data, path(QStringLiteral("tmp"))});
    QStringList changed;
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this,
            [&changed](const QString &folder) { changed << folder; });

    runToEnd({QStringLiteral("compare"), address, QStringLiteral("plain.html")});
    QVERIFY(server.requests.contains(QStringLiteral("/file")));
    // Whatever the watcher was told in the last moments of the run.
    QTest::qWait(100);
    QCOMPARE(changed, QStringList());
    QCOMPARE(listed(entriesUnder(path(QStringLiteral("tmp")))), QString());
    QCOMPARE(listed(entriesUnder(path(QStringLiteral("home")))),
             QStringLiteral(".local .local/share"));
}

void tst_NoLeftovers::windowRunKeepsNothingUnderHome()
{
    // A window on a real display, as the graphics drivers and the toolkit see it.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" || qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test runs under Xvfb)");
    QProcess program;
    start(program, {QStringLiteral("plain.html"), QStringLiteral("plain.html")});
    program.setReadChannel(QProcess::StandardError);
    QByteArray log;
    const bool loaded = QTest::qWaitFor(
        [&] {
            log += program.readAllStandardError();
            return log.count("ended:") >= 2 && log.count("started:") == log.count("ended:");
        },
        120000);
    QVERIFY2(loaded, log.constData());
    QProcess close;
    close.start(QStringLiteral(VANTOREL_TEST_DATA "/../cli/close_window.py"),
                {QStringLiteral("Vantorel")});
    QVERIFY(close.waitForFinished(30000));
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);

    // Nothing under the home folder (the rules file only when rules are put in force); the page
    // text file in the private folder; nothing in the temporary folder.
    QCOMPARE(listed(entriesUnder(path(QStringLiteral("home")))), QString());
    QCOMPARE(listed(entriesUnder(path(QStringLiteral("runtime")))),
             QStringLiteral("vantorel vantorel/temp.txt"));
    QCOMPARE(listed(entriesUnder(path(QStringLiteral("tmp")))), QString());
}

QTEST_GUILESS_MAIN(tst_NoLeftovers)
#include "tst_no_leftovers.moc"
