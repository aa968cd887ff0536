/*
 * Checks the main window from outside, through its public widgets, its named children and its
 * actions: where the controls lie, how the keyboard moves among them, what the state line says,
 * and whether menu entries do the same as the buttons. The stored rules are first sent to a
 * temporary folder, then each test function and data row gets a fresh form from init(). Tests that
 * compare wait for Comparing to fall before they read a result. Where a command opens dialogs, a
 * ScriptedDialogs object records them, and the records are what is checked.
 */
#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "platform/web_browser.h"
#include "rules/rules_editor.h"
#include "rules/rules_settings.h"
#include "rules/window_rules.h"
#include "testkit/scripted_dialogs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What a command shows the user through the dialogs: its messages, input boxes and file dialogs.
QStringList dialogsShown(const ScriptedDialogs &dialogs)
{
    // The list is grouped by kind, not by time: two commands that show the same dialogs in a
    // different mix of kinds still compare equal. The prefixes keep a message and a file dialog
    // with the same wording apart.
    QStringList shown;
    for (const MessageRequest &message : dialogs.messages)
        shown << QStringLiteral("message: ") + message.text;
    for (const InputRequest &input : dialogs.inputs)
        shown << QStringLiteral("input: ") + input.prompt;
    for (const FileDialogRequest &file : dialogs.fileDialogs)
        shown << QStringLiteral("file dialog: ") + file.title;
    return shown;
}

} // namespace

class tst_Form1Layout : public QObject
{
    Q_OBJECT

public:
    // Scope rules put in force are checked by the engine's selector parser.
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase()
    {
        // The rules kept between runs go to a folder of the test's own.
        QVERIFY(m_config.isValid());
        // initTestCase() runs before the first init(), so the variable is in place before a form
        // of this test exists.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    // Qt Test calls this pair around each data row too, and cleanup() also after a failed one, so
    // a checked option, a typed text or a finished run does not reach the next row.
    void init() { m_form = std::make_unique<Form1>(); }
    void cleanup() { m_form.reset(); }

    void controlPlaces_data();
    void controlPlaces();
    void captionsAndFonts();
    void fixedSizeWindowWithoutMaximise();
    void tabOrderThroughTheButtons();
    void optionsFormOneGroup();
    void spaceAndEnterPressTheFocusedButton_data();
    void spaceAndEnterPressTheFocusedButton();
    void clientAreaBetweenTheBars();
    void barsKeepTheirSizeWhenTheLayoutIsScaled();
    void stateLineTellsTheLastRun_data();
    void stateLineTellsTheLastRun();
    void stateLineTellsTheRulesInForce();
    void stateLineTellsTheRulesKeptFromAnEarlierRun();
    void menuEntriesRunTheSameCommands_data();
    void menuEntriesRunTheSameCommands();
    void menuEntryOpensTheRulesEditor();
    void menuTravelsToADifference_data();
    void menuTravelsToADifference();
    void menusOpenFromTheKeyboard_data();
    void menusOpenFromTheKeyboard();

private:
    QLabel *label(const char *name) const
    {
        // Searches the whole tree below the form by type and object name, so the label is found
        // however deep the state line nests it. The result is null when there is none.
        return m_form->findChild<QLabel *>(QLatin1String(name));
    }
    void showForm();

    // Declared before the form and so destroyed after it: the settings folder is still there while
    // a form exists.
    QTemporaryDir m_config;
    std::unique_ptr<Form1> m_form;
};

// The places are relative to the container, in twips (1440 to the inch). RichTextBox1, for
// example, ends at 240 + 3360 = 3600 across and 300 + 4485 = 4785 down, inside the 3840 by 4965 of
// Frame1. RichTextBox3 shares its corner because the two panes take turns, depending on the
// display option.
void tst_Form1Layout::controlPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");
    const QList<std::tuple<const char *, const char *, QRect>> table = {
        {"Frame1", "Form1", {120, 120, 3840, 4965}},
        {"RichTextBox1", "Frame1", {240, 300, 3360, 4485}},
        {"RichTextBox3", "Frame1", {240, 300, 3360, 1215}},
        {"Frame3", "Form1", {4080, 120, 3840, 4965}},
        {"RichTextBox2", "Frame3", {240, 300, 3360, 4485}},
        {"RichTextBox4", "Frame3", {240, 300, 3360, 1215}},
        {"PushButton3", "Form1", {120, 5220, 3840, 405}},
        {"PushButton4", "Form1", {4080, 5220, 3840, 405}},
        {"PushButton6", "Form1", {120, 5730, 3840, 405}},
        {"PushButton7", "Form1", {4080, 5730, 3840, 405}},
        {"PushButton10", "Form1", {120, 6240, 3840, 405}},
        {"PushButton11", "Form1", {4080, 6240, 3840, 405}},
        {"PushButton1", "Form1", {120, 6750, 7800, 405}},
        {"Frame2", "Form1", {120, 7260, 7800, 705}},
        {"Option1", "Frame2", {240, 300, 3600, 255}},
        {"Option2", "Frame2", {3960, 300, 3495, 255}},
        {"PushButton2", "Form1", {120, 8070, 3840, 405}},
        {"PushButton5", "Form1", {4080, 8070, 3840, 405}},
        {"PushButton8", "Form1", {120, 8580, 3840, 405}},
        {"PushButton9", "Form1", {4080, 8580, 3840, 405}},
        {"WebBrowser1", "Form1", {120, 9600, 2655, 1155}},
    };
    // The control's name doubles as the row's name, so a failure says at once which control is out
    // of place.
    for (const auto &[name, container, rect] : table)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(container) << rect;
}

void tst_Form1Layout::controlPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    auto *control = m_form->findChild<QWidget *>(name);
    QVERIFY(control);
    // The window's own children lie in its client area, the bars being outside it.
    QWidget *expected = container == QLatin1String("Form1")
        ? m_form->clientArea()
        : m_form->findChild<QWidget *>(container);
    QVERIFY(expected);
    // Geometry is measured from the parent, so the right numbers in a wrong container would still
    // be a wrong place. The parent is therefore checked before the rectangle.
    QCOMPARE(control->parentWidget(), expected);
    QCOMPARE(control->geometry(),
             Twips::toPixels(twips.x(), twips.y(), twips.width(), twips.height()));
}

void tst_Form1Layout::captionsAndFonts()
{
    // The client size leaves a margin round the table in controlPlaces_data(): the right column
    // ends at 4080 + 3840 = 7920 of 8040 twips, the last button row at 8580 + 405 = 8985 of 9090.
    QCOMPARE(m_form->clientArea()->size(), QSize(Twips::toPixels(8040), Twips::toPixels(9090)));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(m_form->font().family(), QStringLiteral("Arial"));
    QCOMPARE(m_form->font().pointSizeF(), 9.0);
    QVERIFY(m_form->font().bold());
    QCOMPARE(m_form->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(m_form->Frame2->title(),
             QStringLiteral("Display Options (Change After Clicking Find Differences)"));
    QCOMPARE(m_form->Option1->text(), QStringLiteral("Display All Lines - Highlight Differences"));
    QCOMPARE(m_form->Option2->text(), QStringLiteral("Display Just Lines with Differences"));
    for (QPushButton *button : m_form->pushButtons()) {
        QCOMPARE(button->font().pointSizeF(), 11.25);
        QVERIFY(button->font().bold());
    }
    QCOMPARE(m_form->PushButton11->text(), QStringLiteral("Load Sample/Example HTML"));
    // Below the client area: never seen.
    QVERIFY(m_form->WebBrowser1->geometry().top() >= m_form->clientArea()->height());
}

void tst_Form1Layout::fixedSizeWindowWithoutMaximise()
{
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Equal limits are what stop the window from being resized by its edges; the missing maximise
    // hint only takes the button away.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
}

void tst_Form1Layout::tabOrderThroughTheButtons()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    // Starting from the options, Tab passes the buttons in this order.
    m_form->Option1->setChecked(true);
    m_form->Option1->setFocus();
    QStringList visited;
    // Eleven steps, one for each push button. The key goes to whichever widget has the focus at
    // that moment, so a step that goes astray shifts the names recorded after it.
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // The order is not the order on screen: from PushButton3 at the top left, Tab goes down to
    // PushButton2 and then back up to PushButton4. A change in the creation or tab order of the
    // controls shows up here.
    QCOMPARE(visited,
             QStringList({"PushButton3", "PushButton2", "PushButton4", "PushButton5", "PushButton6",
                          "PushButton1", "PushButton7", "PushButton8", "PushButton9",
                          "PushButton10", "PushButton11"}));
    QVERIFY(m_form->Frame1->focusPolicy() == Qt::NoFocus);
}

void tst_Form1Layout::optionsFormOneGroup()
{
    QVERIFY(!m_form->Option1->isChecked());
    QVERIFY(!m_form->Option2->isChecked());
    // Selected from code here and by click() further down. Both ways have to clear the other
    // option and switch the panes.
    m_form->setOptionValue(m_form->Option2, true);
    QVERIFY(m_form->Option2->isChecked());
    m_form->setOptionValue(m_form->Option1, true);
    QVERIFY(m_form->Option1->isChecked());
    QVERIFY(!m_form->Option2->isChecked());
    // Selecting runs the click behaviour: mode 1 shows the full texts.
    QVERIFY(m_form->RichTextBox1->Visible());
    QVERIFY(!m_form->RichTextBox3->Visible());
    m_form->Option2->click();
    QVERIFY(!m_form->Option1->isChecked());
    // In the second mode the short pane of document 1 replaces the full one, and the full pane of
    // document 2 is hidden as well.
    QVERIFY(m_form->RichTextBox3->Visible());
    QVERIFY(!m_form->RichTextBox2->Visible());
}

void tst_Form1Layout::spaceAndEnterPressTheFocusedButton_data()
{
    // Qt gives the main Enter key and the one on the keypad different codes, so each has a row.
    // The codes travel as int and are cast back to Qt::Key in the test.
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
}

void tst_Form1Layout::spaceAndEnterPressTheFocusedButton()
{
    QFETCH(int, key);
    ScriptedDialogs dialogs;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    m_form->PushButton10->setFocus();
    QTest::keyClick(m_form->PushButton10, Qt::Key(key));
    // Help answers with its one message.
    QTRY_COMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages.first().text.startsWith(QStringLiteral("Questions?")));
}

void tst_Form1Layout::showForm()
{
    // Being exposed is not enough for the tests that use this: QApplication::focusWidget() is null
    // while no window of the program is active, so the last step waits for activation too.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

// The menu bar lies above the client area and the state line below it; the window grows by them
// and nothing inside the client area moves.
void tst_Form1Layout::clientAreaBetweenTheBars()
{
    showForm();
    const QSize client(Twips::toPixels(8040), Twips::toPixels(9090));
    QWidget *area = m_form->clientArea();
    QMenuBar *menuBar = m_form->menuBar();
    QStatusBar *stateLine = m_form->stateLine();
    QVERIFY(menuBar->isVisible());
    QVERIFY(stateLine->isVisible());
    QVERIFY(menuBar->height() > 0);
    QVERIFY(stateLine->height() > 0);
    // The three areas must stack without gap or overlap. The bar heights depend on style and font
    // and are read, not fixed. With bars of 22 and 20 pixels and a client area 606 high, for
    // instance, the state line starts at 22 + 606 = 628 and the window is 648 high.
    QCOMPARE(menuBar->geometry(), QRect(0, 0, client.width(), menuBar->height()));
    QCOMPARE(area->geometry(), QRect(QPoint(0, menuBar->height()), client));
    QCOMPARE(stateLine->geometry(),
             QRect(0, menuBar->height() + client.height(), client.width(), stateLine->height()));
    QCOMPARE(m_form->size(),
             QSize(client.width(), menuBar->height() + client.height() + stateLine->height()));
    QCOMPARE(m_form->minimumSize(), m_form->size());
    QCOMPARE(m_form->maximumSize(), m_form->size());
    // The menus hold the window's own font out: they are the desktop's, as in any program.
    QVERIFY(!menuBar->font().bold());
    // The bars take no place in the tab order: Tab from the last button goes on to the panes.
    QVERIFY(!(menuBar->focusPolicy() & Qt::TabFocus));
    QVERIFY(!(stateLine->focusPolicy() & Qt::TabFocus));
    m_form->PushButton11->setFocus();
    QTest::keyClick(m_form->PushButton11, Qt::Key_Tab);
    // Any rich text pane will do here; the point is that the focus did not stop at a bar on its
    // way.
    QVERIFY(qobject_cast<RichTextBox *>(QApplication::focusWidget()));
}

// On a screen too small for the window the client area is scaled down; the bars keep their size
// and the window still holds exactly the client area and the bars.
void tst_Form1Layout::barsKeepTheirSizeWhenTheLayoutIsScaled()
{
    showForm();
    const int menuHeight = m_form->menuBar()->height();
    const int stateHeight = m_form->stateLine()->height();
    // The height of the title bar and borders, which lie outside height() but take room on the
    // screen. It is 0 where the platform draws none.
    const int frameHeight = m_form->frameGeometry().height() - m_form->height();
    // The frame and both bars are granted in full, so what remains for the client area is half its
    // normal height and the scale comes to 0.5. An odd pixel height loses half a pixel in the
    // integer division, which the tolerance of 0.01 below allows for.
    const QRect available(0, 0, 1000,
                          frameHeight + menuHeight + stateHeight + Twips::toPixels(9090) / 2);
    m_form->fitInto(available);
    QVERIFY(qAbs(m_form->layoutScale() - 0.5) < 0.01);
    // The new sizes may only settle once the event loop has run, so the first check waits and the
    // ones after it compare directly.
    QTRY_COMPARE(m_form->menuBar()->height(), menuHeight);
    QCOMPARE(m_form->stateLine()->height(), stateHeight);
    QCOMPARE(m_form->clientArea()->size(),
             QSize(Twips::toPixels(8040) / 2, Twips::toPixels(9090) / 2));
    QCOMPARE(m_form->height(), menuHeight + m_form->clientArea()->height() + stateHeight);
    QCOMPARE(m_form->clientArea()->y(), menuHeight);
    QVERIFY(m_form->height() + frameHeight <= available.height());
    // The last buttons are still inside the client area.
    QVERIFY(m_form->clientArea()->rect().contains(m_form->PushButton9->geometry()));
}

void tst_Form1Layout::stateLineTellsTheLastRun_data()
{
    QTest::addColumn<QString>("document1");
    QTest::addColumn<QString>("document2");
    QTest::addColumn<QString>("shown");
    // A line counts when the other document does not have it. Here b is missing from #2 and c from
    // #1, which gives 1 and 1; the closing carriage return adds nothing. In the next row b, c and
    // d are missing from #2, which gives 3 and 0.
    QTest::newRow("one line each way") << "a\rb\r"
                                       << "a\rc\r"
                                       << "Differences: 1 line in #1, 1 in #2";
    QTest::newRow("several in one document only") << "a\rb\rc\rd"
                                                  << "a"
                                                  << "Differences: 3 lines in #1, 0 in #2";
    QTest::newRow("none: order and repeats do not count")
        << "a\rb\rb"
        << "b\ra"
        << "No differences: every line is in both documents";
}

// The counts of the last run are on the state line without hovering, read by assistive
// technology as the label's name, and marked once a document has changed after the run.
void tst_Form1Layout::stateLineTellsTheLastRun()
{
    QFETCH(QString, document1);
    QFETCH(QString, document2);
    QFETCH(QString, shown);
    QLabel *run = label("RunState");
    QVERIFY(run);
    QCOMPARE(run->text(), QStringLiteral("Not compared yet"));
    m_form->setOptionValue(m_form->Option1, true);
    m_form->RichTextBox1->setText(document1);
    m_form->RichTextBox2->setText(document2);
    m_form->PushButton1->click();
    // The run may still be going when click() returns. QTRY_VERIFY keeps the event loop turning
    // until it is over; reading the label earlier could give the old text.
    QTRY_VERIFY(!m_form->Comparing);
    QCOMPARE(run->text(), shown);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(run);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), shown);

    // Only the note is added. The counts stay those of the finished run, as nothing has been
    // compared again yet.
    m_form->RichTextBox1->setText(document1 + QStringLiteral("\rnew line"));
    QCOMPARE(run->text(), shown + QStringLiteral(" (the texts have changed since)"));
    // The next run counts afresh.
    m_form->PushButton1->click();
    QTRY_VERIFY(!m_form->Comparing);
    QVERIFY(!run->text().contains(QStringLiteral("changed")));
    // This holds for the row without differences too: the line added above exists in document 1
    // only, so the second run finds at least that one.
    QVERIFY(run->text().startsWith(QStringLiteral("Differences: ")));
}

void tst_Form1Layout::stateLineTellsTheRulesInForce()
{
    QLabel *rules = label("RulesState");
    QVERIFY(rules);
    QCOMPARE(rules->text(), QStringLiteral("No rules"));
    // Four lines go in and three count: the comment is no rule, while without, ignore and
    // ignore-case are one each.
    m_form->rules().setText(QStringLiteral("# a comment\nwithout nav\nignore /\\d+ visitors/\n"
                                           "ignore-case\n"),
                            Rules::WindowRules::Keeping::ThisRun);
    QCOMPARE(rules->text(), QStringLiteral("Rules: 3 in force"));
    QVERIFY(rules->toolTip().contains(QStringLiteral("without nav")));
    QCOMPARE(QAccessible::queryAccessibleInterface(rules)->text(QAccessible::Name),
             QStringLiteral("Rules: 3 in force"));
    // An empty text takes the rules out of force, and the label must return to its first wording,
    // not to a count of 0.
    m_form->rules().setText(QString(), Rules::WindowRules::Keeping::ThisRun);
    QCOMPARE(rules->text(), QStringLiteral("No rules"));
}

// A window that starts with the rules kept by an earlier run says so at once.
void tst_Form1Layout::stateLineTellsTheRulesKeptFromAnEarlierRun()
{
    Rules::Settings::store(QStringLiteral("only main\nignore-space\n"));
    // init() built m_form before the rules were stored, so a second form plays the later start. It
    // reads the store when restoreStored() is called.
    auto restart = std::make_unique<Form1>();
    restart->rules().restoreStored();
    auto *rules = restart->findChild<QLabel *>(QStringLiteral("RulesState"));
    // The store is emptied before the checks because a failed check returns from the function at
    // once and would leave these rules behind for the tests that follow.
    Rules::Settings::store(QString());
    QVERIFY(rules);
    QCOMPARE(rules->text(), QStringLiteral("Rules: 2 in force"));
}

void tst_Form1Layout::menuEntriesRunTheSameCommands_data()
{
    // A menu entry, and the button or the window's action whose command it runs.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("original");
    QTest::newRow("Save Report...") << "SaveReportMenuAction"
                                    << "SaveReportAction";
    QTest::newRow("Save Results #1") << "SaveResults1Action"
                                     << "PushButton2";
    QTest::newRow("Save Results #2") << "SaveResults2Action"
                                     << "PushButton5";
    QTest::newRow("Find Differences") << "FindDifferencesAction"
                                      << "PushButton1";
    QTest::newRow("help") << "HelpAction"
                          << "PushButton10";
}

void tst_Form1Layout::menuEntriesRunTheSameCommands()
{
    QFETCH(QString, entry);
    QFETCH(QString, original);
    m_form->RichTextBox1->setText(QStringLiteral("a\rb"));
    m_form->RichTextBox2->setText(QStringLiteral("a\rc"));
    auto *action = m_form->findChild<QAction *>(entry);
    QVERIFY(action);
    // An action can exist and be found by name without being in a menu. One that is attached to
    // nothing could not be reached by the user.
    QVERIFY(!action->associatedObjects().isEmpty());
    // What the original does, dialogs cancelled.
    QStringList expected;
    QString expectedRun;
    {
        // The inner block ends this recorder before the next one is made, so the dialogs of the
        // two runs land in separate lists.
        ScriptedDialogs dialogs;
        dialogs.answerFiles({});
        // The name in the data row may be that of a button or of an action. The button is looked
        // for first, and the action is taken when there is none.
        if (auto *button = m_form->findChild<QPushButton *>(original))
            button->click();
        else
            m_form->findChild<QAction *>(original)->trigger();
        QTRY_VERIFY(!m_form->Comparing);
        expected = dialogsShown(dialogs);
        expectedRun = label("RunState")->text();
    }
    // A new form starts again at "Not compared yet". On the old one, an entry that did nothing
    // would still show the counts left by the button and pass.
    m_form = std::make_unique<Form1>();
    m_form->RichTextBox1->setText(QStringLiteral("a\rb"));
    m_form->RichTextBox2->setText(QStringLiteral("a\rc"));
    ScriptedDialogs dialogs;
    dialogs.answerFiles({});
    m_form->findChild<QAction *>(entry)->trigger();
    QTRY_VERIFY(!m_form->Comparing);
    // Equal lists prove little when both are empty, hence the last check: the original must have
    // shown a dialog or left counts behind.
    QCOMPARE(dialogsShown(dialogs), expected);
    QCOMPARE(label("RunState")->text(), expectedRun);
    // Each command shows something of its own: a dialog, or the counts of a run.
    QVERIFY(!expected.isEmpty() || expectedRun.startsWith(QStringLiteral("Differences:")));
}

void tst_Form1Layout::menuEntryOpensTheRulesEditor()
{
    auto *action = m_form->findChild<QAction *>(QStringLiteral("RulesMenuAction"));
    QVERIFY(action);
    QCOMPARE(action->shortcut(), m_form->rulesAction()->shortcut());
    // The editor does not exist until it is first asked for, so a null pointer is the expected
    // state here.
    QVERIFY(!m_form->rulesEditor());
    action->trigger();
    // trigger() has to return with the editor still open. An editor that blocked until it was
    // closed would hold the test at the line above.
    QVERIFY(m_form->rulesEditor());
    QVERIFY(m_form->rulesEditor()->isVisible());
}

void tst_Form1Layout::menuTravelsToADifference_data()
{
    // Document 1 "same\rold one\rsame2\rold two\rend": its red lines start at 5 and 19;
    // document 2 "same\rnew\rsame2\rend": at 5.
    QTest::addColumn<int>("document"); // whose pane has the keyboard, 0 for a button
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("reached");
    // The offsets count the carriage return as one character: "same" fills 0 to 3, its return is
    // 4, so "old one" starts at 5. That line ends at 11, "same2" starts at 13 and "old two" at 19.
    // Caret 30 is the end of the text.
    QTest::newRow("next, from a button: document 1") << 0 << 0 << "NextDifferenceAction" << 5;
    QTest::newRow("next, after the first") << 1 << 5 << "NextDifferenceAction" << 19;
    QTest::newRow("previous, from the end") << 1 << 30 << "PreviousDifferenceAction" << 19;
    QTest::newRow("next, in document 2's pane") << 2 << 0 << "NextDifferenceAction" << 5;
    QTest::newRow("next, none further: the caret stays") << 2 << 5 << "NextDifferenceAction" << 5;
}

// Next and Previous Difference in the menu go where F8 and Shift+F8 go, in the pane that the
// user was in, and leave the keyboard there.
void tst_Form1Layout::menuTravelsToADifference()
{
    QFETCH(int, document);
    QFETCH(int, caret);
    QFETCH(QString, entry);
    QFETCH(int, reached);
    showForm();
    m_form->setOptionValue(m_form->Option1, true);
    m_form->RichTextBox1->setText(QStringLiteral("same\rold one\rsame2\rold two\rend"));
    m_form->RichTextBox2->setText(QStringLiteral("same\rnew\rsame2\rend"));
    m_form->PushButton1->click();
    QTRY_VERIFY(!m_form->Comparing);
    // With the focus on a button there is no pane to go by, and the menu is expected to act on
    // document 1.
    RichTextBox *pane = m_form->fullTextPane(document == 0 ? 1 : document);
    pane->moveCaret(caret);
    if (document == 0)
        m_form->PushButton1->setFocus();
    else
        pane->setFocus();
    QTRY_VERIFY(QApplication::focusWidget());
    auto *action = m_form->findChild<QAction *>(entry);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(pane->caretPosition(), reached);
    // For document 0 the focus starts on PushButton1 and has to move into the pane. In the other
    // rows it starts there and has to stay.
    QCOMPARE(QApplication::focusWidget(), pane);
}

void tst_Form1Layout::menusOpenFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("menu");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier) << "FileMenu";
    QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::AltModifier) << "CompareMenu";
    QTest::newRow("Alt+H") << int(Qt::Key_H) << int(Qt::AltModifier) << "HelpMenu";
    // F10 comes without a modifier and names no menu, so it is expected to open the first one.
    QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << "FileMenu";
}

// From a button, the keyboard opens each menu; in the File menu R runs Save Report.
void tst_Form1Layout::menusOpenFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, menu);
    ScriptedDialogs dialogs;
    showForm();
    m_form->PushButton3->setFocus();
    QTest::keyClick(m_form->PushButton3, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCOMPARE(QApplication::activePopupWidget()->objectName(), menu);
    // Only the File menu goes on to run an entry. The others are closed with Escape, so that no
    // open popup is left holding the keyboard.
    if (menu != QLatin1String("FileMenu")) {
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        return;
    }
    // An empty answer cancels the file dialog, so the request is recorded and no report is
    // written.
    dialogs.answerFiles({});
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_R);
    QTRY_COMPARE(dialogsShown(dialogs), QStringList({QStringLiteral("file dialog: Save Report")}));
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // The keyboard is back where the user was.
    QTRY_COMPARE(QApplication::focusWidget(), m_form->PushButton3);
}

// QTEST_MAIN calls initMain() before it creates the application object, so
// WebBrowser::prepareProcess() runs ahead of QApplication and of every form.
QTEST_MAIN(tst_Form1Layout)
#include "tst_form1_layout.moc"
