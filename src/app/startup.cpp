#include "app/form1.h"

#include "app/application.h"
#include "app/main_startup.h"
#include "app/program_icon.h"
#include "platform/cursor_file.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "support/connectivity.h"
#include "support/error_trap.h"
#include "support/file_utils.h"

#include <QRadioButton>

// The start-up sequence, run before the window is first shown.
void Form1::Form_Load()
{
    ErrorTrap trap(QStringLiteral("Form1.Form_Load"));
    trap.step(100, [&] { Main::ApplySkin(*this); });
    // Any warning is shown now, before the main window, under the initial application title.
    trap.step(104, [&] { Main::CheckConnectivity(); });
    trap.step(106, [&] { RichTextBox1->setText(QString()); });
    trap.step(108, [&] { RichTextBox2->setText(QString()); });
    trap.step(110, [&] { RichTextBox3->setText(QString()); });
    trap.step(112, [&] { RichTextBox4->setText(QString()); });
    trap.step(114, [&] { RichTextBox1->setAutoVerbMenu(true); });
    trap.step(116, [&] { RichTextBox2->setAutoVerbMenu(true); });
    trap.step(118, [&] { RichTextBox3->setAutoVerbMenu(true); });
    trap.step(120, [&] { RichTextBox4->setAutoVerbMenu(true); });
    trap.step(122, [&] { setOptionValue(Option1, true); });
    const QString pointerFile = Runtime::ProgramFolder() + QStringLiteral("/HAND-M.CUR");
    if (trap.test(124, [&] { return Main::FileExists(pointerFile); }))
        trap.step(126, [&] { setMouseIcon(LoadCursorFile(pointerFile)); });
    trap.step(128, [&] { setWindowTitle(QLatin1String(Runtime::kProductName)); });
    trap.step(128, [&] { setWindowIcon(ProgramIcon::multiSizeIcon()); });
    trap.step(128, [&] { Main::SetAppTitle(); });
    trap.step(130, [&] { Main::OpenHomePageByChance(); });
    trap.step(156, [&] { RichTextBox3->setHeight(RichTextBox1->Height()); });
    trap.step(158, [&] { RichTextBox3->setWidth(RichTextBox1->Width()); });
    trap.step(160, [&] { RichTextBox3->setTop(RichTextBox1->Top()); });
    trap.step(162, [&] { RichTextBox3->setLeft(RichTextBox1->Left()); });
    trap.step(164, [&] { RichTextBox4->setHeight(RichTextBox2->Height()); });
    trap.step(166, [&] { RichTextBox4->setWidth(RichTextBox2->Width()); });
    trap.step(168, [&] { RichTextBox4->setTop(RichTextBox2->Top()); });
    trap.step(170, [&] { RichTextBox4->setLeft(RichTextBox2->Left()); });
}

// Closing the window ends the program at once: nothing is saved or asked, and a command that is
// waiting in a yield to the event loop never resumes.
void Form1::Form_Unload() { App::EndProgram(0); }
