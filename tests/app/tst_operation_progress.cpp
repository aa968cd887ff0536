/*
 * Runs comparisons in a live window and checks what a stopped run leaves behind, and that a short
 * run shows no progress. A private D-Bus daemon is started before the first window, and
 * desktopUpdate gathers the progress signals sent over it. The comparison runs inside the click on
 * PushButton1 and calls the pacing callback on its way. A case uses that callback to look at the
 * bars or stop the run, and checks the panes after the click returns. The pacing is not part of
 * the form, so cleanup resets it separately.
 */
#include "app/form1.h"
#include "app/operation_progress.h"
#include "compare/literal_oracle.h"
#include "compare/rtb_compare.h"
#include "platform/desktop_progress.h"
#include "platform/rich_text_box.h"
#include "testkit/pane_marks.h"
#include "testkit/scripted_dialogs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// A comparison that runs for more than a second shows its progress in both documents' frames and
// on the desktop, and stops at the Stop buttons or Escape, keeping what it has done.

namespace {

QString numberedLines(int count, int modulus, const QString &own)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += (i % modulus == 0 ? own + QString::number(i) : QStringLiteral("line %1").arg(i))
            + QLatin1Char('\r');
    return text;
}

} // namespace

class tst_OperationProgress : public QObject
{
    Q_OBJECT

public slots:
    // Keeps the updates in order of arrival, so the first and last entries tell how the progress
    // began and ended. The parameter types must match the SLOT text in initTestCase, which Qt
    // resolves only at run time.
    void desktopUpdate(const QString &application, const QVariantMap &properties)
    {
        if (application == QLatin1String(DesktopProgress::kApplicationId))
            m_desktop << properties;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void stoppedRunKeepsItsResultsSoFar_data();
    void stoppedRunKeepsItsResultsSoFar();
    void shortRunShowsNothing();

private:
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Form1> m_form;
    QProcess m_bus;
    QList<QVariantMap> m_desktop;
};

void tst_OperationProgress::initTestCase()
{
    // A session bus of the test's own, which the window's progress goes to.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    // The daemon prints its address on standard output, so the first line read is what clients
    // need to connect.
    QVERIFY(m_bus.waitForReadyRead(10000));
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // Must come before the first call of sessionBus(): Qt opens that shared connection once, from
    // this variable, and keeps it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // The empty service name accepts the signal from whichever sender on the bus emits it.
    QVERIFY(QDBusConnection::sessionBus().connect(
        QString(), QString::fromLatin1(DesktopProgress::kPath),
        QString::fromLatin1(DesktopProgress::kInterface), QStringLiteral("Update"), this,
        SLOT(desktopUpdate(QString, QVariantMap))));
}

void tst_OperationProgress::cleanupTestCase()
{
    m_bus.terminate();
    m_bus.waitForFinished();
}

void tst_OperationProgress::init()
{
    // The dialogs come before the form and go after it, so they are in place for the form's whole
    // life.
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_form = std::make_unique<Form1>();
    m_form->setOptionValue(m_form->Option1, true);
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Updates left from an earlier case would break the first-entry and isEmpty checks.
    m_desktop.clear();
}

void tst_OperationProgress::cleanup()
{
    // The callbacks capture locals of the test by reference. Resetting here also covers a case
    // that a failed check ended early.
    RTB::setComparePacing({});
    m_form.reset();
    m_dialogs.reset();
}

void tst_OperationProgress::stoppedRunKeepsItsResultsSoFar_data()
{
    // The callback takes the document number from the last character, so "stop 2" presses
    // stopButton(2); a new Stop row must end in its digit.
    QTest::addColumn<QString>("how");
    QTest::newRow("the Stop button of document 1") << "stop 1";
    QTest::newRow("the Stop button of document 2") << "stop 2";
    QTest::newRow("Escape") << "escape";
}

void tst_OperationProgress::stoppedRunKeepsItsResultsSoFar()
{
    QFETCH(QString, how);
    const QString doc1 = numberedLines(400, 3, QStringLiteral("one "));
    const QString doc2 = numberedLines(400, 4, QStringLiteral("two "));
    m_form->RichTextBox1->setText(doc1);
    m_form->RichTextBox2->setText(doc2);
    m_form->RichTextBox4->setText(QStringLiteral("the list before the run\r"));
    auto *progress = m_form->findChild<OperationProgress *>();
    QVERIFY(progress);
    // Counts only yields for document 1 with something already in RichTextBox3, because the
    // condition stops evaluating before the increment otherwise. The second such yield stops the
    // run; later ones return at once.
    int yields = 0;
    bool shownWhileRunning = false;
    QString format;
    RTB::setComparePacing(
        {0, 8, [&](int document) {
             // Once some lines are listed.
             if (document != 1 || m_form->RichTextBox3->textLength() == 0 || ++yields != 2)
                 return;
             // A run that has taken more than a second.
             QTest::qWait(OperationProgress::kRevealMs + 300);
             // Read before the stop, after a wait that runs the event loop and so lets the bars
             // appear.
             shownWhileRunning = progress->bar(1)->isVisible() && progress->bar(2)->isVisible()
                 && progress->stopButton(1)->isVisible();
             format = progress->bar(1)->format();
             if (how == QLatin1String("escape"))
                 QTest::keyClick(m_form.get(), Qt::Key_Escape);
             else
                 progress->stopButton(how.back().digitValue())->click();
         }});
    // Returns only when the run has ended, since the callback is called within it.
    m_form->PushButton1->click();

    // Stays false if the callback never reached its second yield, so this also proves that the
    // stop was requested.
    QVERIFY(shownWhileRunning);
    QVERIFY2(format.startsWith(QLatin1String("Finding the lines of document 1")),
             qPrintable(format));
    // What was listed and coloured stays: the start of the whole run's list and red; the second
    // direction never ran.
    const LiteralOracle::Direction one = LiteralOracle::run(doc1, doc2);
    const QString listed = m_form->RichTextBox3->Text();
    QVERIFY(!listed.isEmpty());
    // Strictly shorter shows that the run was cut off; the prefix check then shows that what it
    // listed is right and in order.
    QVERIFY(listed.size() < one.differences.size());
    QVERIFY(one.differences.startsWith(listed));
    const QString red = PaneMarks::redMask(*m_form->RichTextBox1);
    const QString full = LiteralOracle::mask(one.red);
    QVERIFY(red.contains(QLatin1Char('^')));
    // Checked one way only: each red character must be red in the full run too, but the full run
    // may have more.
    for (qsizetype i = 0; i < red.size(); ++i)
        QVERIFY(red.at(i) != QLatin1Char('^') || full.at(i) == QLatin1Char('^'));
    // The text set beforehand would be replaced if the second direction had listed anything.
    QCOMPARE(m_form->RichTextBox4->Text(), QStringLiteral("the list before the run\r"));
    QCOMPARE(m_form->RichTextBox1->Text(), doc1);
    // The window is back to rest: no message, no hourglass, no bars; a new run can start.
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(!m_form->Comparing);
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
    QTRY_VERIFY(!progress->bar(1)->isVisible() && !progress->bar(2)->isVisible());
    // The desktop showed the progress, and took it away.
    QTRY_VERIFY(!m_desktop.isEmpty()
                && !m_desktop.constLast().value(QStringLiteral("progress-visible")).toBool());
    QVERIFY(m_desktop.constFirst().value(QStringLiteral("progress-visible")).toBool());
    RTB::setComparePacing({});
    // A complete run after the stopped one must give the full list, with nothing left over from
    // the stop.
    m_form->PushButton1->click();
    QCOMPARE(m_form->RichTextBox3->Text(), one.differences);
}

void tst_OperationProgress::shortRunShowsNothing()
{
    m_form->RichTextBox1->setText(QStringLiteral("a\rb\r"));
    m_form->RichTextBox2->setText(QStringLiteral("a\r"));
    auto *progress = m_form->findChild<OperationProgress *>();
    bool everShown = false;
    RTB::setComparePacing({0, 1, [&](int) {
                               everShown = everShown || progress->bar(1)->isVisible()
                                   || progress->bar(2)->isVisible();
                           }});
    m_form->PushButton1->click();
    // Waits past the reveal time after the run has ended, so that a reveal still pending would
    // show up in the checks below.
    QTest::qWait(OperationProgress::kRevealMs + 200);
    QVERIFY(!everShown);
    QVERIFY(!progress->bar(1)->isVisible());
    QVERIFY(m_desktop.isEmpty());
}

QTEST_MAIN(tst_OperationProgress)
#include "tst_operation_progress.moc"
