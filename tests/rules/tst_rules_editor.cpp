/*
 * Drives the rules editor and the rules object behind it against the real web engine, which judges
 * CSS selectors and answers later through a signal. Text goes in by typing, by setText or from the
 * stored settings; the tests then wait for the verdict and look at the check line, the marks, the
 * buttons, the rules in force and the messages recorded by the scripted dialogs. Each row gets
 * fresh objects, built in the order dialogs, rules, editor and taken down in reverse. The last two
 * tests cover what assistive technology hears and the order of the buttons.
 */
#include "platform/selector_check.h"
#include "platform/web_browser.h"
#include "rules/rules_editor.h"
#include "rules/rules_settings.h"
#include "rules/window_rules.h"
#include "testkit/scripted_dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <memory>

using Rules::RulesEditor;
using Rules::WindowRules;

namespace {

// Gives an empty string when the widget has no accessible interface, so a comparison with the
// expected text fails instead of the test crashing.
QString accessibleText(QWidget *widget, QAccessible::Text which)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(which) : QString();
}

// The common end of the message for a refused selector. It starts with a comma because it is
// joined straight onto "is not valid".
const QString kBroken = QStringLiteral(", so no page could be read with it.");

} // namespace

// QTEST_MAIN calls initMain before it creates the application object, so the web engine's
// process-wide preparation is done by then. init and cleanup run around each row, not just once
// for each test function.
class tst_RulesEditor : public QObject
{
    Q_OBJECT

public:
    // Selectors are judged by the web engine.
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void init();
    void cleanup();

    void selectorJudgedAsTyped_data();
    void selectorJudgedAsTyped();
    void onlyTheLatestTextsVerdictCounts_data();
    void onlyTheLatestTextsVerdictCounts();
    void brokenSelectorFromOutsideIsLeftOutAndTold_data();
    void brokenSelectorFromOutsideIsLeftOutAndTold();
    void checkIsHeardByAssistiveTechnology();
    void buttonsInThePlatformsOrder();

private:
    // Finds the text field by its object name, so renaming that object breaks the tests. It needs
    // a living m_editor and cannot be used once a test has reset it.
    QPlainTextEdit *edit() const
    {
        return m_editor->findChild<QPlainTextEdit *>(QStringLiteral("RulesText"));
    }

    // The editor is built on a reference to the rules, so the rules must outlive it. Members are
    // destroyed in reverse order of declaration, which keeps to that even without cleanup.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<WindowRules> m_rules;
    std::unique_ptr<RulesEditor> m_editor;
};

void tst_RulesEditor::init()
{
    // Emptied before the rules object is made, so text stored by an earlier row or run cannot
    // reach this one. The check that nothing was stored depends on it.
    QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/vantorel/vantorel.conf"),
              QSettings::IniFormat)
        .clear();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_rules = std::make_unique<WindowRules>();
    m_editor = std::make_unique<RulesEditor>(*m_rules, nullptr);
    // Typing, focus and the button positions need a window that is really on screen and laid out.
    // If it does not appear, the failure here keeps the row from running.
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
}

void tst_RulesEditor::cleanup()
{
    m_editor.reset();
    m_rules.reset();
    m_dialogs.reset();
}

// The place in a message is where the selector starts, not where its fault lies: in "without nav["
// the selector starts at character 9, though the bracket is at 12.
void tst_RulesEditor::selectorJudgedAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    // The check's line when the selector is refused, empty when it is taken.
    QTest::addColumn<QString>("problem");

    QTest::newRow("unclosed attribute")
        << "without nav["
        << "Line 1, character 9: The CSS selector nav[ is not valid" + kBroken;
    QTest::newRow("id without a name")
        << "only ##"
        << "Line 1, character 6: The CSS selector ## is not valid" + kBroken;
    QTest::newRow("unknown pseudo-class")
        << "only p:nonsense(3)"
        << "Line 1, character 6: The CSS selector p:nonsense(3) is not valid" + kBroken;
    QTest::newRow("empty item of a list")
        << "# the site\nignore-case\n  without  nav,, .ad"
        << "Line 3, character 12: The CSS selector nav,, .ad is not valid" + kBroken;
    QTest::newRow("child and nth-child") << "only div > p:nth-child(2n+1)"
                                         << "";
    QTest::newRow("attribute prefix") << "without a[href^=\"x\"]"
                                      << "";
    QTest::newRow("is()") << "only :is(h1,h2)"
                          << "";
    QTest::newRow("list") << "without nav, .ad, #footer"
                          << "";
}

// Types the text key by key, so the editor also has to cope with the unfinished selectors along
// the way; only its state after the last verdict is compared.
void tst_RulesEditor::selectorJudgedAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, problem);
    edit()->setFocus();
    for (const QString &line : typed.split(QLatin1Char('\n'))) {
        // An empty document already counts one character, its closing paragraph separator. A count
        // above 1 means a line has been typed, so Return goes between lines and not before the
        // first.
        if (edit()->document()->characterCount() > 1)
            QTest::keyClick(edit(), Qt::Key_Return);
        QTest::keyClicks(edit(), line);
    }
    QCOMPARE(m_editor->text(), typed);
    // The verdict arrives through the event loop, which this keeps running until the editor has
    // stopped judging or the time is up.
    QTRY_VERIFY(!m_editor->isJudging());

    const bool good = problem.isEmpty();
    QCOMPARE(m_editor->applyButton()->isEnabled(), good);
    QCOMPARE(m_editor->okButton()->isEnabled(), good);
    if (good) {
        // Rules are counted, not selectors: "nav, .ad, #footer" is still 1 scope rule.
        QVERIFY2(m_editor->checkText().startsWith(QLatin1String("All good: 1 scope rule")),
                 qPrintable(m_editor->checkText()));
        QVERIFY(edit()->extraSelections().isEmpty());
        QVERIFY(m_editor->apply());
        QVERIFY(m_dialogs->messages.isEmpty());
        // Works because each good row is a single line already in its written-out form.
        QCOMPARE(m_rules->rules().lines(), QStringList(typed));
        return;
    }
    // Shown as a bad pattern is: the line marked, the problem below, nothing put in force.
    QCOMPARE(m_editor->checkText(), problem);
    QCOMPARE(m_editor->problems().size(), 1);
    const QList<QTextEdit::ExtraSelection> marks = edit()->extraSelections();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.first().cursor.blockNumber(), int(typed.count(QLatin1Char('\n'))));
    QCOMPARE(marks.first().format.toolTip(), problem);
    // apply() is called directly, past the disabled button, and must refuse by itself with one
    // warning, leaving both the rules in force and the stored text untouched.
    QVERIFY(!m_editor->apply());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->messages.first().exclamation());
    QVERIFY2(m_dialogs->messages.first().text.endsWith(problem),
             qPrintable(m_dialogs->messages.first().text));
    QVERIFY(m_rules->rules().isEmpty());
    QCOMPARE(Rules::Settings::storedText(), std::nullopt);
}

void tst_RulesEditor::onlyTheLatestTextsVerdictCounts_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("applies");

    QTest::newRow("good, then broken") << "only main"
                                       << "only ##" << false;
    QTest::newRow("broken, then good") << "without nav["
                                       << "without nav" << true;
}

// A late verdict on replaced text must neither let broken text through nor hold good text back.
// The two rows try one direction each.
void tst_RulesEditor::onlyTheLatestTextsVerdictCounts()
{
    QFETCH(QString, first);
    QFETCH(QString, latest);
    QFETCH(bool, applies);
    // What the editor said each time the engine answered.
    QStringList said;
    // Slots run in the order they were connected, so this one reads the check line after any slot
    // connected earlier has updated it.
    connect(&m_rules->selectorCheck(), &SelectorCheck::answered, m_editor.get(),
            [&](quint64) { said.append(m_editor->checkText()); });

    // The engine judges the first text while the second is typed; Apply comes before either
    // verdict has arrived.
    m_editor->setText(first);
    QVERIFY(m_editor->isJudging());
    m_editor->setText(latest);
    QVERIFY(m_editor->isJudging());
    // Nothing between the first setText and this call runs the event loop, so apply() has to wait
    // for the answers itself before it can return the right result.
    QCOMPARE(m_editor->apply(), applies);

    QVERIFY(!m_editor->isJudging());
    // Both texts are answered, one signal each; the replaced text's verdict still arrives but must
    // not be shown.
    QCOMPARE(said.size(), 2);
    // When the first verdict came, the latest text was still waiting for its own.
    QCOMPARE(said.first(), QStringLiteral("Checking the selectors..."));
    if (applies) {
        QVERIFY2(said.last().startsWith(QLatin1String("All good")), qPrintable(said.last()));
        QCOMPARE(m_rules->rules().lines(), QStringList(latest));
        QVERIFY(m_dialogs->messages.isEmpty());
    } else {
        QVERIFY2(said.last().startsWith(QLatin1String("Line 1, character 6: The CSS selector ##")),
                 qPrintable(said.last()));
        QVERIFY(m_rules->rules().isEmpty());
        QCOMPARE(m_dialogs->messages.size(), 1);
    }
}

void tst_RulesEditor::brokenSelectorFromOutsideIsLeftOutAndTold_data()
{
    QTest::addColumn<bool>("kept");
    QTest::newRow("kept by an earlier run") << true;
    QTest::newRow("given for this run") << false;
}

// Text that does not come through an editor is taken in part: good rules are used, broken ones are
// listed and told once. Both ways in must end the same.
void tst_RulesEditor::brokenSelectorFromOutsideIsLeftOutAndTold()
{
    QFETCH(bool, kept);
    const QString text = QStringLiteral("# mine\nwithout nav[\nonly main\nignore-case\nonly ##");
    // The rules are to arrive with no editor open. A new editor is made further down, once the
    // broken text is in place.
    m_editor.reset();
    // The checks after this do not wait, so both calls have to return with the selectors already
    // judged.
    if (kept) {
        Rules::Settings::store(text);
        m_rules->restoreStored();
    } else {
        m_rules->setText(text, WindowRules::Keeping::ThisRun);
    }
    // The good rules are in force and the loads use them; the broken ones are left out.
    QCOMPARE(m_rules->rules().lines(), QStringList({"only main", "ignore-case"}));
    QCOMPARE(m_rules->scope(), PageScope({QStringList {"main"}, QStringList()}));
    // The full text is kept as written, broken lines and comment included, so an editor can show
    // them again.
    QCOMPARE(m_rules->text(), text);
    // One plain message names them.
    QCOMPARE(m_dialogs->messages.size(), 1);
    const MessageRequest &told = m_dialogs->messages.first();
    QVERIFY(told.exclamation());
    QVERIFY(told.title != QLatin1String("Application Error"));
    // Both problems stand in one message, a line for each, in the order of the text. Line numbers
    // refer to the full text, not to the rules that were kept.
    QVERIFY2(told.text.contains(QStringLiteral("Line 2, character 9: The CSS selector nav[ is "
                                               "not valid")
                                + kBroken
                                + QStringLiteral("\nLine 5, character 6: The CSS "
                                                 "selector ## is not valid")),
             qPrintable(told.text));
    QCOMPARE(m_rules->leftOut().size(), 2);

    // The editor shows them to mend, and puts nothing in force until they are.
    RulesEditor editor(*m_rules, nullptr);
    editor.show();
    QTRY_VERIFY(!editor.isJudging());
    QCOMPARE(editor.text(), text);
    QCOMPARE(editor.problems().size(), 2);
    QVERIFY(!editor.applyButton()->isEnabled());
    // Mends one selector and drops the other broken rule. apply() is called without waiting for
    // the verdict, must succeed, and must empty the list of rules left out.
    editor.setText(QStringLiteral("without nav\nonly main\nignore-case"));
    QVERIFY(editor.apply());
    QCOMPARE(m_rules->scope(), PageScope({QStringList {"main"}, QStringList {"nav"}}));
    QVERIFY(m_rules->leftOut().isEmpty());
    // Still the one message from loading: neither opening the editor nor a successful apply adds
    // another.
    QCOMPARE(m_dialogs->messages.size(), 1);
}

// Goes from a broken text to a good one in the same editor, so a description set once and never
// updated would fail on the second round.
void tst_RulesEditor::checkIsHeardByAssistiveTechnology()
{
    auto *check = m_editor->findChild<QLabel *>(QStringLiteral("RulesCheck"));
    QVERIFY(check);
    for (const QString &text : {QStringLiteral("only ##"), QStringLiteral("only main")}) {
        m_editor->setText(text);
        QTRY_VERIFY(!m_editor->isJudging());
        const QString said = m_editor->checkText();
        QVERIFY(said.startsWith(text == QLatin1String("only ##")
                                    ? QLatin1String("Line 1, character 6: The CSS selector ##")
                                    : QLatin1String("All good")));
        // The name stays fixed and says what the label is; the changing verdict goes into the
        // description.
        QCOMPARE(accessibleText(check, QAccessible::Name), QStringLiteral("Check of the rules"));
        QCOMPARE(accessibleText(check, QAccessible::Description), said);
        // Heard where the user types, too.
        QCOMPARE(accessibleText(edit(), QAccessible::Description), said);
    }
}

// The order of dialog buttons depends on the platform's style, so it is compared with a plain
// button box at run time and not with a fixed list.
void tst_RulesEditor::buttonsInThePlatformsOrder()
{
    auto *box = m_editor->findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QPushButton *open = m_editor->openButton();
    QPushButton *save = m_editor->saveButton();
    const QList<QPushButton *> dialogs
        = {m_editor->okButton(), m_editor->applyButton(), box->button(QDialogButtonBox::Cancel)};

    // The dialog's own buttons stand as a box of only them would put them on this desktop.
    QDialogButtonBox alone(QDialogButtonBox::Ok | QDialogButtonBox::Apply
                           | QDialogButtonBox::Cancel);
    // The same size gives both boxes the same room to lay out their buttons. It must also be
    // shown, since positions are read from it below.
    alone.resize(box->size());
    alone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&alone));
    // Takes the list by value because it sorts it. x() is relative to the parent widget, so the
    // buttons passed in one call must share a parent.
    auto leftToRight = [](QList<QPushButton *> buttons) {
        std::sort(buttons.begin(), buttons.end(),
                  [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
        QStringList texts;
        for (QPushButton *button : buttons)
            texts.append(button->text());
        return texts;
    };
    const QList<QPushButton *> aloneButtons
        = {alone.button(QDialogButtonBox::Ok), alone.button(QDialogButtonBox::Apply),
           alone.button(QDialogButtonBox::Cancel)};
    QCOMPARE(leftToRight(dialogs), leftToRight(aloneButtons));

    // Open... and Save As... stand at the left, in that order, before all the others.
    QCOMPARE(leftToRight({open, save, dialogs.at(0), dialogs.at(1), dialogs.at(2)}).mid(0, 2),
             QStringList({"&Open...", "&Save As..."}));
    // Compares the right edge of Save As with the leftmost of the other three, so overlapping
    // buttons fail as well.
    QVERIFY(save->geometry().right()
            < std::min({dialogs.at(0)->x(), dialogs.at(1)->x(), dialogs.at(2)->x()}));
    // Return in a dialog presses the default button, so that has to be OK and none of the others.
    QVERIFY(m_editor->okButton()->isDefault());
    QVERIFY(!open->isDefault() && !save->isDefault() && !m_editor->applyButton()->isDefault());

    // The keyboard goes through them as they stand, from the text on.
    QStringList tabbed;
    QWidget *at = edit();
    // Five steps for five buttons. The focus chain also holds widgets that Tab does not stop at or
    // that are hidden in the editor, and the inner loop passes over those.
    for (int i = 0; i < 5; ++i) {
        at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisibleTo(m_editor.get()))
            at = at->nextInFocusChain();
        // A stop that is not a button is recorded by its object name, so a failed comparison shows
        // which widget got in between.
        tabbed.append(qobject_cast<QPushButton *>(at) ? static_cast<QPushButton *>(at)->text()
                                                      : at->objectName());
    }
    QCOMPARE(tabbed, leftToRight({open, save, dialogs.at(0), dialogs.at(1), dialogs.at(2)}));
}

// Widgets need a full QApplication, which this main creates, unlike the guiless one.
QTEST_MAIN(tst_RulesEditor)
#include "tst_rules_editor.moc"
