#include "output/rtb_save.h"

#include "platform/background_work.h"
#include "platform/dialog_service.h"
#include "platform/rich_text_box.h"
#include "platform/text_file_output.h"
#include "support/file_utils.h"

namespace RTB {

namespace {

// A text up to this many characters is encoded and written at once; a larger one on a thread of
// its own, while the window goes on (a page of a hundred megabytes takes a second or more).
constexpr qsizetype kWriteAtOnce = qsizetype(1) << 20;

} // namespace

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
    if (!MayReplace(path))
        return;
    // The text is shared with the pane, not copied: an edit meanwhile leaves it as it was.
    const QString text = pane.Text();
    if (text.size() <= kWriteAtOnce) {
        TextFileOutput::PrintWholeFile(path, text);
        return;
    }
    // The file is replaced whole or not at all, so the write is not broken off midway.
    BackgroundWork::run([&path, text](const std::atomic<bool> &) {
        TextFileOutput::PrintWholeFile(path, text);
        return true;
    });
}

} // namespace RTB
