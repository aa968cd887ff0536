/*
 * Checks how failures inside an event handler reach the user. ErrorTrap runs each piece of a
 * handler under a line number; an exception is turned into a message box by way of the handler's
 * path, that number and the description, and the following steps still run. A refusal takes
 * another path: it is told without a location, ends the remaining ordinary steps and stops the
 * operation the handler itself began. ScriptedDialogs records the boxes, so texts, titles and
 * order can be compared.
 */
#include "platform/memory_budget.h"
#include "platform/runtime.h"
#include "support/error_trap.h"
#include "testkit/scripted_dialogs.h"

#include <QScopeGuard>
#include <QTest>

#include <stdexcept>

class tst_ErrorReport : public QObject
{
    Q_OBJECT

private slots:
    void composesTheReport_data();
    void composesTheReport();
    void showsOneWarningBox();
    void failingStepIsReportedAndNextStepRuns();
    void failingTestEntersTheBlock();
    void twoFailuresGiveTwoReportsInOrder();
    void descriptionsOfOtherExceptions();
    void refusalIsToldPlainlyAndEndsTheHandler_data();
    void refusalIsToldPlainlyAndEndsTheHandler();
};

void tst_ErrorReport::composesTheReport_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");

    const QString request = QStringLiteral("Please email screenshot of this message to ")
        + QLatin1String(kSupportAddress);
    // The separators are part of the expected text: a carriage return with line feed after the
    // description, then two bare carriage returns before the request.
    QTest::newRow("start-up")
        << "Form1.Form_Load" << 104 << "Permission denied"
        << "Permission denied\r\nin Brindlewick2021/08/31.Form1.Form_Load at line 104\r\r"
            + request;
    // With no description the report still begins with its line break, so the location stays on
    // the second line.
    QTest::newRow("empty description")
        << "Form1.PushButton3_Click" << 122 << ""
        << "\r\nin Brindlewick2021/08/31.Form1.PushButton3_Click at line 122\r\r" + request;
    QTest::newRow("large line number, no grouping")
        << "Form1.PushButton11_Click" << 1000000 << "x"
        << "x\r\nin Brindlewick2021/08/31.Form1.PushButton11_Click at line 1000000\r\r" + request;
}

void tst_ErrorReport::composesTheReport()
{
    QFETCH(QString, path);
    QFETCH(int, line);
    QFETCH(QString, description);
    QFETCH(QString, expected);
    QCOMPARE(ComposeErrorReport(path, line, description), expected);
}

void tst_ErrorReport::showsOneWarningBox()
{
    ScriptedDialogs dialogs;
    ShowErrorReport(QStringLiteral("Form1.PushButton1_Click"), 108, QStringLiteral("boom"));
    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest &box = dialogs.messages.first();
    QCOMPARE(box.title, QStringLiteral("Application Error"));
    QVERIFY(box.exclamation());
    QVERIFY(!box.yesNo());
    // The box must show the composed text unaltered. Its exact wording is checked separately in
    // composesTheReport.
    QCOMPARE(
        box.text,
        ComposeErrorReport(QStringLiteral("Form1.PushButton1_Click"), 108, QStringLiteral("boom")));
}

void tst_ErrorReport::failingStepIsReportedAndNextStepRuns()
{
    ScriptedDialogs dialogs;
    QStringList ran;
    ErrorTrap trap(QStringLiteral("Form1.PushButton2_Click"));
    trap.step(100, [&] { ran << "100"; });
    trap.step(102, [&] {
        ran << "102";
        // The exception leaves the step at once, so the entry after it must be missing from the
        // list, while step 104 still runs because the trap catches the failure at 102.
        throw Failure(QStringLiteral("Disk full"));
        ran << "102 after the failure";
    });
    trap.step(104, [&] { ran << "104"; });
    QCOMPARE(ran, QStringList({"100", "102", "104"}));
    QCOMPARE(dialogs.messageTexts(),
             QStringList {ComposeErrorReport(QStringLiteral("Form1.PushButton2_Click"), 102,
                                             QStringLiteral("Disk full"))});
}

void tst_ErrorReport::failingTestEntersTheBlock()
{
    ScriptedDialogs dialogs;
    QStringList ran;
    ErrorTrap trap(QStringLiteral("Form1.PushButton2_Click"));
    // A condition that throws is reported and then counts as true. So 116 runs, the condition at
    // 118 is not even evaluated, and control goes on to 124, giving the list 116, 124.
    if (trap.test(114, []() -> bool { throw Failure(QStringLiteral("no pane")); })) {
        trap.step(116, [&] { ran << "116"; });
    } else if (trap.test(118, [&] {
                   ran << "118";
                   return true;
               })) {
        trap.step(120, [&] { ran << "120"; });
    }
    trap.step(124, [&] { ran << "124"; });
    QCOMPARE(ran, QStringList({"116", "124"}));
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages.first().text.contains(QStringLiteral(" at line 114\r\r")));
    // A test that does not fail gives its own answer.
    QCOMPARE(trap.test(126, [] { return false; }), false);
}

void tst_ErrorReport::twoFailuresGiveTwoReportsInOrder()
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(QStringLiteral("Form1.Form_Load"));
    trap.step(100, [] { throw Failure(QStringLiteral("first")); });
    // The same trap is used again after a failure, which must neither silence it nor make it
    // repeat the first description or line.
    trap.step(104, [] { throw Failure(QStringLiteral("second")); });
    const QStringList texts = dialogs.messageTexts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.at(0).startsWith(QStringLiteral("first\r\n")));
    QVERIFY(texts.at(0).contains(QStringLiteral("at line 100")));
    QVERIFY(texts.at(1).startsWith(QStringLiteral("second\r\n")));
    QVERIFY(texts.at(1).contains(QStringLiteral("at line 104")));
}

void tst_ErrorReport::descriptionsOfOtherExceptions()
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(QStringLiteral("Form1.PushButton1_Click"));
    // For a standard exception the report takes the text of what().
    trap.step(108, [] { throw std::runtime_error("bad state"); });
    // std::bad_alloc gets a fixed wording, since the text of its what() is left to the library and
    // would tell the user little.
    trap.step(110, [] { throw std::bad_alloc(); });
    const QStringList texts = dialogs.messageTexts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.at(0).startsWith(QStringLiteral("bad state\r\n")));
    QVERIFY(texts.at(1).startsWith(QStringLiteral("Out of memory\r\n")));
}

void tst_ErrorReport::refusalIsToldPlainlyAndEndsTheHandler_data()
{
    // The kind picks which exception the step raises, and refusal says which of the two outcomes
    // is expected. Both refusal rows must behave alike, though one is raised directly and the
    // other by the memory check.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refusal");

    QTest::newRow("fault: reported, the handler goes on") << "fault" << false;
    QTest::newRow("refusal: told plainly, the handler ends") << "refusal" << true;
    QTest::newRow("memory refusal: told plainly, the handler ends") << "memory" << true;
}

// Two operations are open when the step fails. A refusal must run the stop callback of the inner
// one, begun by this handler, and leave the outer one alone, because that belongs to a command
// still in progress. A plain fault must run neither.
void tst_ErrorReport::refusalIsToldPlainlyAndEndsTheHandler()
{
    QFETCH(QString, kind);
    QFETCH(bool, refusal);
    const QString description = QStringLiteral("archive.bin is not a text file");
    ScriptedDialogs dialogs;
    bool outerPutBack = false;
    bool ownPutBack = false;
    bool nextRan = false;
    bool finalRan = false;
    bool failed = false;
    bool stopped = false;
    {
        // An operation of a command that was running when this handler started (inside its yield).
        LongOperation outer(1, QStringLiteral("outer"));
        outer.onStopped([&] { outerPutBack = true; });
        {
            ErrorTrap trap(QStringLiteral("Form1.PushButton4_Click"));
            // Created after the trap and so destroyed before it, which keeps the operation inside
            // the trap's lifetime.
            LongOperation own(2, QStringLiteral("own"));
            own.onStopped([&] { ownPutBack = true; });
            trap.step(122, [&] {
                if (kind == QLatin1String("fault"))
                    throw Failure(description);
                if (kind == QLatin1String("refusal"))
                    throw Failure::refusal(description);
                // Reports 1,048,576 as available against a demand of 1,073,741,824, 1024 times as
                // much, so the check must refuse whatever memory the machine really has.
                MemoryBudget::SetAvailableMemory([] { return qint64(1) << 20; });
                // The guard puts the normal memory source back while the exception leaves the
                // step; a plain call after ensureRoomFor would be skipped and later tests would
                // see the tiny figure.
                const auto restore = qScopeGuard([] { MemoryBudget::SetAvailableMemory({}); });
                MemoryBudget::ensureRoomFor(qint64(1) << 30, description);
            });
            trap.step(124, [&] { nextRan = true; });
            // Runs in all three cases, even after a refusal has caused step 124 to be skipped, so
            // it suits work that a handler must do before it ends.
            trap.finalStep(152, [&] { finalRan = true; });
            // Both flags are copied out while the trap still exists. failed is true for every
            // kind, stopped only for a refusal.
            failed = trap.failed();
            stopped = trap.stopped();
        }
        // Checked after the inner scope has closed, so a callback that ran as late as the
        // operation's destruction would be noticed too.
        QCOMPARE(ownPutBack, refusal);
    }
    QVERIFY(!outerPutBack);
    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest &told = dialogs.messages.first();
    QVERIFY(told.exclamation());
    // Only the beginning is compared because a fault adds its location after the description.
    QVERIFY2(told.text.startsWith(description), qPrintable(told.text));
    // A refusal is an answer to the user, not a program error: it carries the application's title
    // and no line number.
    if (refusal) {
        QCOMPARE(told.title, Runtime::AppTitle());
        QVERIFY2(!told.text.contains(QStringLiteral(" at line ")), qPrintable(told.text));
    } else {
        QCOMPARE(told.text,
                 ComposeErrorReport(QStringLiteral("Form1.PushButton4_Click"), 122, description));
        QCOMPARE(told.title, QStringLiteral("Application Error"));
    }
    QCOMPARE(nextRan, !refusal);
    QVERIFY(finalRan);
    QVERIFY(failed);
    QCOMPARE(stopped, refusal);
}

QTEST_MAIN(tst_ErrorReport)
#include "tst_error_report.moc"
