/*
 * Presses the help button on a real Form1 and checks that it shows one fixed message and changes
 * nothing else. A snapshot of pane texts, pane visibility and the two options, taken before and
 * after, serves as the proof. The second test presses the button from inside a running comparison,
 * through the pacing hook, and compares the final snapshot with that of an undisturbed run. That
 * pacing is shared by all comparisons, so it is put back after each run.
 */
#include "app/form1.h"
#include "compare/rtb_compare.h"
#include "platform/dialog_service.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "testkit/scripted_dialogs.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class tst_HelpCommand : public QObject
{
    Q_OBJECT

private slots:
    void oneMessageAndNothingElse();
    void duringAComparison();
};

namespace {

const QString kHelp = QStringLiteral(
    "Questions? Please contact Team Trevalon at https://www.vantorel.example/contact");

// What the user sees of the documents and the display option.
QStringList visibleState(const Form1 &form)
{
    // The list has a fixed order of ten entries: text and visibility for two panes of each of two
    // documents, then the two options. Two snapshots can therefore be compared as plain lists.
    QStringList state;
    for (int document : {1, 2}) {
        for (const RichTextBox *pane : {form.fullTextPane(document), form.differencePane(document)})
            state << pane->Text() << QString::number(pane->Visible());
    }
    state << QString::number(form.Option1->isChecked())
          << QString::number(form.Option2->isChecked());
    return state;
}

} // namespace

void tst_HelpCommand::oneMessageAndNothingElse()
{
    // Setting the title here lets the later check show that the box uses the current application
    // title.
    Runtime::SetAppTitleText(QStringLiteral("Vantorel"));
    Form1 form;
    form.RichTextBox1->setText(QStringLiteral("one\r"));
    form.RichTextBox2->setText(QStringLiteral("two\r"));
    form.RichTextBox3->setText(QStringLiteral("three\r"));
    // Option2 is selected and the panes hold different texts, so a handler that reset or swapped
    // them would change the snapshot.
    form.setOptionValue(form.Option2, true);
    const QStringList before = visibleState(form);

    ScriptedDialogs dialogs;
    form.PushButton10->click();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().text, kHelp);
    QCOMPARE(dialogs.messages.first().title, QStringLiteral("Vantorel"));
    QCOMPARE(dialogs.messages.first().style, MsgBoxStyle::OkOnly); // OK only, no icon
    QCOMPARE(visibleState(form), before);

    form.PushButton10->click();
    // The second press adds the same message again, so the help is not limited to one showing.
    QCOMPARE(dialogs.messageTexts(), QStringList({kHelp, kHelp}));
}

void tst_HelpCommand::duringAComparison()
{
    const RTB::ComparePacing original = RTB::comparePacing();
    auto compare = [&](bool pressHelp) {
        Form1 form;
        form.setOptionValue(form.Option1, true);
        form.RichTextBox1->setText(QStringLiteral("a\rb\rc\rd\r"));
        form.RichTextBox2->setText(QStringLiteral("a\rc\rx\r"));
        RTB::ComparePacing pacing = original;
        // The smallest values let the hook be reached even with texts of four and three lines.
        // Without a yield the button would not be pressed and the message check below would fail.
        pacing.budgetMs = 0;
        pacing.step = 1;
        bool pressed = false;
        pacing.atYield = [&](int) {
            if (pressHelp && !pressed) {
                // Set before the click, so that a yield reached while the click is being handled
                // cannot press the button again. One message is expected however many yields there
                // are.
                pressed = true;
                form.PushButton10->click();
            }
        };
        RTB::setComparePacing(pacing);
        form.PushButton1->click();
        // The hook refers to form and pressed, which end with this call, so the original pacing
        // must return before they do.
        RTB::setComparePacing(original);
        return visibleState(form);
    };
    QStringList undisturbed;
    {
        ScriptedDialogs quiet;
        // This run uses the same texts and pacing without the press, so any difference in the
        // second result comes from the help button alone.
        undisturbed = compare(false);
        QVERIFY(quiet.messages.isEmpty());
    }
    ScriptedDialogs dialogs;
    const QStringList withHelp = compare(true);
    // The message came while the comparison ran, and the comparison then ended as it would have.
    QCOMPARE(dialogs.messageTexts(), QStringList {kHelp});
    QCOMPARE(withHelp, undisturbed);
}

QTEST_MAIN(tst_HelpCommand)
#include "tst_help_command.moc"
