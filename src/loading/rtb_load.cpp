#include "loading/rtb_load.h"

#include "app/form1.h"
#include "platform/dialog_service.h"
#include "platform/rich_text_box.h"
#include "support/file_utils.h"

namespace RTB {

void LoadRTB(RichTextBox &pane, const QString &path)
{
    if (!Main::FileExists(path)) {
        MsgBox(QStringLiteral("File not found"), MsgBoxStyle::OkOnly);
        return;
    }
    pane.LoadFile(path);
}

void AppendClosingReturn(RichTextBox &pane)
{
    // An empty pane takes the new text whole, with the caret at its start.
    if (pane.textLength() == 0)
        pane.setText(QString(QChar(13)));
    else
        pane.appendText(QString(QChar(13)));
}

void LoadRTB1(Form1 &form, const QString &path) { LoadRTB(*form.RichTextBox1, path); }

void LoadRTB2(Form1 &form, const QString &path) { LoadRTB(*form.RichTextBox2, path); }

} // namespace RTB
