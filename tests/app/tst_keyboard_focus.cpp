#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "platform/web_browser.h"
#include "rules/rules_editor.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/temp_folder.h"
#include "testkit/test_files.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <memory>

// The window as a keyboard user meets it: where the focus is after a command, Tab between the
// controls, Undo in the panes, and the panes' menu from the keyboard.
class tst_KeyboardFocus : public QObject
{
    Q_OBJECT

public:
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void focusStaysWithTheUserAfterALoad_data();
    void focusStaysWithTheUserAfterALoad();
    void shortcutsWorkRightAfterALoad_data();
    void shortcutsWorkRightAfterALoad();
    void tabCyclesThroughTheControls_data();
    void tabCyclesThroughTheControls();
    void undoTakesBackTheUsersEdits_data();
    void undoTakesBackTheUsersEdits();
    void shiftF10OpensThePaneMenu_data();
    void shiftF10OpensThePaneMenu();

private:
    // Runs a load command as the user does, with the focus where the row says; true when the
    // window is the active one afterwards, as it was before.
    bool load(const QString &command, const QString &focused, ScriptedDialogs &dialogs);
    // A key pressed in the window: it goes where the focus is, through the window's shortcuts.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool inBrowser(QWidget *widget) const;
    RichTextBox *pane(const QString &name) const;

    TempFolderOverride m_temp;
    QTemporaryDir m_pages;
    QString m_page;
    std::unique_ptr<Form1> m_form;
};

void tst_KeyboardFocus::initTestCase()
{
    QVERIFY(m_temp.isValid());
    QVERIFY(m_pages.isValid());
    m_page = m_pages.filePath(QStringLiteral("page.html"));
    TestFiles::write(m_page,
                     "<!DOCTYPE html><html><body><p>shared line</p><p>only here</p>"
                     "<input autofocus value='a page that wants the keyboard'>"
                     "</body></html>");
    Runtime::SetProgramFolder(QStringLiteral(VANTOREL_PROGRAM_DATA));
}

void tst_KeyboardFocus::cleanupTestCase() { Runtime::SetProgramFolder(QString()); }

void tst_KeyboardFocus::init()
{
    // A window of its own for each case: the engine starts afresh at its first load, as it does
    // when the user loads the first page.
    m_form = std::make_unique<Form1>();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_form->setOptionValue(m_form->Option1, true);
    for (RichTextBox *box : {m_form->RichTextBox1, m_form->RichTextBox2})
        box->setText(QStringLiteral("first line\rsecond line"));
}

void tst_KeyboardFocus::cleanup() { m_form.reset(); }

bool tst_KeyboardFocus::load(const QString &command, const QString &focused,
                             ScriptedDialogs &dialogs)
{
    if (command == QLatin1String("PushButton3"))
        dialogs.answerFiles({m_page});
    m_form->findChild<QWidget *>(focused)->setFocus(Qt::OtherFocusReason);
    m_form->findChild<QPushButton *>(command)->click();
    // Whatever the engine does once the page is in arrives in the event loop.
    QTest::qWait(200);
    return QTest::qWaitForWindowActive(m_form.get());
}

void tst_KeyboardFocus::press(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_form->windowHandle(), Qt::Key(key), modifiers);
}

bool tst_KeyboardFocus::inBrowser(QWidget *widget) const
{
    return widget == m_form->WebBrowser1 || m_form->WebBrowser1->isAncestorOf(widget);
}

RichTextBox *tst_KeyboardFocus::pane(const QString &name) const
{
    return m_form->findChild<RichTextBox *>(name);
}

void tst_KeyboardFocus::focusStaysWithTheUserAfterALoad_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Load Sample pressed") << "PushButton11" << "PushButton11" << "PushButton11";
    QTest::newRow("Load HTML #1 pressed") << "PushButton3" << "PushButton3" << "PushButton3";
    QTest::newRow("Load Sample from document 2's pane")
        << "PushButton11" << "RichTextBox2" << "RichTextBox2";
    QTest::newRow("Load HTML #1 from document 1's pane")
        << "PushButton3" << "RichTextBox1" << "RichTextBox1";
    // The load shows the full texts: the user goes on in the same document's pane.
    QTest::newRow("Load Sample from document 1's differing lines")
        << "PushButton11" << "RichTextBox3" << "RichTextBox1";
}

void tst_KeyboardFocus::focusStaysWithTheUserAfterALoad()
{
    QFETCH(QString, command);
    QFETCH(QString, focused);
    QFETCH(QString, expected);
    if (!m_form->findChild<QWidget *>(focused)->isVisible())
        m_form->setOptionValue(m_form->Option2, true);
    ScriptedDialogs dialogs;
    QVERIFY(load(command, focused, dialogs));
    QVERIFY(dialogs.allAnswersUsed());
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messageTexts().join('\n')));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY2(!inBrowser(focus), focus->metaObject()->className());
    QCOMPARE(focus->objectName(), expected);
    QVERIFY(focus->isVisible());

    // The engine focuses its view when a page asks for the keyboard; the unseen view refuses.
    QWebEngineView *view = m_form->WebBrowser1->view();
    QVERIFY(view);
    (view->focusProxy() ? view->focusProxy() : view)->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), focus);
}

void tst_KeyboardFocus::shortcutsWorkRightAfterALoad_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("rules");
    QTest::newRow("Ctrl+R after Load Sample") << "PushButton11" << true;
    QTest::newRow("Ctrl+R after Load HTML") << "PushButton3" << true;
    QTest::newRow("Ctrl+Shift+S after Load Sample") << "PushButton11" << false;
    QTest::newRow("Ctrl+Shift+S after Load HTML") << "PushButton3" << false;
}

void tst_KeyboardFocus::shortcutsWorkRightAfterALoad()
{
    QFETCH(QString, command);
    QFETCH(bool, rules);
    ScriptedDialogs dialogs;
    QVERIFY(load(command, command, dialogs));
    if (rules) {
        press(Qt::Key_R, Qt::ControlModifier);
        QVERIFY(m_form->rulesEditor());
        QVERIFY(m_form->rulesEditor()->isVisible());
    } else {
        // Save Report asks where to save; the answer is Cancel.
        dialogs.answerFiles({});
        press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(dialogs.fileDialogs.size(), command == QLatin1String("PushButton3") ? 2 : 1);
    }
    QVERIFY(dialogs.allAnswersUsed());
}

void tst_KeyboardFocus::tabCyclesThroughTheControls_data()
{
    QTest::addColumn<RichTextBox::Storage>("storage");
    QTest::newRow("text in Qt's document") << RichTextBox::Storage::Document;
    QTest::newRow("text in the store") << RichTextBox::Storage::Store;
}

void tst_KeyboardFocus::tabCyclesThroughTheControls()
{
    QFETCH(RichTextBox::Storage, storage);
    for (RichTextBox *box : {m_form->RichTextBox1, m_form->RichTextBox2})
        box->setStorage(storage);
    const QString text = m_form->RichTextBox1->Text();
    m_form->PushButton1->setFocus(Qt::OtherFocusReason);

    // Forward until the focus is back where it started.
    QList<QWidget *> forward;
    for (int i = 0; i < 40 && (forward.isEmpty() || forward.last() != m_form->PushButton1); ++i) {
        press(Qt::Key_Tab);
        forward << QApplication::focusWidget();
    }
    QCOMPARE(forward.last(), m_form->PushButton1);
    for (QWidget *control : forward) {
        QVERIFY(control && control->isVisible());
        QVERIFY2(!inBrowser(control), control->metaObject()->className());
    }
    // Both visible panes are on the way, and Tab leaves them.
    QVERIFY(forward.contains(m_form->RichTextBox1));
    QVERIFY(forward.contains(m_form->RichTextBox2));
    QVERIFY(forward.contains(m_form->PushButton11));
    QCOMPARE(forward.count(m_form->RichTextBox1), 1);

    // Backward the same way in reverse.
    QList<QWidget *> backward;
    for (qsizetype i = 0; i < forward.size(); ++i) {
        backward.prepend(QApplication::focusWidget());
        press(Qt::Key_Tab, Qt::ShiftModifier);
    }
    QCOMPARE(QApplication::focusWidget(), m_form->PushButton1);
    QCOMPARE(backward, forward);

    // No tab character went into a pane.
    QCOMPARE(m_form->RichTextBox1->Text(), text);
    QCOMPARE(m_form->RichTextBox2->Text(), text);
}

void tst_KeyboardFocus::undoTakesBackTheUsersEdits_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("edited");
    QTest::newRow("a letter typed") << int(Qt::Key_X) << "firstx line\rsecond line";
    QTest::newRow("Return splitting a line") << int(Qt::Key_Return) << "first\r line\rsecond line";
    QTest::newRow("a letter deleted") << int(Qt::Key_Delete) << "firstline\rsecond line";
}

void tst_KeyboardFocus::undoTakesBackTheUsersEdits()
{
    QFETCH(int, key);
    QFETCH(QString, edited);
    RichTextBox *box = m_form->RichTextBox1;
    const QString loaded = box->Text();
    box->setFocus(Qt::OtherFocusReason);
    box->moveCaret(5);
    press(key);
    QCOMPARE(box->Text(), edited);

    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->Text(), loaded);
    // The load itself is not undone: the pane keeps the text that the program put in.
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->Text(), loaded);

    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(box->Text(), edited);

    // The program's next change of the text ends the history: its edits are not undone.
    box->setText(loaded);
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->Text(), loaded);
}

void tst_KeyboardFocus::shiftF10OpensThePaneMenu_data()
{
    QTest::addColumn<RichTextBox::Storage>("storage");
    QTest::newRow("text in Qt's document") << RichTextBox::Storage::Document;
    QTest::newRow("text in the store") << RichTextBox::Storage::Store;
}

void tst_KeyboardFocus::shiftF10OpensThePaneMenu()
{
    QFETCH(RichTextBox::Storage, storage);
    RichTextBox *box = pane(QStringLiteral("RichTextBox1"));
    box->setStorage(storage);
    box->setAutoVerbMenu(true);
    box->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_F10, Qt::ShiftModifier);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QVERIFY(menu->findChild<QAction *>(QStringLiteral("edit-copy")));
    // Opened at the caret, inside the pane.
    QVERIFY(box->rect().contains(box->mapFromGlobal(menu->pos())));
    menu->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

QTEST_MAIN(tst_KeyboardFocus)
#include "tst_keyboard_focus.moc"
