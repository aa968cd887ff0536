#include "app/form1.h"

#include "app/program_icon.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "support/error_trap.h"

#include <QCoreApplication>
#include <QRadioButton>

// The start-up sequence, run before the window is first shown.
void Form1::Form_Load()
{
    ErrorTrap trap(QStringLiteral("Form1.Form_Load"));
    trap.step(106, [&] { RichTextBox1->setText(QString()); });
    trap.step(108, [&] { RichTextBox2->setText(QString()); });
    trap.step(110, [&] { RichTextBox3->setText(QString()); });
    trap.step(112, [&] { RichTextBox4->setText(QString()); });
    trap.step(114, [&] { RichTextBox1->setAutoVerbMenu(true); });
    trap.step(116, [&] { RichTextBox2->setAutoVerbMenu(true); });
    trap.step(118, [&] { RichTextBox3->setAutoVerbMenu(true); });
    trap.step(120, [&] { RichTextBox4->setAutoVerbMenu(true); });
    trap.step(122, [&] { setOptionValue(Option1, true); });
    trap.step(128, [&] { setWindowTitle(QLatin1String(Runtime::kProductName)); });
    trap.step(128, [&] { setWindowIcon(ProgramIcon::multiSizeIcon()); });
    trap.step(156, [&] { RichTextBox3->setHeight(RichTextBox1->Height()); });
    trap.step(158, [&] { RichTextBox3->setWidth(RichTextBox1->Width()); });
    trap.step(160, [&] { RichTextBox3->setTop(RichTextBox1->Top()); });
    trap.step(162, [&] { RichTextBox3->setLeft(RichTextBox1->Left()); });
    trap.step(164, [&] { RichTextBox4->setHeight(RichTextBox2->Height()); });
    trap.step(166, [&] { RichTextBox4->setWidth(RichTextBox2->Width()); });
    trap.step(168, [&] { RichTextBox4->setTop(RichTextBox2->Top()); });
    trap.step(170, [&] { RichTextBox4->setLeft(RichTextBox2->Left()); });
}

// Closing the window ends the program.
void Form1::Form_Unload() { QCoreApplication::quit(); }
