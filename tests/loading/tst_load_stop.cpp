#include "app/form1.h"
#include "app/operation_progress.h"
#include "loading/load_commands.h"
#include "platform/long_operation.h"
#include "platform/memory_budget.h"
#include "platform/rich_text_box.h"
#include "platform/web_browser.h"
#include "testkit/pane_marks.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/temp_folder.h"
#include "testkit/test_files.h"

#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

// A load that the user stops, at any of its steps, leaves the document's pane as it was before
// the load, and shows no message; so does a page too large for the machine's memory, after a
// message that names its size. A stop that comes after the load's last step changes nothing.

namespace {

// A page whose text is over a megabyte: its text comes in slices, and its text file is written
// and read on threads of their own.
QByteArray largePage()
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>log</title>"
                      "</head><body><pre>";
    for (int i = 0; i < 60000; ++i)
        html += "line " + QByteArray::number(i) + " of a log that is long enough to matter\n";
    return html + "</pre></body></html>\n";
}

} // namespace

class tst_LoadStop : public QObject
{
    Q_OBJECT

public:
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stopLeavesThePaneAsItWas_data();
    void stopLeavesThePaneAsItWas();
    void pageTooLargeForMemoryLeavesThePane();
    void longLoadShowsItsProgressAndStops_data();
    void longLoadShowsItsProgressAndStops();

private:
    QTemporaryDir m_pages;
    TempFolderOverride m_temp;
    QString m_page;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Form1> m_form;
};

void tst_LoadStop::initTestCase()
{
    QVERIFY(m_temp.isValid());
    m_page = m_pages.filePath(QStringLiteral("log.htm"));
    TestFiles::write(m_page, largePage());
}

void tst_LoadStop::init()
{
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_form = std::make_unique<Form1>();
    m_form->show();
    // The document as the user had it: a text with a red line, shown in display mode 2.
    m_form->RichTextBox1->setText(QStringLiteral("kept\rred line\r"));
    m_form->RichTextBox1->colourRanges({{5, 9}}, Qt::red);
    m_form->setOptionValue(m_form->Option2, true);
}

void tst_LoadStop::cleanup()
{
    MemoryBudget::SetAvailableMemory({});
    m_form.reset();
    m_dialogs.reset();
}

void tst_LoadStop::stopLeavesThePaneAsItWas_data()
{
    // The step at whose start the user stops the load ("" for none, "ended" for after its end).
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("while the page loads") << "Loading the page" << false;
    QTest::newRow("while its text is read") << "Reading the page's text" << false;
    QTest::newRow("while its text file is written") << "Writing the page text file" << false;
    QTest::newRow("while the pane fills") << "Filling the pane" << false;
    QTest::newRow("after the last step") << "ended" << true;
    QTest::newRow("not stopped") << "" << true;
}

void tst_LoadStop::stopLeavesThePaneAsItWas()
{
    QFETCH(QString, stage);
    QFETCH(bool, loaded);
    const QString before = m_form->RichTextBox1->Text();
    const QString redBefore = PaneMarks::redMask(*m_form->RichTextBox1);
    m_form->setLoadedFrom(1, QStringLiteral("earlier.htm"));
    bool stopped = false;
    OperationMonitor &monitor = OperationMonitor::instance();
    const QMetaObject::Connection atStage
        = connect(&monitor, &OperationMonitor::progressed, this, [&](LongOperation *operation) {
              if (!stopped && operation->activity() == stage) {
                  stopped = true;
                  operation->stop();
              }
          });
    // A stop asked for as the operation ends comes after its last look for one.
    const QMetaObject::Connection atEnd
        = connect(&monitor, &OperationMonitor::ended, this, [&](LongOperation *operation) {
              if (!stopped && stage == QLatin1String("ended")) {
                  stopped = true;
                  operation->stop();
              }
          });
    LoadCommands::LoadHtmlFile(*m_form, 1, m_page);
    disconnect(atStage);
    disconnect(atEnd);

    QCOMPARE(stopped, !stage.isEmpty());
    QCOMPARE(m_dialogs->messageTexts(), QStringList());
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
    if (loaded) {
        const QString text = m_form->RichTextBox1->Text();
        QVERIFY(text.startsWith(QStringLiteral("line 0 of a log")));
        QCOMPARE(text.count(QStringLiteral(" of a log that is long enough to matter\r")), 60000);
        QVERIFY(m_form->Option1->isChecked());
        QCOMPARE(m_form->loadedFrom(1), QStringLiteral("log.htm"));
    } else {
        // The report names what the pane holds: the document loaded before.
        QCOMPARE(m_form->loadedFrom(1), QStringLiteral("earlier.htm"));
        QCOMPARE(m_form->RichTextBox1->Text(), before);
        QCOMPARE(PaneMarks::redMask(*m_form->RichTextBox1), redBefore);
        QVERIFY(m_form->Option2->isChecked());
    }
}

void tst_LoadStop::pageTooLargeForMemoryLeavesThePane()
{
    // Memory for the page's text at most, none for anything more.
    MemoryBudget::SetAvailableMemory([] { return qint64(6) << 20; });
    const QString before = m_form->RichTextBox1->Text();
    LoadCommands::LoadHtmlFile(*m_form, 1, m_page);
    QCOMPARE(m_dialogs->messages.size(), 1);
    const QString message = m_dialogs->messages.first().text;
    QVERIFY2(message.contains(QStringLiteral("is too large to hold in this machine's memory"))
                 && message.contains(QStringLiteral(" characters)"))
                 && message.contains(QStringLiteral("6 MB are free")),
             qPrintable(message));
    QCOMPARE(m_form->RichTextBox1->Text(), before);
    QVERIFY(m_form->Option2->isChecked());
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
}

void tst_LoadStop::longLoadShowsItsProgressAndStops_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("the Stop button beside the bar") << false;
    QTest::newRow("Escape") << true;
}

void tst_LoadStop::longLoadShowsItsProgressAndStops()
{
    QFETCH(bool, escape);
    auto *progress = m_form->findChild<OperationProgress *>();
    QVERIFY(progress);
    const QString before = m_form->RichTextBox1->Text();
    bool asked = false;
    bool shownInItsFrameOnly = false;
    QString format;
    const QMetaObject::Connection atStage = connect(
        &OperationMonitor::instance(), &OperationMonitor::progressed, this,
        [&](LongOperation *operation) {
            if (asked || operation->activity() != QLatin1String("Reading the page's text"))
                return;
            asked = true;
            // A load that has taken more than a second.
            QTest::qWait(OperationProgress::kRevealMs + 300);
            shownInItsFrameOnly = progress->bar(1)->isVisible()
                && progress->stopButton(1)->isVisible() && !progress->bar(2)->isVisible();
            format = progress->bar(1)->format();
            if (escape)
                QTest::keyClick(m_form.get(), Qt::Key_Escape);
            else
                progress->stopButton(1)->click();
        });
    LoadCommands::LoadHtmlFile(*m_form, 1, m_page);
    disconnect(atStage);

    QVERIFY(asked);
    QVERIFY(shownInItsFrameOnly);
    QVERIFY2(format.startsWith(QLatin1String("Reading the page's text")), qPrintable(format));
    QCOMPARE(m_form->RichTextBox1->Text(), before);
    QVERIFY(m_form->Option2->isChecked());
    QCOMPARE(m_dialogs->messageTexts(), QStringList());
    QTRY_VERIFY(!progress->bar(1)->isVisible());
}

QTEST_MAIN(tst_LoadStop)
#include "tst_load_stop.moc"
