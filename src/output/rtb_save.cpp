#include "output/rtb_save.h"

#include "platform/dialog_service.h"
#include "platform/rich_text_box.h"
#include "platform/text_file_output.h"
#include "support/file_utils.h"

namespace RTB {

bool MayReplace(const QString &path)
{
    if (!Main::FileExists(path))
        return true;
    const MsgBoxResult answer = MsgBox(QStringLiteral("Are you sure you wish to overwrite ") + path
                                           + QStringLiteral(" ?"),
                                       MsgBoxStyle::YesNo | MsgBoxStyle::DefaultButton1);
    return answer == MsgBoxResult::Yes;
}

void SaveRTB(RichTextBox &pane, const QString &path)
{
    if (MayReplace(path))
        TextFileOutput::PrintWholeFile(path, pane.Text());
}

} // namespace RTB
