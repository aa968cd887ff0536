#include "app/form1.h"

#include "output/rtb_save.h"
#include "platform/dialog_service.h"
#include "platform/rich_text_box.h"
#include "support/error_trap.h"

namespace {

// The flags of the open dialog, kept for the save dialog: read-only box ticked, several files
// allowed, Explorer style, long file names.
constexpr int kSaveDialogFlags = 2621953;

// "Save Results #1" and "Save Results #2" differ only in their panes: the visible one of the two
// is written, the full text in display mode 1 and the list of differences in mode 2.
void saveResults(Form1 &form, const QString &procedurePath, RichTextBox &fullText,
                 RichTextBox &differences)
{
    ErrorTrap trap(procedurePath);
    CommonDialog &dialog = form.CommonDialog1;
    QString fileName;
    trap.step(100, [&] { dialog.Flags = kSaveDialogFlags; });
    trap.step(102, [&] { dialog.DialogTitle = QStringLiteral("Save"); });
    trap.step(104, [&] {
        dialog.Filter = QStringLiteral("Text Files(*.txt)|*.txt|All Files (*.*)|*.*|");
    });
    trap.step(106, [&] { dialog.ShowSave(); });
    trap.step(108, [&] { fileName = dialog.FileName; });
    if (trap.test(110, [&] { return fileName.isEmpty(); }))
        return;
    trap.step(112, [&] { form.setMousePointer(Form1::Pointer::Hourglass); });
    if (trap.test(114, [&] { return fullText.Visible(); }))
        trap.step(116, [&] { RTB::SaveRTB(fullText, fileName); });
    else if (trap.test(118, [&] { return differences.Visible(); }))
        trap.step(120, [&] { RTB::SaveRTB(differences, fileName); });
    else
        trap.step(122, [&] { MsgBox(QStringLiteral("savertb problem"), MsgBoxStyle::OkOnly); });
    trap.finalStep(124, [&] { form.setMousePointer(Form1::Pointer::Default); });
}

} // namespace

// "Save Results #1".
void Form1::PushButton2_Click()
{
    saveResults(*this, QStringLiteral("Form1.PushButton2_Click"), *RichTextBox1, *RichTextBox3);
}

// "Save Results #2".
void Form1::PushButton5_Click()
{
    saveResults(*this, QStringLiteral("Form1.PushButton5_Click"), *RichTextBox2, *RichTextBox4);
}
