/*
 * Clicks PushButton11, which loads two sample pages from the program folder into the full text
 * panes, and checks the texts, the display mode and the keyboard focus afterwards. Each test first
 * points Runtime::SetProgramFolder at the installed data or at an empty folder, then clicks; the
 * click returns with the panes filled. One Form1 serves the whole run, so init() puts old texts
 * and display mode 2 back before each test.
 */
#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "platform/web_browser.h"
#include "testkit/form_fixture.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/temp_folder.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class tst_SampleCommand : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this static function before it makes the application object, ahead of any
    // Form1 and its browser.
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void bothSamplesLoaded();
    void missingSamplesGiveWhatTheEngineShows();
    void tabNeverStopsInTheUnseenBrowser();

private:
    TempFolderOverride m_temp;
    std::unique_ptr<Form1> m_form;
};

namespace {

// Splits at carriage returns, the panes' line end. A closing return gives one empty last entry:
// "a\rb\r" becomes "a", "b" and "".
QStringList lines(const QString &paneText) { return paneText.split(QChar(13)); }

} // namespace

void tst_SampleCommand::initTestCase()
{
    QVERIFY(m_temp.isValid());
    m_form = std::make_unique<Form1>();
    m_form->show();
}

void tst_SampleCommand::cleanupTestCase()
{
    m_form.reset();
    // The program folder is set for the process, not for the form, so it is put back separately.
    Runtime::SetProgramFolder(QString());
}

void tst_SampleCommand::init()
{
    fillPanesWithOldTexts(*m_form);
    // Starts in mode 2, so that a checked Option1 after the click shows that the command itself
    // switched to mode 1.
    m_form->setOptionValue(m_form->Option2, true);
}

void tst_SampleCommand::bothSamplesLoaded()
{
    // The samples as installed beside the program.
    Runtime::SetProgramFolder(QStringLiteral(VANTOREL_PROGRAM_DATA));
    ScriptedDialogs dialogs;
    m_form->PushButton11->click();

    const QString one = m_form->RichTextBox1->Text();
    const QString two = m_form->RichTextBox2->Text();
    QVERIFY2(one.startsWith(QStringLiteral("Home Download Release notes Support\r"
                                           "Tidemark Calendar 3.4\r\r")),
             qPrintable(one));
    QVERIFY2(two.startsWith(QStringLiteral("Home Download Release notes Support\r"
                                           "Tidemark Calendar 3.4.1\r\r")),
             qPrintable(two));
    // The page text file's line end, then the closing carriage return; text, not markup.
    for (const QString &text : {one, two}) {
        // The letter outside ASCII also shows that the encoding survived the way from the page to
        // the pane.
        QVERIFY(text.endsWith(QStringLiteral("Zürich\r\r")));
        QVERIFY(!text.contains(QLatin1Char('<')));
    }
    // A hidden draft note is not part of what a reader sees.
    QVERIFY(!two.contains(QStringLiteral("Draft")));

    // Worth trying: lines changed both ways, lines that only moved, and lines repeated a
    // different number of times, which the comparison does not count as differences.
    const QStringList first = lines(one);
    const QStringList second = lines(two);
    const QSet<QString> inFirst(first.cbegin(), first.cend());
    const QSet<QString> inSecond(second.cbegin(), second.cend());
    // Subtracting sets works one way only, so each direction needs its own check: lines only in
    // the first text, then lines only in the second.
    QVERIFY(!(inFirst - inSecond).isEmpty());
    QVERIFY(!(inSecond - inFirst).isEmpty());
    const QString moved = QStringLiteral("Printing a month no longer cuts off the last row.");
    QVERIFY(first.contains(moved) && second.contains(moved));
    // Measured from the line "Fixed", because the bare index would also change when lines are
    // added further up. If the line stood 2 below "Fixed" in one text and 5 below in the other, it
    // moved; 2 and 2 would mean that only its surroundings shifted.
    QVERIFY(first.indexOf(moved) - first.indexOf(QStringLiteral("Fixed"))
            != second.indexOf(moved) - second.indexOf(QStringLiteral("Fixed")));
    const QString repeated = QStringLiteral("Back to top");
    QVERIFY(first.count(repeated) > 1);
    QVERIFY(second.count(repeated) != first.count(repeated));

    // The difference panes still hold the texts from init(): the command loads both samples but
    // does not compare them.
    QCOMPARE(m_form->RichTextBox3->Text(), QStringLiteral("diff one\r"));
    QCOMPARE(m_form->RichTextBox4->Text(), QStringLiteral("diff two\r"));
    QVERIFY(m_form->Option1->isChecked());
    QVERIFY(m_form->RichTextBox1->Visible() && !m_form->RichTextBox3->Visible());
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messageTexts().join(QLatin1Char('|'))));
}

void tst_SampleCommand::missingSamplesGiveWhatTheEngineShows()
{
    QTemporaryDir withoutSamples;
    // A new temporary folder is empty, so both pages are missing. The browser's own error page
    // then becomes the pane's text, and no message is shown.
    Runtime::SetProgramFolder(withoutSamples.path());
    ScriptedDialogs dialogs;
    m_form->PushButton11->click();

    for (RichTextBox *pane : {m_form->RichTextBox1, m_form->RichTextBox2}) {
        const QString text = pane->Text();
        QVERIFY2(text.contains(QStringLiteral("ERR_FILE_NOT_FOUND")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\r\r")), qPrintable(text));
    }
    QVERIFY(m_form->Option1->isChecked());
    QVERIFY(m_form->RichTextBox2->Visible() && !m_form->RichTextBox4->Visible());
    QVERIFY(dialogs.messages.isEmpty());
}

void tst_SampleCommand::tabNeverStopsInTheUnseenBrowser()
{
    // Once pages have loaded the engine holds widgets of its own; the keyboard must stay with
    // the visible controls.
    Runtime::SetProgramFolder(QStringLiteral(VANTOREL_PROGRAM_DATA));
    ScriptedDialogs dialogs;
    m_form->PushButton11->click();
    m_form->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the key presses below
    // would have no receiver.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_form->PushButton1->setFocus();
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Both halves are needed: isAncestorOf() is false for the browser itself, and the
        // comparison alone would let the engine's inner widgets pass.
        QVERIFY2(focus != m_form->WebBrowser1 && !m_form->WebBrowser1->isAncestorOf(focus),
                 qPrintable(focus->metaObject()->className()));
    }
}

QTEST_MAIN(tst_SampleCommand)
#include "tst_sample_command.moc"
