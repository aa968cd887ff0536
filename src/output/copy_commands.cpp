#include "app/form1.h"

#include "platform/dialog_service.h"
#include "platform/rich_text_box.h"
#include "support/error_trap.h"

// "Copy Result #1 To Clipboard": the visible pane of document 1 is copied whole by its own copy
// command, then the caret goes back to the start.
void Form1::PushButton8_Click()
{
    ErrorTrap trap(QStringLiteral("Form1.PushButton8_Click"));
    if (trap.test(106, [&] { return RichTextBox1->Visible(); })) {
        trap.step(108, [&] { RichTextBox1->setSelStart(0); });
        trap.step(110, [&] { RichTextBox1->setSelLength(RichTextBox1->textLength()); });
        trap.step(112, [&] { RichTextBox1->copySelection(); });
        trap.step(114, [&] { RichTextBox1->setSelStart(0); });
    } else if (trap.test(116, [&] { return RichTextBox3->Visible(); })) {
        trap.step(118, [&] { RichTextBox3->setSelStart(0); });
        trap.step(120, [&] { RichTextBox3->setSelLength(RichTextBox3->textLength()); });
        trap.step(122, [&] { RichTextBox3->copySelection(); });
        trap.step(124, [&] { RichTextBox3->setSelStart(0); });
    } else {
        trap.step(126, [&] { MsgBox(QStringLiteral("savertb problem"), MsgBoxStyle::OkOnly); });
    }
}

// "Copy Result #2 To Clipboard": as for document 1, but the whole text stays selected.
void Form1::PushButton9_Click()
{
    ErrorTrap trap(QStringLiteral("Form1.PushButton9_Click"));
    if (trap.test(106, [&] { return RichTextBox2->Visible(); })) {
        trap.step(108, [&] { RichTextBox2->setSelStart(0); });
        trap.step(110, [&] { RichTextBox2->setSelLength(RichTextBox2->textLength()); });
        trap.step(112, [&] { RichTextBox2->copySelection(); });
    } else if (trap.test(114, [&] { return RichTextBox4->Visible(); })) {
        trap.step(116, [&] { RichTextBox4->setSelStart(0); });
        trap.step(118, [&] { RichTextBox4->setSelLength(RichTextBox4->textLength()); });
        trap.step(120, [&] { RichTextBox4->copySelection(); });
    } else {
        trap.step(122, [&] { MsgBox(QStringLiteral("savertb problem"), MsgBoxStyle::OkOnly); });
    }
}
