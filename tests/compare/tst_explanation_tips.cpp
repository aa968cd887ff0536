#include "app/form1.h"
#include "compare/explanation_tips.h"
#include "platform/rich_text_box.h"
#include "testkit/scripted_dialogs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

namespace {

// Two documents whose differing lines cover each case: a near miss on both sides, a line with
// nothing similar, and lines present in both.
const QString kDocument1 = QStringLiteral("alpha\rbetax\rgamma\r");
const QString kDocument2 = QStringLiteral("alpha\rbeta\rdelta\r");
const QString kBetax = QStringLiteral("Not in document 2.\nClosest line there, line 2: \"beta\"\n"
                                      "Differs in 1 character.\n"
                                      "First difference at character 5: \"x\" here, end of line "
                                      "there.");

// The middle of a line of a pane, in the coordinates of its viewport.
QPoint pointOnLine(RichTextBox *pane, int line)
{
    const QTextBlock block = pane->document()->findBlockByNumber(line);
    return pane->cursorRect(QTextCursor(block)).center() + QPoint(2, 0);
}

// Takes the last tool tip away at once, without its fading delay.
void closeToolTip()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->inherits("QTipLabel"))
            window->close();
    }
}

// Asks a pane for its tool tip at a point, as resting the pointer there does.
void askToolTip(RichTextBox *pane, const QPoint &point)
{
    closeToolTip();
    QHelpEvent help(QEvent::ToolTip, point, pane->viewport()->mapToGlobal(point));
    QApplication::sendEvent(pane->viewport(), &help);
}

// What a pane's tool tip shows at a point: the explanation, or nothing.
QString toolTipAt(RichTextBox *pane, const QPoint &point)
{
    askToolTip(pane, point);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Documents too large to be explained at once, holding the two small ones' lines first: the rest
// are lines that both hold.
QString enlarged(const QString &document)
{
    QString text = document;
    for (int i = 0; text.size() <= ExplanationTips::kAnsweredAtOnce; ++i)
        text += QStringLiteral("a line that both documents hold, number %1\r").arg(i);
    return text;
}

// An accessible object under `root` with a role and a name, as a screen reader finds it.
QAccessibleInterface *findAccessible(QAccessibleInterface *root, QAccessible::Role role,
                                     const QString &name)
{
    if (!root)
        return nullptr;
    if (root->role() == role && root->text(QAccessible::Name) == name)
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface *found = findAccessible(root->child(i), role, name))
            return found;
    }
    return nullptr;
}

} // namespace

class tst_ExplanationTips : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toolTipOverALine_data();
    void toolTipOverALine();
    void nothingBeforeTheFirstRun();
    void noStaleToolTipAfterALoad();
    void countsAfterEachRun_data();
    void countsAfterEachRun();
    void screenReaderGetsTheSameText();
    void f8TravelsBetweenDifferences_data();
    void f8TravelsBetweenDifferences();
    void f8AtAnEndSaysSo_data();
    void f8AtAnEndSaysSo();
    void f8ShowsTheLineWhole_data();
    void f8ShowsTheLineWhole();
    void tipAskedBeforeTheIndexIsReady_data();
    void tipAskedBeforeTheIndexIsReady();
    void menuEntryReachableByItsName();

private:
    void runWith(const QString &document1, const QString &document2);

    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Form1> m_form;
};

void tst_ExplanationTips::init()
{
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_form = std::make_unique<Form1>();
    m_form->setOptionValue(m_form->Option1, true);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void tst_ExplanationTips::cleanup()
{
    QToolTip::hideText();
    m_form.reset();
    m_dialogs.reset();
}

void tst_ExplanationTips::runWith(const QString &document1, const QString &document2)
{
    m_form->RichTextBox1->setText(document1);
    m_form->RichTextBox2->setText(document2);
    m_form->PushButton1->click();
}

void tst_ExplanationTips::toolTipOverALine_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("red line, a near miss") << 1 << 1 << kBetax;
    QTest::newRow("plain line") << 1 << 0 << QString();
    QTest::newRow("red line with nothing similar")
        << 1 << 2 << QStringLiteral("Not in document 2.\nNo similar line in document 2.");
    QTest::newRow("red line of document 2")
        << 2 << 1
        << QStringLiteral("Not in document 1.\nClosest line there, line 2: \"betax\"\n"
                          "Differs in 1 character.\n"
                          "First difference at character 5: end of line here, \"x\" there.");
    QTest::newRow("listed line") << 3 << 0 << kBetax;
    QTest::newRow("empty line after the last listed one") << 3 << 2 << QString();
    QTest::newRow("listed line of document 2")
        << 4 << 1 << QStringLiteral("Not in document 1.\nNo similar line in document 1.");
}

void tst_ExplanationTips::toolTipOverALine()
{
    QFETCH(int, pane);
    QFETCH(int, line);
    QFETCH(QString, expected);
    runWith(kDocument1, kDocument2);
    if (pane > 2)
        m_form->setOptionValue(m_form->Option2, true);
    RichTextBox *box = pane == 1 ? m_form->RichTextBox1
        : pane == 2              ? m_form->RichTextBox2
        : pane == 3              ? m_form->RichTextBox3
                                 : m_form->RichTextBox4;
    QCOMPARE(toolTipAt(box, pointOnLine(box, line)),
             expected.isEmpty() ? QString() : ExplanationTips::toolTipText(expected));
    // Below the last line there is nothing to explain.
    QCOMPARE(toolTipAt(box, QPoint(5, box->viewport()->height() - 2)), QString());
}

void tst_ExplanationTips::nothingBeforeTheFirstRun()
{
    // Red put on by hand, as an earlier session's could look: no run has judged it.
    m_form->RichTextBox1->setText(kDocument1);
    m_form->RichTextBox2->setText(kDocument2);
    m_form->RichTextBox1->colourRanges({{6, 6}}, colourFromVb(kVbRed));
    QCOMPARE(toolTipAt(m_form->RichTextBox1, pointOnLine(m_form->RichTextBox1, 1)), QString());
    QVERIFY(m_form->PushButton1->toolTip().isEmpty());
}

void tst_ExplanationTips::noStaleToolTipAfterALoad()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("betax\nalpha\n");
    file.close();

    runWith(kDocument1, kDocument2);
    RichTextBox *full1 = m_form->RichTextBox1;
    RichTextBox *full2 = m_form->RichTextBox2;
    QCOMPARE(toolTipAt(full1, pointOnLine(full1, 1)), ExplanationTips::toolTipText(kBetax));
    // The tool tip that is up goes with the old text.
    QToolTip::showText(QPoint(10, 10), ExplanationTips::toolTipText(kBetax), full1->viewport());
    full1->LoadFile(path);
    QVERIFY(!QToolTip::isVisible());
    // The new text's first line was red before, and document 2's red lines are judged against the
    // old document 1: neither is explained until the next run.
    full1->colourRanges({{0, 6}}, colourFromVb(kVbRed));
    QCOMPARE(toolTipAt(full1, pointOnLine(full1, 0)), QString());
    QCOMPARE(toolTipAt(full2, pointOnLine(full2, 1)), QString());

    m_form->PushButton1->click();
    QCOMPARE(toolTipAt(full1, pointOnLine(full1, 0)), ExplanationTips::toolTipText(kBetax));
}

void tst_ExplanationTips::countsAfterEachRun_data()
{
    QTest::addColumn<QString>("document1");
    QTest::addColumn<QString>("document2");
    QTest::addColumn<QString>("expected");

    QTest::newRow("several each way")
        << kDocument1 << kDocument2
        << "Last run: 2 lines of document 1 are not in document 2; 2 lines of document 2 are not "
           "in document 1.";
    QTest::newRow("one line, and repeats counted")
        << "a\rb\rb\r"
        << "a\rc\r"
        << "Last run: 2 lines of document 1 are not in document 2; 1 line of document 2 is not in "
           "document 1.";
    QTest::newRow("equal documents")
        << "a\r"
        << "a\r"
        << "Last run: 0 lines of document 1 are not in document 2; 0 lines of document 2 are not "
           "in document 1.";
    QTest::newRow("empty document 1")
        << ""
        << "x\r"
        << "Last run: 0 lines of document 1 are not in document 2; 2 lines of document 2 are not "
           "in document 1.";
}

void tst_ExplanationTips::countsAfterEachRun()
{
    QFETCH(QString, document1);
    QFETCH(QString, document2);
    QFETCH(QString, expected);
    const QString description = m_form->PushButton1->accessibleDescription();
    // A first run on other documents: the counts are those of the last run.
    runWith(QStringLiteral("p\rq\rr\rs\r"), QStringLiteral("z\r"));
    runWith(document1, document2);
    QCOMPARE(m_form->PushButton1->toolTip(), expected);
    QCOMPARE(m_form->PushButton1->accessibleDescription(), description + ". " + expected);
    QCOMPARE(m_form->PushButton1->text(), QStringLiteral("Find Differences"));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void tst_ExplanationTips::screenReaderGetsTheSameText()
{
    RichTextBox *pane = m_form->RichTextBox1;
    const QString description = pane->accessibleDescription();
    runWith(kDocument1, kDocument2);

    // The description follows the text cursor onto a red line and off it again.
    pane->setSelStart(7);
    QCOMPARE(pane->accessibleDescription(), kBetax);
    pane->setSelStart(2);
    QCOMPARE(pane->accessibleDescription(), description);

    // The edit menu asks for it on the line under the cursor.
    pane->setAutoVerbMenu(true);
    pane->setSelStart(7);
    QContextMenuEvent request(QContextMenuEvent::Keyboard, pane->cursorRect().center(),
                              pane->mapToGlobal(pane->cursorRect().center()));
    QApplication::sendEvent(pane, &request);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *why = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String(ExplanationTips::kMenuEntry))
            why = action;
    }
    QVERIFY(why);
    QVERIFY(why->isEnabled());
    // The pane's own entries are still there.
    QVERIFY(menu->actions().size() > 2);
    menu->close();
    why->trigger();
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), ExplanationTips::toolTipText(kBetax));

    // On a plain line the entry is there but has nothing to say.
    pane->setSelStart(0);
    QApplication::sendEvent(pane, &request);
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QVERIFY(!menu->actions().constLast()->isEnabled());
    menu->close();
}

void tst_ExplanationTips::f8TravelsBetweenDifferences_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys"); // F forward, B back
    QTest::addColumn<QList<int>>("positions");

    // Document 1: a, miss1, b, miss2, miss3, c. The red runs start at 2 and 10 (two missing lines
    // in a row are one run). The list: miss1, miss2, miss3 at 0, 6 and 12.
    QTest::newRow("full text forward, stops at the last run")
        << 1 << 0 << "FFF" << QList<int> {2, 10, 10};
    QTest::newRow("full text back, stops at the first run")
        << 1 << 23 << "BBB" << QList<int> {10, 2, 2};
    QTest::newRow("full text back from inside a run") << 1 << 12 << "B" << QList<int> {10};
    QTest::newRow("full text forward from inside a run") << 1 << 3 << "F" << QList<int> {10};
    QTest::newRow("list forward, not onto the empty last line")
        << 3 << 0 << "FFF" << QList<int> {6, 12, 12};
    QTest::newRow("list back") << 3 << 14 << "BBBB" << QList<int> {12, 6, 0, 0};
}

void tst_ExplanationTips::f8TravelsBetweenDifferences()
{
    QFETCH(int, pane);
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(QList<int>, positions);
    runWith(QStringLiteral("a\rmiss1\rb\rmiss2\rmiss3\rc\r"), QStringLiteral("a\rb\rc\r"));
    if (pane == 3)
        m_form->setOptionValue(m_form->Option2, true);
    RichTextBox *box = pane == 1 ? m_form->RichTextBox1 : m_form->RichTextBox3;
    box->setFocus();
    box->setSelStart(start);
    const QString text = box->Text();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QTest::keyClick(box, Qt::Key_F8,
                        keys.at(i) == QLatin1Char('F') ? Qt::NoModifier : Qt::ShiftModifier);
        QCOMPARE(box->SelStart(), positions.at(i));
        QCOMPARE(box->SelLength(), 0);
    }
    // F8 typed nothing, and the pane's own keys still work.
    QCOMPARE(box->Text(), text);
    QTest::keyClick(box, Qt::Key_Right);
    QCOMPARE(box->SelStart(), positions.constLast() + 1);
}

void tst_ExplanationTips::f8AtAnEndSaysSo_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("said");

    // The same documents: red runs at 2 and 10, listed lines at 0, 6 and 12.
    const QString below = QStringLiteral("No more differences below.");
    const QString above = QStringLiteral("No more differences above.");
    QTest::newRow("full text, at the last run") << 1 << 10 << true << below;
    QTest::newRow("full text, at the first run") << 1 << 2 << false << above;
    QTest::newRow("full text, before the first run") << 1 << 0 << false << above;
    QTest::newRow("list, at the last line") << 3 << 12 << true << below;
    QTest::newRow("list, at the first line") << 3 << 0 << false << above;
    QTest::newRow("a travel that moves says nothing") << 1 << 0 << true << QString();
}

void tst_ExplanationTips::f8AtAnEndSaysSo()
{
    QFETCH(int, pane);
    QFETCH(int, start);
    QFETCH(bool, forward);
    QFETCH(QString, said);
    runWith(QStringLiteral("a\rmiss1\rb\rmiss2\rmiss3\rc\r"), QStringLiteral("a\rb\rc\r"));
    if (pane == 3)
        m_form->setOptionValue(m_form->Option2, true);
    RichTextBox *box = pane == 1 ? m_form->RichTextBox1 : m_form->RichTextBox3;
    box->setFocus();
    box->setSelStart(start);
    QToolTip::hideText();
    QTest::keyClick(box, Qt::Key_F8, forward ? Qt::NoModifier : Qt::ShiftModifier);
    if (said.isEmpty()) {
        QVERIFY(box->SelStart() != start);
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    // Said in a tip by the caret, which stays; nothing to answer.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), said);
    QCOMPARE(box->SelStart(), start);
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_ExplanationTips::f8ShowsTheLineWhole_data()
{
    QTest::addColumn<RichTextBox::Storage>("storage");
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("fits");

    QTest::newRow("a line that fits") << RichTextBox::Storage::Document << 40 << true;
    QTest::newRow("a line that fits, in the store") << RichTextBox::Storage::Store << 40 << true;
    QTest::newRow("a line taller than the pane") << RichTextBox::Storage::Document << 400 << false;
    QTest::newRow("a line taller than the pane, in the store")
        << RichTextBox::Storage::Store << 400 << false;
}

void tst_ExplanationTips::f8ShowsTheLineWhole()
{
    QFETCH(RichTextBox::Storage, storage);
    QFETCH(int, words);
    QFETCH(bool, fits);
    // Forty shared lines, then one red line that wraps over many rows, then forty more.
    QStringList shared;
    for (int i = 0; i < 80; ++i)
        shared << QStringLiteral("shared %1").arg(i);
    QStringList wrapped;
    for (int i = 0; i < words; ++i)
        wrapped << QStringLiteral("word%1").arg(i);
    QStringList lines = shared;
    lines.insert(40, wrapped.join(QLatin1Char(' ')));
    RichTextBox *box = m_form->RichTextBox1;
    box->setStorage(storage);
    runWith(lines.join(QLatin1Char('\r')), shared.join(QLatin1Char('\r')));
    QCOMPARE(box->holdsStore(), storage == RichTextBox::Storage::Store);
    box->setFocus();
    box->setSelStart(0);
    QTest::keyClick(box, Qt::Key_F8);
    QCOMPARE(box->SelStart(), box->lineStart(40));
    const QRect first = box->positionRect(box->lineStart(40));
    const QRect last = box->positionRect(box->lineEnd(40));
    const int height = box->viewport()->height();
    QVERIFY2(first.top() >= 0 && first.bottom() < height, qPrintable(QString::number(first.top())));
    if (fits) {
        QVERIFY2(last.bottom() < height,
                 qPrintable(QStringLiteral("%1 of %2").arg(last.bottom()).arg(height)));
    } else {
        // As much of it as the pane holds: its start on the top row.
        QVERIFY2(first.top() < first.height(), qPrintable(QString::number(first.top())));
        QVERIFY(last.top() >= height);
    }
}

void tst_ExplanationTips::tipAskedBeforeTheIndexIsReady_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("shown");

    QTest::newRow("nothing: the tip comes when ready") << "" << true;
    QTest::newRow("the pointer leaves the line") << "leave" << false;
    QTest::newRow("the pointer moves to another line") << "move" << false;
    QTest::newRow("the text changes") << "edit" << false;
}

void tst_ExplanationTips::tipAskedBeforeTheIndexIsReady()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, shown);
    runWith(enlarged(kDocument1), enlarged(kDocument2));
    RichTextBox *pane = m_form->RichTextBox1;
    auto *tips = m_form->findChild<ExplanationTips *>();
    QVERIFY(tips);

    // The window does not wait for the index of a large document: the tip comes later.
    askToolTip(pane, pointOnLine(pane, 1));
    QVERIFY(!QToolTip::isVisible());
    if (meanwhile == QLatin1String("leave")) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pane->viewport(), &leave);
    } else if (meanwhile == QLatin1String("move")) {
        QTest::mouseMove(pane->viewport(), pointOnLine(pane, 3));
    } else if (meanwhile == QLatin1String("edit")) {
        QTextCursor(pane->document()).insertText(QStringLiteral("x"));
    }
    // Whatever the worker still has to do is done, and what it sent back delivered.
    tips->explanationAt(pane, pane->document()->findBlockByNumber(1).position());
    QCoreApplication::processEvents();
    if (shown) {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), ExplanationTips::toolTipText(kBetax));
    } else {
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
    }

    // The screen reader's description follows the cursor in the same way.
    if (meanwhile != QLatin1String("edit")) {
        const QString description = pane->accessibleDescription();
        pane->setSelStart(pane->document()->findBlockByNumber(2).position() + 1);
        QCOMPARE(pane->accessibleDescription(), description);
        QTRY_COMPARE(pane->accessibleDescription(),
                     QStringLiteral("Not in document 2.\nNo similar line in document 2."));
    }
}

void tst_ExplanationTips::menuEntryReachableByItsName()
{
    RichTextBox *pane = m_form->RichTextBox1;
    runWith(kDocument1, kDocument2);
    pane->setAutoVerbMenu(true);
    pane->setSelStart(7);
    QContextMenuEvent request(QContextMenuEvent::Keyboard, pane->cursorRect().center(),
                              pane->mapToGlobal(pane->cursorRect().center()));
    QApplication::sendEvent(pane, &request);
    QVERIFY(QApplication::activePopupWidget());

    // The open menu is in the tree under the application, its entry found by name, and chosen
    // through it as a screen reader does.
    QAccessibleInterface *entry
        = findAccessible(QAccessible::queryAccessibleInterface(qApp), QAccessible::MenuItem,
                         QString::fromLatin1(ExplanationTips::kMenuEntry));
    QVERIFY(entry);
    QVERIFY(!entry->state().disabled);
    QVERIFY(entry->parent());
    QCOMPARE(entry->parent()->role(), QAccessible::PopupMenu);
    QAccessibleActionInterface *action = entry->actionInterface();
    QVERIFY(action);
    QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    action->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), ExplanationTips::toolTipText(kBetax));
    QCOMPARE(pane->accessibleDescription(), kBetax);
    // Closed, the menu has left the tree.
    QTRY_VERIFY(!findAccessible(QAccessible::queryAccessibleInterface(qApp), QAccessible::MenuItem,
                                QString::fromLatin1(ExplanationTips::kMenuEntry)));
}

QTEST_MAIN(tst_ExplanationTips)
#include "tst_explanation_tips.moc"
