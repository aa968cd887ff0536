/*
 * One program plays two parts here, told apart by an environment variable. The parent starts a
 * single X server, and for a data row it starts a clipboard manager where the row names one, then
 * itself again as a child bound to that row. The child fills a form, copies or leaves the
 * clipboard alone, and closes the window, which has to end the process. Results travel back as
 * lines on standard output: the child prints what it copied, the manager what it was asked and
 * what it saved, and the parent compares them.
 */
#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "testkit/scripted_dialogs.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// Closing the window in a real X session (Xvfb) while a clipboard manager of the test's own runs:
// the text copied with "Copy Result #1 To Clipboard" must reach the manager before the program
// ends, and a manager that never answers must not keep the program from ending.
class tst_ClipboardHandover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void closingHandsTheClipboardOver_data();
    void closingHandsTheClipboardOver();

private:
    // Declared before the server, so destroyed after it: the folder with the server's output file
    // outlasts the process that writes there.
    QTemporaryDir m_scratch;
    QProcess m_server;
    QString m_display;
};

namespace {

const char *const kChildVariable = "VANTOREL_CLIPBOARD_CHILD";
const QString kDocument = QStringLiteral("first line\rzweite Zeile \u00fc \U0001F600\r\rlast");

} // namespace

void tst_ClipboardHandover::initTestCase()
{
    // The child is handed the parent's display through DISPLAY. Its own m_server stays unstarted,
    // so cleanupTestCase() finds nothing to stop.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return;
    QVERIFY(m_scratch.isValid());
    // The server picks a free display and writes its number once it accepts connections. It must
    // not reset between the cases, when its last client leaves.
    const QString displayFile = m_scratch.filePath(QStringLiteral("display"));
    // Descriptor 1 in -displayfd below is standard output, so this redirection is what brings the
    // display number into the file. It has to be set before start().
    m_server.setStandardOutputFile(displayFile);
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-noreset")});
    QVERIFY2(m_server.waitForStarted(), "Xvfb is needed (Debian package xvfb)");
    // A server that dies early also ends the wait instead of using up the 30 seconds; the size
    // check below then reports it.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(displayFile).size() > 0 || m_server.state() == QProcess::NotRunning, 30000);
    QFile display(displayFile);
    QVERIFY2(display.open(QIODevice::ReadOnly) && display.size() > 0, "Xvfb reported no display");
    m_display = QLatin1Char(':') + QString::fromLatin1(display.readAll().trimmed());
}

void tst_ClipboardHandover::cleanupTestCase()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        m_server.waitForFinished();
    }
}

void tst_ClipboardHandover::closingHandsTheClipboardOver_data()
{
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("manager"); // "save", "silent" or none
    QTest::newRow("a manager takes the copied text") << true << "save";
    QTest::newRow("a manager that never answers") << true << "silent";
    QTest::newRow("nothing copied, the manager is not asked") << false << "save";
    QTest::newRow("no manager") << true << "";
}

void tst_ClipboardHandover::closingHandsTheClipboardOver()
{
    QFETCH(bool, copy);
    QFETCH(QString, manager);

    if (qEnvironmentVariableIsSet(kChildVariable)) {
        // In the X session: copy document 1 as the user would, report it, and close the window.
        ScriptedDialogs dialogs;
        Form1 form;
        form.setOptionValue(form.Option1, true);
        form.show();
        form.RichTextBox1->setText(kDocument);
        if (copy) {
            form.PushButton8->click();
            QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
            const QString copied = QGuiApplication::clipboard()->text();
            // JSON escapes the line breaks in the text, so the copy stays on one output line and
            // survives the parent's split at line feeds.
            std::printf("COPIED %s\n",
                        QJsonDocument::fromVariant(QVariantList {copied})
                            .toJson(QJsonDocument::Compact)
                            .constData());
        }
        std::fflush(stdout);
        form.close();
        QFAIL("the program went on after its window closed");
    }

    QProcess managerProcess;
    if (!manager.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        managerProcess.setProcessEnvironment(environment);
        // Debian's own Python, which python3-xlib installs into.
        managerProcess.start(QStringLiteral("/usr/bin/python3"),
                             {QFINDTESTDATA("app/clipboard_manager.py"), manager});
        // The child starts only after this answer, so its window cannot close before the manager
        // has announced itself.
        QVERIFY(managerProcess.waitForReadyRead(30000));
        QCOMPARE(managerProcess.readLine().trimmed(), QByteArray("READY"));
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    // The argument picks one function and one row, for example closingHandsTheClipboardOver:no
    // manager, so the child repeats the parent's row and no other.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("closingHandsTheClipboardOver:")
                 + QString::fromUtf8(QTest::currentDataTag())});
    // Ending is not held up for long by any manager; a child that hangs fails here.
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, (output + errors).constData());
    // Qt Test prints its totals after the last test function. Their absence, together with exit
    // code 0, shows that the process ended inside close() and did not run on to the end of the
    // test.
    QVERIFY2(!output.contains("Totals:"), output.constData());

    QString copied;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("COPIED "))
            copied = QJsonDocument::fromJson(line.mid(7)).array().at(0).toString();
    }
    QCOMPARE(!copied.isEmpty(), copy);
    if (copy) {
        QVERIFY2(copied.contains(QStringLiteral("zweite Zeile \u00fc \U0001F600")),
                 qPrintable(copied));
    }
    if (manager.isEmpty())
        return;

    managerProcess.terminate();
    QVERIFY(managerProcess.waitForFinished(30000));
    const QByteArray told = managerProcess.readAllStandardOutput();
    // The silent manager is asked as well, so ASKED depends on the copy alone, while SAVED needs
    // both a copy and the manager that answers.
    QCOMPARE(told.contains("ASKED"), copy);
    QString saved;
    bool wasSaved = false;
    for (const QByteArray &line : told.split('\n')) {
        if (line.startsWith("SAVED ")) {
            wasSaved = true;
            // The text after SAVED is a bare JSON value. The brackets make it a one-element array,
            // since QJsonDocument expects an array or an object at the top.
            saved = QJsonDocument::fromJson("[" + line.mid(6) + "]").array().at(0).toString();
        }
    }
    QCOMPARE(wasSaved, copy && manager == QLatin1String("save"));
    if (wasSaved)
        QCOMPARE(saved, copied);
}

QTEST_MAIN(tst_ClipboardHandover)
#include "tst_clipboard_handover.moc"
