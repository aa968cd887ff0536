/*
 * Checks that the connectivity test sends one ping and warns the user when the output has no reply
 * in it. Main::SetConnectivityCapture replaces the function that runs the command, so a test can
 * return fixed text, run a stub or redirect the ping. Main::CheckConnectivity then calls that
 * function, and ScriptedDialogs records the message boxes, whose absence means online. The
 * replacement outlives the test function that sets it, so it is dropped after each one.
 */
#include "platform/dialog_service.h"
#include "platform/runtime.h"
#include "support/cmd_output.h"
#include "support/connectivity.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/test_files.h"

#include <QTemporaryDir>
#include <QTest>

class tst_Connectivity : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void runsOnePingAndCapturesOutputOnly();
    void warnsWithoutAReply_data();
    void warnsWithoutAReply();
    void loopbackPingCountsAsOnline();

private:
    QTemporaryDir m_dir;
};

namespace {

const QString kWarning = QStringLiteral("You must be online to use this software accurately.");

} // namespace

// Qt Test calls this after every test function and data row. The replacements capture local
// variables by reference, so one left in place would refer to objects that no longer exist.
void tst_Connectivity::cleanup() { Main::SetConnectivityCapture({}); }

void tst_Connectivity::runsOnePingAndCapturesOutputOnly()
{
    ScriptedDialogs dialogs;
    QStringList calls;
    Main::SetConnectivityCapture([&](QString &commandLine, bool output, bool errors, bool oem) {
        // Booleans are written as 1 or 0, so "101" at the end of the expected entry reads as
        // output yes, errors no, oem yes. Comparing the whole list also shows that the capture is
        // called exactly once.
        calls << QStringLiteral("%1|%2%3%4").arg(commandLine).arg(output).arg(errors).arg(oem);
        return QStringLiteral("64 bytes from 1.1.1.1: icmp_seq=1 ttl=57 time=9.1 ms");
    });
    Main::CheckConnectivity();
    QCOMPARE(calls, QStringList {QStringLiteral("ping -c 1 -W 3 one.one.one.one|101")});
    QVERIFY(dialogs.messages.isEmpty());
}

void tst_Connectivity::warnsWithoutAReply_data()
{
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<bool>("warned");
    QTest::newRow("reply") << QByteArray("PING h (1.1.1.1) 56(84) bytes of data.\n"
                                         "64 bytes from 1.1.1.1: icmp_seq=1 ttl=57\n")
                           << false;
    // The reply must be recognised whatever its letter case.
    QTest::newRow("reply in capitals")
        << QByteArray("64 BYTES FROM 1.1.1.1: ICMP_SEQ=1\n") << false;
    // The header line already holds the address and the word "bytes", so neither may count as a
    // reply by itself.
    QTest::newRow("no reply") << QByteArray("PING h (1.1.1.1) 56(84) bytes of data.\n\n"
                                            "1 packets transmitted, 0 received, 100% packet loss\n")
                              << true;
    // This line has a TTL and a time like a real reply, yet must still warn: the wording of the
    // local ping is what counts.
    QTest::newRow("Windows' marker is no reply here")
        << QByteArray("Reply from 1.1.1.1: bytes=32 time=9ms TTL=57\n") << true;
    // An empty file makes the stub print nothing, and silence is treated as being offline.
    QTest::newRow("nothing at all") << QByteArray() << true;
}

// Each case runs a real stub command through the real capture in place of the ping.
void tst_Connectivity::warnsWithoutAReply()
{
    QFETCH(QByteArray, printed);
    QFETCH(bool, warned);
    const QString file = m_dir.filePath(QStringLiteral("ping-output.txt"));
    TestFiles::write(file, printed);
    Main::SetConnectivityCapture([&](QString &, bool output, bool errors, bool oem) {
        // The command line that CheckConnectivity passes is ignored, but its stream choices are
        // handed on, so the text comes back through the same settings as a real ping's.
        QString stub = QStringLiteral("/bin/cat ") + file;
        return CmdOutput::CaptureCommandOutput(stub, output, errors, oem);
    });
    ScriptedDialogs dialogs;
    Main::CheckConnectivity();
    if (!warned) {
        QVERIFY(dialogs.messages.isEmpty());
        return;
    }
    // Exactly one box is required before first() is used, since first() on an empty list is not
    // allowed.
    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest &warning = dialogs.messages.first();
    QCOMPARE(warning.text, kWarning);
    QCOMPARE(warning.title, Runtime::AppTitle());
    QCOMPARE(warning.style, MsgBoxStyle::OkOnly); // OK only, no icon
}

void tst_Connectivity::loopbackPingCountsAsOnline()
{
    // The real ping, aimed at this machine, shows that its reply line carries the marker; a ping
    // that cannot start warns.
    Main::SetConnectivityCapture([](QString &commandLine, bool output, bool errors, bool oem) {
        // The line is passed by reference and edited in place. Only the host changes, so the other
        // ping options are still exercised without needing a network.
        commandLine.replace(QLatin1String(Main::kPingHost), QLatin1String("127.0.0.1"));
        return CmdOutput::CaptureCommandOutput(commandLine, output, errors, oem);
    });
    {
        ScriptedDialogs dialogs;
        Main::CheckConnectivity();
        QVERIFY2(dialogs.messages.isEmpty(), "no reply from 127.0.0.1");
    }
    // A failed start returns a text instead of throwing. That text holds no reply, so it leads to
    // the same warning as a lost packet.
    Main::SetConnectivityCapture([](QString &, bool output, bool errors, bool oem) {
        QString missing = QStringLiteral("/nonexistent/ping -c 1 127.0.0.1");
        return CmdOutput::CaptureCommandOutput(missing, output, errors, oem);
    });
    ScriptedDialogs dialogs;
    Main::CheckConnectivity();
    QCOMPARE(dialogs.messageTexts(), QStringList {kWarning});
}

QTEST_MAIN(tst_Connectivity)
#include "tst_connectivity.moc"
