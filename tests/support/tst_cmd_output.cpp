/*
 * Runs real commands through CaptureCommandOutput and compares the returned text with what the
 * chosen streams should have carried. Two tests take their command lines from data tables, one for
 * commands that run and one for those that cannot start. The others look at side effects: a
 * refused call, a pipe held open by a grandchild, event processing during the wait, and leftover
 * descriptors or children. The commands and /proc/self/fd are real, so the tests need a Linux
 * system with a shell.
 */
#include "platform/failure.h"
#include "support/cmd_output.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/wait.h>

using CmdOutput::CaptureCommandOutput;

class tst_CmdOutput : public QObject
{
    Q_OBJECT

private slots:
    void capture_data();
    void capture();
    void programThatCannotStart_data();
    void programThatCannotStart();
    void neitherStreamStartsNothing();
    void grandchildHoldingThePipeIsWaitedFor();
    void yieldsToTheEventLoop();
    void noDescriptorOrChildLeftBehind();
};

namespace {

QString numberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

// Each open descriptor has one entry in /proc/self/fd. Pipes and sockets show up there as links
// without an ordinary file behind them, so QDir::System is needed beside QDir::Files to count
// them.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace

void tst_CmdOutput::capture_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("output");
    QTest::addColumn<bool>("errors");
    QTest::addColumn<QString>("expected");

    // 700 lines come to 6190 bytes (10 of 7, 90 of 8 and 600 of 9), enough to show a lost,
    // repeated or swapped piece if the capture joins its reads wrongly.
    QTest::newRow("many reads, whole and in order")
        << "/bin/sh -c \"i=0; while [ $i -lt 700 ]; do echo line $i; i=$((i+1)); done\"" << true
        << false << numberedLines(700);
    QTest::newRow("output only leaves errors out")
        << "/bin/sh -c \"echo out; echo err >&2; echo more\"" << true << false << "out\nmore\n";
    QTest::newRow("errors only") << "/bin/sh -c \"echo out; echo err >&2\"" << false << true
                                 << "err\n";
    // Holds only if both streams share one pipe; reading two pipes separately could not tell which
    // line was written first.
    QTest::newRow("both interleave in write order")
        << "/bin/sh -c \"echo 1; echo 2 >&2; echo 3; echo 4 >&2; echo 5\"" << true << true
        << "1\n2\n3\n4\n5\n";
    // cat meets end of input at once. If the child inherited a terminal or an open pipe instead,
    // this row could hang.
    QTest::newRow("standard input is the null device")
        << "/bin/sh -c \"cat; echo after\"" << true << false << "after\n";
    // The double quotes group words into one argument and are dropped, while the dollar sign,
    // backquotes and star reach echo unchanged. A shell would have expanded all of them.
    QTest::newRow("no shell interprets the line")
        << "/bin/echo \"$HOME; echo injected\" `id` *" << true << false
        << "$HOME; echo injected `id` *\n";
    // After 1023 one-byte characters, the two bytes of é (octal 303 and 251) sit at offsets 1023
    // and 1024. A read ending at 1024 bytes cuts the character in half, so decoding each read by
    // itself would spoil it.
    QTest::newRow("character split between two reads")
        << "/bin/sh -c \"x=$(head -c 1023 /dev/zero | tr '\\000' x); printf '%s\\303\\251' $x\""
        << true << false << QString(1023, QLatin1Char('x')) + QStringLiteral("é");
    QTest::newRow("program on the PATH, nothing written") << "true" << true << true << "";
}

void tst_CmdOutput::capture()
{
    QFETCH(QString, commandLine);
    QFETCH(bool, output);
    QFETCH(bool, errors);
    QFETCH(QString, expected);
    // The copy shows that the capture leaves the caller's string as it was, whatever it does to
    // split the line.
    const QString original = commandLine;
    QCOMPARE(CaptureCommandOutput(commandLine, output, errors, false), expected);
    QCOMPARE(commandLine, original);
}

void tst_CmdOutput::programThatCannotStart_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::newRow("no such program") << "/nonexistent/vantorel-probe --flag";
    QTest::newRow("not on the PATH") << "vantorel-no-such-command";
    QTest::newRow("a folder") << "/tmp";
    QTest::newRow("empty line") << "";
}

void tst_CmdOutput::programThatCannotStart()
{
    QFETCH(QString, commandLine);
    const QString original = commandLine;
    // A program that cannot start is told through the returned text, not by an exception, so
    // callers must be ready to find this text in place of output.
    QCOMPARE(CaptureCommandOutput(commandLine, true, true, true),
             QString::fromLatin1(CmdOutput::kFailedToCreateProcess));
    QCOMPARE(commandLine, original);
}

// Asking for neither stream is a caller's error and raises a Failure. The missing marker file
// shows that the refusal comes before the command is started.
void tst_CmdOutput::neitherStreamStartsNothing()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ran"));
    QString commandLine = QStringLiteral("/usr/bin/touch ") + marker;
    try {
        CaptureCommandOutput(commandLine, false, false, false);
        QFAIL("no failure raised");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), kInvalidProcedureCall);
    }
    QVERIFY(!QFile::exists(marker));
}

void tst_CmdOutput::grandchildHoldingThePipeIsWaitedFor()
{
    // The shell ends at once; its background child still holds the pipe and writes later.
    QString commandLine = QStringLiteral("/bin/sh -c \"(sleep 1; echo late) & echo early\"");
    // Reading must go on until the pipe closes, not just until the shell exits; stopping at the
    // exit would lose "late", written about a second afterwards.
    QCOMPARE(CaptureCommandOutput(commandLine, true, false, false),
             QStringLiteral("early\nlate\n"));
}

// A queued call runs only when events are processed. The test does not return to the event loop
// before the check, so ran can become true only inside the capture.
void tst_CmdOutput::yieldsToTheEventLoop()
{
    bool ran = false;
    QMetaObject::invokeMethod(
        this, [&ran] { ran = true; }, Qt::QueuedConnection);
    QString commandLine = QStringLiteral("/bin/echo x");
    CaptureCommandOutput(commandLine, true, false, false);
    QVERIFY(ran);
}

void tst_CmdOutput::noDescriptorOrChildLeftBehind()
{
    const int before = openDescriptors();
    // Each round makes three captures, 90 in all, covering both streams, a single stream and a
    // failed start. Even a leak of one descriptor per call on one of these paths changes the final
    // count.
    for (int i = 0; i < 30; ++i) {
        QString good = QStringLiteral("/bin/sh -c \"echo out; echo err >&2\"");
        QString missing = QStringLiteral("/nonexistent/program");
        CaptureCommandOutput(good, true, i % 2 == 0, false);
        CaptureCommandOutput(good, false, true, false);
        CaptureCommandOutput(missing, true, true, false);
    }
    QCOMPARE(openDescriptors(), before);
    // Every child was reaped: this process has none left, not even a zombie.
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means there is no child at all. A child still running would have made waitpid return
    // 0, and a zombie would have returned its process id.
    QCOMPARE(errno, ECHILD);
}

QTEST_MAIN(tst_CmdOutput)
#include "tst_cmd_output.moc"
