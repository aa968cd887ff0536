#include "output/rtb_save.h"

#include "platform/dialog_service.h"
#include "platform/rich_text_box.h"
#include "platform/text_file_output.h"
#include "support/file_utils.h"

namespace RTB {

void SaveRTB(RichTextBox &pane, const QString &path)
{
    if (Main::FileExists(path)) {
        const MsgBoxResult answer = MsgBox(QStringLiteral("Are you sure you wish to overwrite ")
                                               + path + QStringLiteral(" ?"),
                                           MsgBoxStyle::YesNo | MsgBoxStyle::DefaultButton1);
        if (answer != MsgBoxResult::Yes)
            return;
    }
    TextFileOutput::PrintWholeFile(path, pane.Text());
}

} // namespace RTB
