#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

// Closing the window ends the program within two seconds, whatever it is doing: loading a page,
// reading its text, filling a pane, comparing. It ends normally (no signal, so no core file), and
// the web engine's helper processes end with it. The program runs in a real window, with two
// large pages named on the command line; the window is closed as a window manager closes it,
// once the program's own trace says that the step asked for has begun.

namespace {

constexpr int kCloseBoundMs = 2000;

QByteArray page(int lines, const char *own)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>log</title>"
                      "</head><body><pre>";
    for (int i = 0; i < lines; ++i) {
        html += i % 7 == 0 ? QByteArray(own) : QByteArray("shared");
        html += " line " + QByteArray::number(i) + " of a long log with some words in it\n";
    }
    return html + "</pre></body></html>\n";
}

// The processes whose parent is this one: the program, and its helpers once it has ended (this
// process takes in its orphans).
QList<int> childProcesses()
{
    QList<int> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // A zombie has ended already; it waits only for this process to collect it.
        if (fields.size() > 1 && fields.at(1).toInt() == ::getpid() && fields.at(0) != "Z")
            found << entry.toInt();
    }
    return found;
}

} // namespace

class tst_CloseAtAnyMoment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closeEndsTheProgram_data();
    void closeEndsTheProgram();

private:
    QTemporaryDir m_folder;
    QString m_pages[2];
    // A page whose script never ends: its renderer answers nothing, not even the end of the
    // program.
    QString m_busyPage;
};

void tst_CloseAtAnyMoment::initTestCase()
{
    QVERIFY(m_folder.isValid());
    const QString ping = m_folder.filePath(QStringLiteral("bin/ping"));
    QVERIFY(QDir().mkpath(m_folder.filePath(QStringLiteral("bin"))));
    QFile script(ping);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho '64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.1 ms'\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Orphans come to this process, so that helpers left behind are seen.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (int document = 0; document < 2; ++document) {
        m_pages[document] = m_folder.filePath(QStringLiteral("page%1.htm").arg(document + 1));
        QFile file(m_pages[document]);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page(350000, document == 0 ? "first" : "second"));
    }
    m_busyPage = m_folder.filePath(QStringLiteral("busy.htm"));
    QFile busy(m_busyPage);
    QVERIFY(busy.open(QIODevice::WriteOnly));
    busy.write(
        "<!DOCTYPE html><html><body><p>busy</p><script>for (;;) {}</script></body></html>\n");
}

void tst_CloseAtAnyMoment::closeEndsTheProgram_data()
{
    // The line of the program's trace after which the window is closed, and which of its
    // occurrences.
    QTest::addColumn<QString>("trace");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<bool>("busy");
    QTest::newRow("while the first page loads") << "stage: Loading the page" << 1 << false;
    QTest::newRow("while its text is read") << "stage: Reading the page's text" << 1 << false;
    QTest::newRow("while its text file is written")
        << "stage: Writing the page text file" << 1 << false;
    QTest::newRow("while the pane fills") << "stage: Filling the pane" << 1 << false;
    QTest::newRow("while the second page loads") << "stage: Loading the page" << 2 << false;
    QTest::newRow("while Find Differences runs")
        << "stage: Finding the lines of document 1" << 1 << false;
    QTest::newRow("while a page's script runs for ever") << "stage: Loading the page" << 1 << true;
}

void tst_CloseAtAnyMoment::closeEndsTheProgram()
{
    QFETCH(QString, trace);
    QFETCH(int, occurrence);
    QFETCH(bool, busy);
    QTemporaryDir place(m_folder.filePath(QStringLiteral("run-XXXXXX")));
    QProcess program;
    program.setWorkingDirectory(place.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), place.path());
    // The start-up's ping finds the machine online, so that no warning waits for an answer.
    environment.insert(QStringLiteral("PATH"),
                       m_folder.filePath(QStringLiteral("bin")) + QLatin1Char(':')
                           + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("vantorel.operations.debug=true"));
    program.setProcessEnvironment(environment);
    // A crash would leave its core file in the working folder.
    program.setChildProcessModifier([] {
        const rlimit unlimited {RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
    });
    const QStringList pages
        = busy ? QStringList {m_busyPage, m_pages[1]} : QStringList {m_pages[0], m_pages[1]};
    program.start(QStringLiteral(VANTOREL_PROGRAM), pages);
    QVERIFY(program.waitForStarted());
    program.setReadChannel(QProcess::StandardError);

    QByteArray log;
    int seen = 0;
    QElapsedTimer waiting;
    waiting.start();
    while (seen < occurrence && waiting.elapsed() < 240000
           && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        while (program.canReadLine() && seen < occurrence) {
            const QByteArray line = program.readLine();
            log += line;
            if (line.contains(trace.toUtf8()))
                ++seen;
        }
    }
    QVERIFY2(seen == occurrence, log.constData());

    // The time to end counts from the last request to close: a window that Qt put in the place
    // of the one asked is asked again.
    QProcess close;
    close.start(QStringLiteral(VANTOREL_TEST_DATA "/../cli/close_window.py"),
                {QStringLiteral("Vantorel")});
    QVERIFY(close.waitForStarted());
    QElapsedTimer closing;
    int requests = 0;
    const auto readRequests = [&] {
        while (close.canReadLine()) {
            if (close.readLine().trimmed() == "sent") {
                ++requests;
                closing.start();
            }
        }
    };
    QElapsedTimer overall;
    overall.start();
    while (program.state() != QProcess::NotRunning && overall.elapsed() < 20000) {
        program.waitForFinished(20);
        close.waitForReadyRead(0);
        readRequests();
    }
    // A program that ended before its request was read here ended at once.
    const qint64 ended = requests ? closing.elapsed() : 0;
    log += program.readAllStandardError();
    QVERIFY(close.waitForFinished(15000));
    readRequests();
    QVERIFY2(close.exitCode() == 0 && requests > 0, close.readAllStandardError().constData());
    QVERIFY2(program.state() == QProcess::NotRunning, log.constData());
    QVERIFY2(ended <= kCloseBoundMs,
             qPrintable(QStringLiteral("ended %1 ms after the close").arg(ended)));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The close came while the program was at work: an operation had started and not ended.
    QVERIFY2(log.count("started:") > log.count("ended:"), log.constData());
    // The engine's helpers end with it.
    while (!childProcesses().isEmpty() && closing.elapsed() < kCloseBoundMs)
        QTest::qWait(50);
    QCOMPARE(childProcesses(), QList<int>());
    QCOMPARE(QDir(place.path()).entryList({QStringLiteral("core*")}, QDir::Files), QStringList());
}

QTEST_MAIN(tst_CloseAtAnyMoment)
#include "tst_close_at_any_moment.moc"
