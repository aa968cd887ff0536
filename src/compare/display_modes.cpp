#include "app/form1.h"

#include "platform/rich_text_box.h"

#include <QRadioButton>

// Display mode 1: the full texts with their red lines.
void Form1::Option1_Click()
{
    if (!Option1->isChecked())
        return;
    RichTextBox1->setVisible(true);
    RichTextBox2->setVisible(true);
    RichTextBox3->setVisible(false);
    RichTextBox4->setVisible(false);
}

// Display mode 2: only the lines missing from the other document.
void Form1::Option2_Click()
{
    if (!Option2->isChecked())
        return;
    RichTextBox1->setVisible(false);
    RichTextBox2->setVisible(false);
    RichTextBox3->setVisible(true);
    RichTextBox4->setVisible(true);
}
