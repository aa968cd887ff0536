#pragma once

#include "app/form1.h"
#include "platform/rich_text_box.h"

// Gives the four panes texts of their own, so a test sees which ones a command touched.
inline void fillPanesWithOldTexts(Form1 &form)
{
    form.RichTextBox1->setText(QStringLiteral("old one\r"));
    form.RichTextBox2->setText(QStringLiteral("old two\r"));
    form.RichTextBox3->setText(QStringLiteral("diff one\r"));
    form.RichTextBox4->setText(QStringLiteral("diff two\r"));
}
