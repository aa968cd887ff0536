/*
 * Runs the report and copy commands on a shown, active window and watches the operations they
 * start. init() makes the folder, the dialogs and the form, fills two documents and compares them;
 * run() then triggers one command. The tests connect to the signals of OperationMonitor before
 * run() and disconnect after it. They check the file or the clipboard as soon as run() returns, so
 * a command must have finished or stopped by then.
 */
#include "app/form1.h"
#include "app/operation_progress.h"
#include "compare/text_comparison.h"
#include "output/report_command.h"
#include "platform/long_operation.h"
#include "platform/rich_text_box.h"
#include "platform/store_clipboard.h"
#include "report/html_report.h"
#include "rules/window_rules.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/test_files.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Save Report and the Copy buttons on documents whose panes keep their texts in stores of their
// own (as large documents do): the work goes on while the window answers, its progress shows in
// the frames with a Stop button, and a stop leaves the file or the clipboard as it was.
namespace {

const QString kMarker = QStringLiteral("clipboard before the copy");
// Written to the target before a stop over an existing file, and expected back byte for byte.
const QByteArray kOldReport("an older report");

// Lines with markup, characters beyond the first plane and unseen ones; every `modulus`-th line
// is the document's own.
QString documentText(int count, int modulus, const QString &own)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i % modulus == 0)
            text += own + QStringLiteral("line %1 <b>&amp;</b> \U0001F600\u200B\r").arg(i);
        else
            text += QStringLiteral("line %1 \U00010348 \"quoted\"\t<i>\r").arg(i);
    }
    return text;
}

} // namespace

class tst_LargeOutput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stopLeavesTargetAsItWas_data();
    void stopLeavesTargetAsItWas();
    void progressReachesTheEnd_data();
    void progressReachesTheEnd();
    void reportDoesNotDependOnChunks_data();
    void reportDoesNotDependOnChunks();

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    // Runs the command: "report", "copy 1" or "copy 2".
    void run(const QString &command);

    // The three are made in this order in init() and released in reverse in cleanup(), so the form
    // goes while the dialogs and the folder still exist.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Form1> m_form;
};

void tst_LargeOutput::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_form = std::make_unique<Form1>();
    m_form->setOptionValue(m_form->Option1, true);
    m_form->show();
    m_form->activateWindow();
    // The tests send Escape to this window and ask whether its progress bars are visible. Neither
    // works on a window that is hidden or not active.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Stores are asked for explicitly, so that a few thousand lines are enough to take the path of
    // large documents.
    for (int document = 1; document <= 2; ++document)
        m_form->fullTextPane(document)->setStorage(RichTextBox::Storage::Store);
    m_form->RichTextBox1->setText(documentText(3000, 7, QStringLiteral("one ")));
    m_form->RichTextBox2->setText(documentText(2500, 5, QStringLiteral("two ")));
    QVERIFY(m_form->RichTextBox1->holdsStore() && m_form->RichTextBox2->holdsStore());
    // The comparison has to run before any command: the red lines expected in the copies and the
    // rules that the report test takes from lastRun() come from it.
    m_form->PushButton1->click();
    QVERIFY(!m_form->RichTextBox3->Text().isEmpty());
    // Set last, so that nothing done above can replace the marker.
    QApplication::clipboard()->setText(kMarker);
}

void tst_LargeOutput::cleanup()
{
    // The chunk size is static and outlives the form. A failed check leaves a test function early,
    // so it is put back here too, to 1048576 characters, before the next row runs.
    Report::HtmlReport::setChunkCharacters(qsizetype(1) << 20);
    m_form.reset();
    m_dialogs.reset();
    m_folder.reset();
}

// Goes through the menu action and the buttons, as a user would, not through the handlers. A name
// that is neither "report" nor "copy 1" counts as "copy 2".
void tst_LargeOutput::run(const QString &command)
{
    if (command == QLatin1String("report"))
        m_form->findChild<QAction *>(QStringLiteral("SaveReportAction"))->trigger();
    else if (command == QLatin1String("copy 1"))
        m_form->PushButton8->click();
    else
        m_form->PushButton9->click();
}

void tst_LargeOutput::stopLeavesTargetAsItWas_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("existing");
    // In "stop 1" and "stop 2" the last character is the number of the frame whose button is
    // clicked; "escape" sends the key to the window instead.
    QTest::addColumn<QString>("how");
    // The frame where the bar and the button must be visible. The report rows use frame 1 as well
    // as frame 2, since a report shows in both; a copy is looked for in the frame of its own
    // document.
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("activity");

    const QString saving = QStringLiteral("Saving the report");
    const QString copying = QStringLiteral("Copying to the clipboard");
    QTest::newRow("report, new file, Stop of document 1")
        << "report" << false << "stop 1" << 1 << saving;
    QTest::newRow("report, new file, Escape") << "report" << false << "escape" << 2 << saving;
    QTest::newRow("report over an older one, Stop of document 2")
        << "report" << true << "stop 2" << 2 << saving;
    QTest::newRow("copy 1, Stop") << "copy 1" << false << "stop 1" << 1 << copying;
    QTest::newRow("copy 1, Escape") << "copy 1" << false << "escape" << 1 << copying;
    QTest::newRow("copy 2, Stop") << "copy 2" << false << "stop 2" << 2 << copying;
}

void tst_LargeOutput::stopLeavesTargetAsItWas()
{
    QFETCH(QString, command);
    QFETCH(bool, existing);
    QFETCH(QString, how);
    QFETCH(int, frame);
    QFETCH(QString, activity);

    const QString target = path(QStringLiteral("r.html"));
    if (existing) {
        TestFiles::write(target, kOldReport);
        // The question is answered Yes in advance, so the operation really starts, and it is the
        // stop that has to preserve the old file.
        m_dialogs->answerMessage(MsgBoxResult::Yes);
    }
    // A copy asks for no file. An answer prepared for it would stay unused and fail
    // allAnswersUsed() below.
    if (command == QLatin1String("report"))
        m_dialogs->answerFiles({target});
    auto *progress = m_form->findChild<OperationProgress *>();
    QVERIFY(progress);
    bool shown = false;
    QString format;
    // run() returns only when the command is over, so the stop must come from within it. The slot
    // is called as the operation starts, and qWait() runs an event loop there, which gives the
    // progress display time to appear before the click or the key.
    const QMetaObject::Connection connection = connect(
        &OperationMonitor::instance(), &OperationMonitor::started, this, [&](LongOperation *) {
            // Once the operation has run long enough to be seen, the user stops it.
            QTest::qWait(OperationProgress::kRevealMs + 300);
            // Kept in variables and checked after run(), because a failed QVERIFY inside the
            // lambda would leave only the lambda and let the test go on.
            shown = progress->bar(frame)->isVisible() && progress->stopButton(frame)->isVisible();
            format = progress->bar(frame)->format();
            if (how == QLatin1String("escape"))
                QTest::keyClick(m_form.get(), Qt::Key_Escape);
            else
                progress->stopButton(how.back().digitValue())->click();
        });
    run(command);
    // The lambda refers to local variables, so the connection must not outlive this function.
    disconnect(connection);

    // This stays false as well if no operation was started, so it also shows that the slot ran.
    QVERIFY(shown);
    QVERIFY2(format.startsWith(activity), qPrintable(format));
    // Nothing was said of the stop, and nothing changed.
    QCOMPARE(m_dialogs->messageTexts().size(), existing ? 1 : 0);
    QVERIFY(m_dialogs->allAnswersUsed());
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
    QStringList files = QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, existing ? QStringList(QStringLiteral("r.html")) : QStringList());
    if (existing)
        QCOMPARE(TestFiles::read(target), kOldReport);
    QCOMPARE(QApplication::clipboard()->text(), kMarker);
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
    // No key typed next can replace the whole of document 1.
    QCOMPARE(m_form->RichTextBox1->SelLength(), 0);
    // The bars may disappear a little after the command has returned. QTRY_VERIFY keeps processing
    // events and asks again until they are gone or its time is up.
    QTRY_VERIFY(!progress->bar(1)->isVisible() && !progress->bar(2)->isVisible());
}

void tst_LargeOutput::progressReachesTheEnd_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("activity");
    // The document is 0 because a report is made from both documents and belongs to neither alone.
    QTest::newRow("report") << "report" << 0 << "Saving the report";
    QTest::newRow("copy 1") << "copy 1" << 1 << "Copying to the clipboard";
    QTest::newRow("copy 2") << "copy 2" << 2 << "Copying to the clipboard";
}

void tst_LargeOutput::progressReachesTheEnd()
{
    QFETCH(QString, command);
    QFETCH(int, document);
    QFETCH(QString, activity);

    const QString target = path(QStringLiteral("r.html"));
    if (command == QLatin1String("report"))
        m_dialogs->answerFiles({target});
    QStringList activities;
    QList<int> documents;
    double reached = 0;
    // Only compared as an address, never followed later. It keeps the progress of another
    // operation from being counted.
    LongOperation *watched = nullptr;
    const QMetaObject::Connection started = connect(
        &OperationMonitor::instance(), &OperationMonitor::started, this,
        [&](LongOperation *operation) {
            watched = operation;
            activities.append(operation->activity());
            documents.append(operation->document());
        });
    const QMetaObject::Connection progressed = connect(
        &OperationMonitor::instance(), &OperationMonitor::progressed, this,
        [&](LongOperation *operation) {
            if (operation == watched)
                reached = std::max(reached, operation->progress());
        });
    run(command);
    disconnect(started);
    disconnect(progressed);

    // Comparing whole lists also checks that exactly one operation was started, for the expected
    // document.
    QCOMPARE(activities, QStringList(activity));
    QCOMPARE(documents, QList<int>({document}));
    // Progress is a fraction held in a double, so the end is tested with a margin: 0.9995 passes,
    // 0.99 does not.
    QVERIFY2(reached > 0.999, qPrintable(QString::number(reached)));
    QVERIFY(m_dialogs->allAnswersUsed());
    QCOMPARE(m_dialogs->messageTexts(), QStringList());
    if (command == QLatin1String("report")) {
        // The closing tags come last, so a report that was cut short fails here.
        QVERIFY(TestFiles::read(target).endsWith("</body>\n</html>\n"));
        QCOMPARE(QApplication::clipboard()->text(), kMarker);
    } else {
        // The forms that the pane's own copy gives for the same text and colours.
        const RichTextBox &pane = *m_form->fullTextPane(document);
        const int length = pane.textLength();
        const QMimeData *copied = QApplication::clipboard()->mimeData();
        QCOMPARE(copied->text(), StoreClipboard::plainText(pane.Text(), 0, length));
        QCOMPARE(copied->html(),
                 StoreClipboard::html(pane.Text(), pane.colourRuns(0, length), 0, length));
        // The comparison above would also hold for two texts without colour; this makes sure that
        // the red lines are really there.
        QVERIFY(copied->html().contains(QLatin1String("color:#ff0000")));
    }
}

void tst_LargeOutput::reportDoesNotDependOnChunks_data()
{
    QTest::addColumn<int>("chunk");
    // One character a chunk ends a chunk inside every surrogate pair that can be cut.
    QTest::newRow("one character") << 1;
    QTest::newRow("seven characters") << 7;
    QTest::newRow("a few lines") << 500;
    // 1 << 30 characters are far more than the report has, so it goes out in a single chunk.
    QTest::newRow("the whole report") << (1 << 30);
}

void tst_LargeOutput::reportDoesNotDependOnChunks()
{
    QFETCH(int, chunk);
    // The report as a whole in memory, as the window wrote it before it wrote on a thread.
    const QString names[2] = {m_form->Frame1->title(), m_form->Frame3->title()};
    const QString texts[2] = {m_form->RichTextBox1->Text(), m_form->RichTextBox2->Text()};
    // Checked before it is used on the next line. Taking the rules of the last comparison makes
    // the expected report follow the same rules as the one the window writes.
    QVERIFY(m_form->rules().lastRun());
    const Rules::RuleSet rules = m_form->rules().lastRun()->rules();
    // The time is a parameter because it is part of the title, and the test cannot know in which
    // minute the command reads the clock.
    const auto whole = [&](const QString &time) {
        Report::HtmlReport report(QStringLiteral("%1 and %2, %3").arg(names[0], names[1], time),
                                  rules);
        report.add({0, 0, names[0], names[1],
                    TextComparison::compare(names[0], texts[0], names[1], texts[1], rules),
                    QString()});
        return report.html();
    };

    Report::HtmlReport::setChunkCharacters(chunk);
    const QString target = path(QStringLiteral("r.html"));
    m_dialogs->answerFiles({target});
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    // The title gives the time to the minute. If the minute turns during the save, the report
    // carries either the one before or the one after, so both are accepted at the end.
    const QString before = QDateTime::currentDateTime().toString(format);
    run(QStringLiteral("report"));
    const QString after = QDateTime::currentDateTime().toString(format);
    // Put back before whole() is called below, so the expected report is built with the usual
    // chunk size and only the written one with the size of the row.
    Report::HtmlReport::setChunkCharacters(qsizetype(1) << 20);

    const QByteArray written = TestFiles::read(target);
    // The UTF-8 forms of U+1F600 and U+10348, which take two UTF-16 units each. A pair cut between
    // chunks and converted in halves would not give these four bytes.
    QVERIFY(written.contains("\xF0\x9F\x98\x80"));
    QVERIFY(written.contains("\xF0\x90\x8D\x88"));
    QVERIFY(written == whole(before) || written == whole(after));
}

QTEST_MAIN(tst_LargeOutput)
#include "tst_large_output.moc"
