/*
 * Drives the real main window with rules in force and checks what the user meets: the lists of
 * differences, the colours of the panes, tool tips, messages, and the rules editor with its files
 * and stored settings. Many tests call runWith, which sets the rules, fills both panes and clicks
 * the compare button, and then read the window at once. A fresh window is built before each test
 * function or data row and taken down after it, while the temporary folder is shared by them all.
 * Dialogs are answered by ScriptedDialogs, so answers are queued before the click that asks for
 * them.
 */
#include "app/application.h"
#include "app/form1.h"
#include "app/main_startup.h"
#include "cli/compare_report.h"
#include "compare/explanation_tips.h"
#include "platform/rich_text_box.h"
#include "platform/web_browser.h"
#include "rules/comparable_lines.h"
#include "rules/rules_editor.h"
#include "rules/rules_settings.h"
#include "rules/window_rules.h"
#include "support/connectivity.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/test_files.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

using Rules::WindowRules;

namespace {

// Gives a point in the viewport's coordinates over the first character of a line, counted from 0.
// The cursor rectangle at the start of a block is a thin bar on the character's left edge; two
// pixels to the right lands on the character itself. Nothing is scrolled, so the line has to be in
// view.
QPoint pointOnLine(RichTextBox *pane, int line)
{
    const QTextBlock block = pane->document()->findBlockByNumber(line);
    return pane->cursorRect(QTextCursor(block)).center() + QPoint(2, 0);
}

// Asks for a tool tip as a resting mouse would and gives its text, or an empty string where none
// appears. The event is sent, not posted, so the pane has handled it before the last line looks.
QString toolTipAt(RichTextBox *pane, int line)
{
    // A tip from an earlier call would pass for the answer to this one. QToolTip::hideText only
    // starts a short timer, so the tip windows, which Qt names QTipLabel, are closed directly.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel"))
            window->close();
    }
    const QPoint point = pointOnLine(pane, line);
    QHelpEvent help(QEvent::ToolTip, point, pane->viewport()->mapToGlobal(point));
    QApplication::sendEvent(pane->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// How each character of a pane is shown: '.' plain, 'r' red, 'd' dimmed, one a character.
QString colours(const RichTextBox &pane)
{
    // A line end is a character too and gets its own letter: "Home\r" gives five. Expected strings
    // must therefore be as long as the whole text of the pane, line ends included.
    QString shown;
    for (int i = 0; i < pane.textLength(); ++i) {
        const QColor colour = pane.colourAt(i);
        shown += colour == colourFromVb(kVbRed)    ? QLatin1Char('r')
            : colour == Rules::ignoredLineColour() ? QLatin1Char('d')
                                                   : QLatin1Char('.');
    }
    return shown;
}

// The lines that `vantorel compare` lists for a document, one after each other as the window's
// difference pane lists them.
QString compareListed(const Cli::ComparedDocument &document)
{
    QString listed;
    document.forEachMissing([&](int, QStringView line) {
        // The \r goes after the last line as well, because the pane ends its list that way and the
        // two are compared as whole strings.
        listed += line;
        listed += QLatin1Char('\r');
    });
    return listed;
}

} // namespace

class tst_RulesWindow : public QObject
{
    Q_OBJECT

public:
    // Scope rules are judged by the web engine.
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    // Qt Test calls init and cleanup around each test function, and around each row where there is
    // a _data function.
    void init();
    void cleanup();

    void eachRuleAloneAndTogether_data();
    void eachRuleAloneAndTogether();
    void windowAndCompareListTheSameLines_data();
    void windowAndCompareListTheSameLines();
    void ignoredLineIsDimmedAndNamesItsRule();
    void dimmingGoesWhenTheRulesChange();
    void countsAndRulesInTheButtonsToolTip();
    void patternThatGivesUpIsToldAndShowsNoResult_data();
    void patternThatGivesUpIsToldAndShowsNoResult();
    void redLineSaysWhatAFoldWouldMakeEqual_data();
    void redLineSaysWhatAFoldWouldMakeEqual();
    void editorFoundByShortcutMenuAndToolTip();
    void editorChecksAsTyped();
    void editorOpensAndSavesRulesFiles();
    void saveAsAddsTheRulesSuffix_data();
    void saveAsAddsTheRulesSuffix();
    void restartKeepsTheRules();
    void commandLineRulesAreNotKept();

private:
    // Leaves the window with a finished run; the callers check the panes, tips and messages
    // straight after it.
    void runWith(const QString &rules, const QString &document1, const QString &document2);

    // Declared before the window so that it is destroyed after it: a dialog that the window opens
    // while it goes down still finds its scripted answers.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Form1> m_form;
    // Lives as long as the test object, so files written by one row are still there for the next.
    QTemporaryDir m_folder;
};

void tst_RulesWindow::init()
{
    // The settings of each test start empty.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("vantorel"),
              QStringLiteral("vantorel"))
        .clear();
    // The scripted dialogs come first and go last, so the window never exists without them and no
    // real dialog can stop the run.
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_form = std::make_unique<Form1>();
    m_form->setOptionValue(m_form->Option1, true);
    m_form->RichTextBox1->setAutoVerbMenu(true);
    m_form->show();
    // Key clicks, cursor rectangles and tool tips need a window that is on screen, and show()
    // alone does not wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void tst_RulesWindow::cleanup()
{
    // The tool tip belongs to the process and not to the window, so it would stay for the next
    // test.
    QToolTip::hideText();
    m_form.reset();
    m_dialogs.reset();
}

void tst_RulesWindow::runWith(const QString &rules, const QString &document1,
                              const QString &document2)
{
    // The rules are set before the click, because a run judges by the rules in force when it
    // starts. ThisRun keeps them out of the stored settings, which commandLineRulesAreNotKept
    // relies on.
    m_form->rules().setText(rules, WindowRules::Keeping::ThisRun);
    m_form->RichTextBox1->setText(document1);
    m_form->RichTextBox2->setText(document2);
    // click() calls the connected slots before it returns, so the comparison is done by the next
    // line of the test.
    m_form->PushButton1->click();
}

void tst_RulesWindow::eachRuleAloneAndTogether_data()
{
    // The colours are those of document 1, whose lines take 5, 13, 17, 13 and 9 characters with
    // their line ends, 57 in all. Red covers a line with its end, while dimming leaves the end
    // plain: "Last updated May" is 16 times d and then a dot.
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("listed1");
    QTest::addColumn<QString>("listed2");
    QTest::addColumn<QString>("colours1");

    // Document 1: "Home\rVisitors: 12\rLast updated May\rhello  world\rNew line\r"
    // Document 2: "home\rVisitors: 13\rLast updated June\rHello world\r"
    QTest::newRow("no rules") << ""
                              << "Home\rVisitors: 12\rLast updated May\rhello  world\rNew line\r"
                              << "home\rVisitors: 13\rLast updated June\rHello world\r"
                              << QString(57, QLatin1Char('r'));
    QTest::newRow("ignore plain") << "ignore Last updated"
                                  << "Home\rVisitors: 12\rhello  world\rNew line\r"
                                  << "home\rVisitors: 13\rHello world\r"
                                  << "rrrrrrrrrrrrrrrrrrdddddddddddddddd.rrrrrrrrrrrrrrrrrrrrrr";
    QTest::newRow("ignore regular expression")
        << "ignore /^Visitors: \\d+$/"
        << "Home\rLast updated May\rhello  world\rNew line\r"
        << "home\rLast updated June\rHello world\r"
        << "rrrrrdddddddddddd.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr";
    // Only "Home" drops out. "hello  world" still differs from "Hello world" by its second space,
    // so both stay listed.
    QTest::newRow("ignore-case") << "ignore-case"
                                 << "Visitors: 12\rLast updated May\rhello  world\rNew line\r"
                                 << "Visitors: 13\rLast updated June\rHello world\r"
                                 << ".....rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr";
    // No line becomes equal by this rule alone: "Home" and "hello  world" also differ from their
    // partners in letter case. The lists and colours are those of the run without rules.
    QTest::newRow("ignore-space")
        << "ignore-space"
        << "Home\rVisitors: 12\rLast updated May\rhello  world\rNew line\r"
        << "home\rVisitors: 13\rLast updated June\rHello world\r" << QString(57, QLatin1Char('r'));
    // Here the two folds work on the same line: "hello  world" equals "Hello world" only when case
    // and white space are both set aside. With the other two lines ignored and "Home" equal by
    // case, "New line" is left.
    QTest::newRow("together")
        << "ignore Last updated\nignore /^Visitors: \\d+$/\nignore-case\nignore-space"
        << "New line\r"
        << ""
        << ".....dddddddddddd.dddddddddddddddd..............rrrrrrrrr";
}

void tst_RulesWindow::eachRuleAloneAndTogether()
{
    QFETCH(QString, rules);
    QFETCH(QString, listed1);
    QFETCH(QString, listed2);
    QFETCH(QString, colours1);
    runWith(rules, QStringLiteral("Home\rVisitors: 12\rLast updated May\rhello  world\rNew line\r"),
            QStringLiteral("home\rVisitors: 13\rLast updated June\rHello world\r"));
    QCOMPARE(m_form->RichTextBox3->Text(), listed1);
    QCOMPARE(m_form->RichTextBox4->Text(), listed2);
    QCOMPARE(colours(*m_form->RichTextBox1), colours1);
    // The panes hold the documents' own text.
    QCOMPARE(m_form->RichTextBox1->Text(),
             QStringLiteral("Home\rVisitors: 12\rLast updated May\rhello  world\rNew line\r"));
    // A run that succeeds tells the user nothing in a message box.
    QVERIFY(m_dialogs->messages.isEmpty());
}

void tst_RulesWindow::windowAndCompareListTheSameLines_data()
{
    // No expected lists are written here: the window and the command line are held against each
    // other, so a row needs no more than rules and two documents.
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("document1");
    QTest::addColumn<QString>("document2");

    // The documents gather the cases where two implementations could part: CR LF line ends,
    // leading and doubled spaces, ß against SS, an empty line against one with a single space, and
    // a last line with and without a line end.
    const QString one = QStringLiteral("Title\r\nLast updated 1 May\r\n  Some  Text\r\n"
                                       "Visitors: 10\r\nSTRASSE\r\nstraße\r\n\r\nend");
    const QString two = QStringLiteral("title\r\nLast updated 2 June\r\nsome text\r\n"
                                       "visitors: 11\r\nStraße\r\n \r\nEnd\r\n");
    QTest::newRow("none") << "" << one << two;
    // The optional \n lets the pattern match whether or not a line still carries the line feed of
    // the CR LF before it.
    QTest::newRow("patterns") << "ignore Last updated\nignore /^\\n?visitors: \\d+$/i" << one
                              << two;
    QTest::newRow("folds") << "ignore-case\nignore-space" << one << two;
    QTest::newRow("all, and a scope rule that changes no line")
        << "only main\nignore Last updated\nignore /visitors/i\nignore-case\nignore-space" << one
        << two;
}

void tst_RulesWindow::windowAndCompareListTheSameLines()
{
    QFETCH(QString, rules);
    QFETCH(QString, document1);
    QFETCH(QString, document2);
    runWith(rules, document1, document2);
    // Compare gets the documents as they were handed to the panes and builds its own rule set from
    // the same text, so nothing but the input is shared with the window's run.
    const Cli::Comparison comparison
        = Cli::Compare(QStringLiteral("1"), document1, QStringLiteral("2"), document2,
                       Rules::RuleSet::fromText(rules, nullptr));
    QCOMPARE(m_form->RichTextBox3->Text(), compareListed(comparison.one));
    QCOMPARE(m_form->RichTextBox4->Text(), compareListed(comparison.two));
    const Rules::RunRules *run = m_form->rules().lastRun();
    QVERIFY(run);
    // Equal lists would not show a line that one side ignored and the other found equal, so the
    // counts of ignored lines are compared too.
    QCOMPARE(run->ignored(1), comparison.one.ignoredCount);
    QCOMPARE(run->ignored(2), comparison.two.ignoredCount);
}

void tst_RulesWindow::ignoredLineIsDimmedAndNamesItsRule()
{
    runWith(QStringLiteral("ignore-case\nignore /^\\d+ visitors$/\nignore Updated"),
            QStringLiteral("Welcome\r12 visitors\rUpdated today\rNews\r"),
            QStringLiteral("welcome\r13 visitors\r"));
    RichTextBox *pane = m_form->RichTextBox1;
    // By lines: "Welcome" equal by ignore-case, 8 characters with its end; 11 and 13 dimmed
    // characters, each with a plain end; and "News" red with its end, 5.
    QCOMPARE(colours(*pane), QStringLiteral("........ddddddddddd.ddddddddddddd.rrrrr"));
    // toolTipAt counts lines from 0, so 1 is "12 visitors". The tip quotes the rule as it was
    // written, slashes included.
    QCOMPARE(toolTipAt(pane, 1),
             ExplanationTips::toolTipText(
                 QStringLiteral("Ignored: the rule \"ignore /^\\d+ visitors$/\" takes this line "
                                "out, so it takes no part in the comparison.")));
    QCOMPARE(toolTipAt(pane, 2),
             ExplanationTips::toolTipText(
                 QStringLiteral("Ignored: the rule \"ignore Updated\" takes this line out, so it "
                                "takes no part in the comparison.")));
    // A line that the rules compared equal has nothing to explain.
    QCOMPARE(toolTipAt(pane, 0), QString());
    QVERIFY(toolTipAt(pane, 3).contains(QStringLiteral("Not in document 2.")));
    // The screen reader hears the same while the cursor stands on the line.
    pane->setSelStart(10);
    // The first line takes positions 0 to 7, so position 10 lies inside "12 visitors".
    QVERIFY2(pane->accessibleDescription().startsWith(QLatin1String("Ignored: the rule")),
             qPrintable(pane->accessibleDescription()));
}

void tst_RulesWindow::dimmingGoesWhenTheRulesChange()
{
    const QString one = QStringLiteral("a\rad 1\rb\r");
    const QString two = QStringLiteral("a\rad 2\rb\r");
    // Only this first run fills the panes. The later ones change nothing but the rules, so old
    // dimming can go only if the run itself clears it.
    runWith(QStringLiteral("ignore ad"), one, two);
    QCOMPARE(colours(*m_form->RichTextBox1), QStringLiteral("..dddd..."));
    // Another rule: the line of the first is plain again, and red by this run's judgement.
    m_form->rules().setText(QStringLiteral("ignore /^b$/"), WindowRules::Keeping::ThisRun);
    m_form->PushButton1->click();
    QCOMPARE(colours(*m_form->RichTextBox1), QStringLiteral("..rrrrrd."));
    QCOMPARE(m_form->RichTextBox3->Text(), QStringLiteral("ad 1\r"));
    // No rules: nothing dimmed any more; the red stays as every run leaves it.
    m_form->rules().setText(QString(), WindowRules::Keeping::ThisRun);
    m_form->PushButton1->click();
    QCOMPARE(colours(*m_form->RichTextBox1), QStringLiteral("..rrrrr.."));
}

void tst_RulesWindow::countsAndRulesInTheButtonsToolTip()
{
    QPushButton *button = m_form->PushButton1;
    // Taken before any rule is set; the texts checked below are this description with the tip
    // added, not added again to an earlier one.
    const QString description = button->accessibleDescription();
    // Without rules, as ever: nothing before the first run.
    QVERIFY(button->toolTip().isEmpty());
    m_form->rules().setText(QStringLiteral("# mine\nignore /^x/\nignore-case"),
                            WindowRules::Keeping::ThisRun);
    const QString inForce
        = QStringLiteral("Rules in force: ignore /^x/; ignore-case (Ctrl+R changes them).");
    // Setting the rules is enough to change the tip, without a run. The comment line is left out
    // and the rules are joined by semicolons.
    QCOMPARE(button->toolTip(), inForce);
    QCOMPARE(button->accessibleDescription(), description + QStringLiteral(". ") + inForce);

    runWith(QStringLiteral("ignore /^x/\nignore-case"), QStringLiteral("x1\rx2\rA\rB\r"),
            QStringLiteral("x3\ra\r"));
    // x1 and x2 are ignored in document 1 and x3 in document 2. A equals a by ignore-case, so B is
    // the one difference: 1 line of document 1 and 0 of document 2.
    const QString counts = ExplanationTips::countsText(1, 0)
        + QStringLiteral("\nThe rules ignored 2 lines of document 1 and 1 of document 2.\n")
        + inForce;
    QCOMPARE(button->toolTip(), counts);
    // The description is one line for the screen reader, so the line feeds of the tip become
    // spaces.
    QCOMPARE(button->accessibleDescription(),
             description + QStringLiteral(". ")
                 + QString(counts).replace(QLatin1Char('\n'), QLatin1Char(' ')));

    // Without rules again, the counts of the last run alone.
    runWith(QString(), QStringLiteral("a\r"), QStringLiteral("a\r"));
    QCOMPARE(button->toolTip(), ExplanationTips::countsText(0, 0));
}

void tst_RulesWindow::patternThatGivesUpIsToldAndShowsNoResult_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("message");

    // The nested repeats can share out a run of letters in a great many ways, and before a final b
    // each of them fails, so the regular expression engine reaches its limit and stops. The
    // messages are compared only up to the colon; the reason after it is left open.
    QTest::newRow("in document 1") << "ignore /(a+)+$/\nignore-case" << 1
                                   << "The pattern /(a+)+$/ gave up on line 3 of document 1: ";
    QTest::newRow("in document 2, with its flag") << "ignore Welcome\nignore /(A+)+$/i" << 2
                                                  << "The pattern /(A+)+$/i gave up on line 3 of "
                                                     "document 2: ";
}

void tst_RulesWindow::patternThatGivesUpIsToldAndShowsNoResult()
{
    QFETCH(QString, rules);
    QFETCH(int, document);
    QFETCH(QString, message);
    // Forty letters give about 2 to the power of 39 ways to divide them, far more than the engine
    // tries. The line is the third, as the expected messages say.
    const QString slow = QStringLiteral("Welcome\rNews\r") + QString(40, QLatin1Char('a'))
        + QStringLiteral("b\rEnd\r");
    const QString quick = QStringLiteral("welcome\rNews\rOther\r");
    // A run that went well first: its lists and dimming must not pass for the next one's.
    runWith(QStringLiteral("ignore News"), slow, quick);
    // These two make sure that there is something to clear; without them the checks for empty
    // lists and no dimming could pass on a window that never showed any.
    QVERIFY(!m_form->RichTextBox3->Text().isEmpty());
    QVERIFY(colours(*m_form->RichTextBox1).contains(QLatin1Char('d')));

    // The slow text goes into the document that the row names, so the message has to tell the two
    // apart.
    runWith(rules, document == 1 ? slow : quick, document == 1 ? quick : slow);
    QCOMPARE(m_dialogs->messages.size(), 1);
    const MessageRequest &told = m_dialogs->messages.first();
    QVERIFY2(told.text.startsWith(message), qPrintable(told.text));
    QVERIFY(told.exclamation());
    QVERIFY(told.title != QLatin1String("Application Error"));
    QCOMPARE(m_form->RichTextBox3->Text(), QString());
    QCOMPARE(m_form->RichTextBox4->Text(), QString());
    QVERIFY(!colours(*m_form->RichTextBox1).contains(QLatin1Char('d')));
    QVERIFY(!colours(*m_form->RichTextBox2).contains(QLatin1Char('d')));
    // The window is ready for the next run, which goes as ever once the pattern is mended.
    QVERIFY(!m_form->Comparing);
    // This pattern has one way to match the long line and takes it out. "News" is in both
    // documents, and "Welcome" and "End" remain. The number of messages is still 1, so this run
    // added none.
    runWith(QStringLiteral("ignore /^a+b$/"), slow, quick);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_form->RichTextBox3->Text(), QStringLiteral("Welcome\rEnd\r"));
}

void tst_RulesWindow::redLineSaysWhatAFoldWouldMakeEqual_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("clause");

    // The near line is the second of document 2, so the number in the tip cannot be a fixed 1.
    QTest::newRow("letter case")
        << ""
        << "Release Notes"
        << "x\rrelease notes\r"
        << "Equal to line 2 of document 2 apart from letter case: the rule ignore-case would "
           "count them as equal.";
    QTest::newRow("white space")
        << ""
        << "Release  notes "
        << "Release notes\r"
        << "Equal to line 1 of document 2 apart from white space: the rule ignore-space would "
           "count them as equal.";
    // No rule sets invisible characters aside, so the sentence ends without naming one.
    QTest::newRow("invisible characters")
        << ""
        << "Release\u200B notes"
        << "Release notes\r"
        << "Equal to line 1 of document 2 apart from invisible characters.";
    QTest::newRow("both folds")
        << ""
        << "RELEASE  notes"
        << "release notes\r"
        << "Equal to line 1 of document 2 apart from letter case and white space: the rules "
           "ignore-case and ignore-space would count them as equal.";
    // Case is already folded by the rule in force, so white space is the one difference left to
    // name.
    QTest::newRow("the fold in force is not named again")
        << "ignore-case"
        << "RELEASE  notes"
        << "release notes\r"
        << "Equal to line 1 of document 2 apart from white space: the rule ignore-space would "
           "count them as equal.";
    // The pattern heeds case: it takes out "release notes" in document 2 and leaves "Release
    // notes" in document 1. The two differ by case alone, yet an ignored line is no partner to
    // point at.
    QTest::newRow("a line that a pattern took out does not count") << "ignore /^release/"
                                                                   << "Release notes"
                                                                   << "release notes\r"
                                                                   << "";
    QTest::newRow("nothing near") << ""
                                  << "Release notes"
                                  << "Other\r"
                                  << "";
}

void tst_RulesWindow::redLineSaysWhatAFoldWouldMakeEqual()
{
    QFETCH(QString, rules);
    QFETCH(QString, line);
    QFETCH(QString, other);
    QFETCH(QString, clause);
    runWith(rules, line + QStringLiteral("\r"), other);
    const QString tip = toolTipAt(m_form->RichTextBox1, 0);
    // The tip is HTML, and chopped(4) removes the closing </p> so that further sentences may
    // follow the first.
    QVERIFY2(tip.startsWith(
                 ExplanationTips::toolTipText(QStringLiteral("Not in document 2.")).chopped(4)),
             qPrintable(tip));
    // An empty clause needs its own check, since any tip that ends in </p> would pass the other
    // one.
    if (clause.isEmpty())
        QVERIFY2(!tip.contains(QStringLiteral("Equal to line")), qPrintable(tip));
    else
        QVERIFY2(tip.endsWith(clause.toHtmlEscaped() + QStringLiteral("</p>")), qPrintable(tip));
}

void tst_RulesWindow::editorFoundByShortcutMenuAndToolTip()
{
    // The editor is made on first use, so there is none before the shortcut.
    QVERIFY(!m_form->rulesEditor());
    QTest::keyClick(m_form.get(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(m_form->rulesEditor());
    QTRY_VERIFY(m_form->rulesEditor()->isVisible());
    QCOMPARE(m_form->rulesEditor()->windowTitle(), QStringLiteral("Rules"));
    m_form->rulesEditor()->close();

    // The panes' edit menu offers it, before the explanation entry that stays last.
    RichTextBox *pane = m_form->RichTextBox1;
    pane->setText(QStringLiteral("a\r"));
    QContextMenuEvent request(QContextMenuEvent::Keyboard, pane->cursorRect().center(),
                              pane->mapToGlobal(pane->cursorRect().center()));
    QApplication::sendEvent(pane, &request);
    // The menu must open without waiting for a choice: sendEvent has returned while it is still
    // up, and it is found as the active popup.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.constLast()->text(), QString::fromLatin1(ExplanationTips::kMenuEntry));
    // The entry is the very action that carries the shortcut, not a copy, so both ways lead to the
    // same place.
    QCOMPARE(actions.at(actions.size() - 2), m_form->rulesAction());
    QCOMPARE(m_form->rulesAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    menu->close();
    m_form->rulesAction()->trigger();
    QTRY_VERIFY(m_form->rulesEditor()->isVisible());

    // The layout of the window is as it was: the editor is a window of its own.
    QVERIFY(m_form->rulesEditor()->isWindow());
    QCOMPARE(m_form->PushButton1->text(), QStringLiteral("Find Differences"));
}

void tst_RulesWindow::editorChecksAsTyped()
{
    m_form->showRulesEditor();
    Rules::RulesEditor *editor = m_form->rulesEditor();
    // The text field is found by its object name, which therefore has to stay "RulesText".
    auto *edit = editor->findChild<QPlainTextEdit *>(QStringLiteral("RulesText"));
    QVERIFY(edit);
    QVERIFY(editor->checkText().startsWith(QLatin1String("No rules")));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ignore /(/"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("only main"));
    QCOMPARE(editor->problems().size(), 1);
    // The opening slash is character 8 and the bracket 9; the fault is put at the closing slash,
    // 10. The valid second line adds no problem.
    QCOMPARE(editor->checkText(),
             QStringLiteral("Line 1, character 10: The regular expression /(/ is not valid: "
                            "missing closing parenthesis."));
    QVERIFY(!editor->applyButton()->isEnabled());
    QVERIFY(!editor->okButton()->isEnabled());
    // The line is marked, with the problem as its tool tip.
    QCOMPARE(edit->extraSelections().size(), 1);
    QCOMPARE(edit->extraSelections().first().cursor.blockNumber(), 0);

    // Mended: nothing in force yet until it is applied.
    edit->moveCursor(QTextCursor::Start);
    edit->moveCursor(QTextCursor::EndOfLine);
    // Backspace removes the closing slash, and the keys after it turn the line into "ignore /()/".
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral(")/"));
    QVERIFY(editor->problems().isEmpty());
    // The selector is judged by the engine, a moment later.
    QTRY_COMPARE(editor->checkText(),
                 QStringLiteral("All good: 1 scope rule for the next load and 1 "
                                "line rule for the next Find Differences."));
    // The typed text is good by now, yet the window still has no rules.
    QVERIFY(m_form->rules().rules().isEmpty());
    editor->applyButton()->click();
    // Apply reaches three places: the rules of the window, the text scope of the browser for the
    // next load, and the stored settings.
    QCOMPARE(m_form->rules().rules().lines(), QStringList({"ignore /()/", "only main"}));
    QCOMPARE(m_form->WebBrowser1->textScope().only, QStringList({"main"}));
    QCOMPARE(Rules::Settings::storedText(),
             std::optional<QString>(QStringLiteral("ignore /()/\nonly main")));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void tst_RulesWindow::editorOpensAndSavesRulesFiles()
{
    m_form->showRulesEditor();
    Rules::RulesEditor *editor = m_form->rulesEditor();
    const QString file = m_folder.filePath(QStringLiteral("site.rules"));
    TestFiles::write(file, "# the site's rules\r\nwithout nav\r\nignore-space\r\n");
    // Queues the answer for the next file dialog; the click below takes it.
    m_dialogs->answerFiles({file});
    editor->openButton()->click();
    QCOMPARE(editor->text(), QStringLiteral("# the site's rules\nwithout nav\nignore-space\n"));
    QCOMPARE(m_dialogs->fileDialogs.last().kind, FileDialogRequest::Kind::Open);

    // Saving over a file asks first; No keeps it as it was.
    const QString other = m_folder.filePath(QStringLiteral("other.rules"));
    TestFiles::write(other, "keep me\n");
    editor->setText(QStringLiteral("ignore x"));
    m_dialogs->answerFiles({other});
    m_dialogs->answerMessage(MsgBoxResult::No);
    editor->saveButton()->click();
    QFile kept(other);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me\n"));
    // Closed so that the same object can be opened again after the second save and read the new
    // content.
    kept.close();
    m_dialogs->answerFiles({other});
    m_dialogs->answerMessage(MsgBoxResult::Yes);
    editor->saveButton()->click();
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("ignore x\n"));
    // An answer left over would mean that a question was never asked.
    QVERIFY(m_dialogs->allAnswersUsed());

    // A file that is not a rules file is told and changes nothing.
    const QString binary = m_folder.filePath(QStringLiteral("binary.rules"));
    // \xFF cannot occur in UTF-8. The length is given because the third byte is a NUL.
    TestFiles::write(binary, QByteArray("\xFF\xFE\x00x", 4));
    m_dialogs->answerFiles({binary});
    editor->openButton()->click();
    QCOMPARE(editor->text(), QStringLiteral("ignore x"));
    QVERIFY2(m_dialogs->messageTexts().constLast().contains(QLatin1String("is not UTF-8 text")),
             qPrintable(m_dialogs->messageTexts().join(QLatin1Char('|'))));
}

void tst_RulesWindow::saveAsAddsTheRulesSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("savedExists");
    QTest::addColumn<QString>("saved");
    // A suffix is added where the typed name has no dot; anything after a dot counts as the user's
    // own choice.
    QTest::newRow("no suffix: added") << "site" << false << "site.rules";
    QTest::newRow("rules suffix: not doubled") << "site.rules" << false << "site.rules";
    QTest::newRow("a typed suffix is the user's") << "site.txt" << false << "site.txt";
    QTest::newRow("a dot in the name is a suffix") << "site.v2" << false << "site.v2";
    QTest::newRow("no suffix, the suffixed file exists: asked") << "site" << true << "site.rules";
}

void tst_RulesWindow::saveAsAddsTheRulesSuffix()
{
    QFETCH(QString, typed);
    QFETCH(bool, savedExists);
    QFETCH(QString, saved);
    m_form->showRulesEditor();
    Rules::RulesEditor *editor = m_form->rulesEditor();
    const QString savedPath = m_folder.filePath(saved);
    // The folder is shared by the rows, and three of them use site.rules. A file left from before
    // would bring up the question about replacing it, for which no answer is queued.
    QFile::remove(savedPath);
    if (savedExists)
        TestFiles::write(savedPath, "keep me\n");
    editor->setText(QStringLiteral("ignore x"));
    m_dialogs->answerFiles({m_folder.filePath(typed)});
    if (savedExists)
        m_dialogs->answerMessage(MsgBoxResult::No);
    editor->saveButton()->click();
    QVERIFY(m_dialogs->allAnswersUsed());
    if (savedExists) {
        // The question names the file that would be replaced, and No keeps it.
        QCOMPARE(m_dialogs->messages.size(), 1);
        // The file dialog saw only the typed name, so it could not ask about the name with the
        // suffix; the editor has to do that itself.
        QVERIFY2(m_dialogs->messages.first().text.startsWith(savedPath + QLatin1Char(' ')),
                 qPrintable(m_dialogs->messages.first().text));
        QCOMPARE(TestFiles::read(savedPath), QByteArray("keep me\n"));
        return;
    }
    QCOMPARE(m_dialogs->messages.size(), 0);
    QCOMPARE(TestFiles::read(savedPath), QByteArray("ignore x\n"));
    // The text must be under the new name only, with no second file under the typed one.
    if (saved != typed)
        QVERIFY(!QFile::exists(m_folder.filePath(typed)));
    // The open dialog's first filter shows the file where a suffix was added.
    m_dialogs->answerFiles({});
    // The empty answer picks no file; the dialog is opened just to record its name filters.
    editor->openButton()->click();
    const QString filter = m_dialogs->fileDialogs.last().nameFilters.value(0);
    // Takes the patterns out of the brackets: "Name (*.a *.b)" gives "*.a *.b)" after the first
    // bracket, then "*.a" and "*.b".
    const QStringList patterns
        = filter.section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' '));
    // Names with another suffix of the user's own, such as site.txt, are not expected to match the
    // first filter.
    if (!typed.contains(QLatin1Char('.')) || typed.endsWith(QLatin1String(".rules")))
        QVERIFY2(QDir::match(patterns, saved), qPrintable(filter));
}

void tst_RulesWindow::restartKeepsTheRules()
{
    m_form->showRulesEditor();
    m_form->rulesEditor()->setText(QStringLiteral("# kept\nwithout .ad\nignore-case"));
    // OK applies the text, which stores it, and closes the editor.
    m_form->rulesEditor()->okButton()->click();
    QVERIFY(!m_form->rulesEditor()->isVisible());
    // The first window goes before the second is made, so what the second knows can come only from
    // the stored settings.
    m_form.reset();

    // A new start of the window, with start-up kept off the network.
    Main::SetConnectivityCapture([](QString &, bool, bool, bool) {
        return QStringLiteral("64 bytes from 1.1.1.1: icmp_seq=1 ttl=57 time=9 ms\n");
    });
    // The capture and the draw are set for the whole process and must be in place before
    // App::Start. A fixed draw gives each run the same start.
    Main::SetRandomDraw([] { return 0.5; });
    Form1 again;
    App::Start(again);
    // Taken back as soon as the start is over, or later tests would run with them too.
    Main::SetConnectivityCapture({});
    Main::SetRandomDraw({});
    // The text comes back with its comment line, while the list of rules below leaves that out.
    QCOMPARE(again.rules().text(), QStringLiteral("# kept\nwithout .ad\nignore-case"));
    QCOMPARE(again.rules().rules().lines(), QStringList({"without .ad", "ignore-case"}));
    QCOMPARE(again.WebBrowser1->textScope().without, QStringList({".ad"}));
    again.showRulesEditor();
    QCOMPARE(again.rulesEditor()->text(), QStringLiteral("# kept\nwithout .ad\nignore-case"));
}

void tst_RulesWindow::commandLineRulesAreNotKept()
{
    // Nothing is written while the user sets no rules.
    const QString settings = QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("vantorel"), QStringLiteral("vantorel"))
                                 .fileName();
    // init has cleared the settings, but a cleared file may still exist; it is removed so that its
    // presence later proves a write.
    QFile::remove(settings);
    m_form->rules().restoreStored();
    runWith(QStringLiteral("ignore-case"), QStringLiteral("a\r"), QStringLiteral("A\r"));
    // Reading the stored rules and running with ThisRun must both leave the disk alone. nullopt
    // below means that no text was stored, which is not the same as an empty one.
    QVERIFY(!QFile::exists(settings));
    QCOMPARE(Rules::Settings::storedText(), std::nullopt);
}

// QTEST_MAIN calls initMain before it creates the QApplication, which is how the web engine is
// prepared in time. The tests use widgets, so the guiless main would not do.
QTEST_MAIN(tst_RulesWindow)
#include "tst_rules_window.moc"
