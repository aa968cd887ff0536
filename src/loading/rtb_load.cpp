/*
 * Fills a pane from a file that must exist, and rewords refusals that quote a page text file's
 * path. The other loaders here go through LoadRTB; LoadRTB1 and LoadRTB2 drop its result.
 */
#include "loading/rtb_load.h"

#include "app/form1.h"
#include "platform/dialog_service.h"
#include "platform/failure.h"
#include "platform/rich_text_box.h"
#include "support/file_utils.h"

namespace RTB {

bool LoadRTB(RichTextBox &pane, const QString &path)
{
    if (!Main::FileExists(path)) {
        MsgBox(QStringLiteral("File not found"), MsgBoxStyle::OkOnly);
        return false;
    }
    pane.LoadFile(path);
    return true;
}

bool LoadPageText(RichTextBox &pane, const QString &path, const QString &document)
{
    try {
        return LoadRTB(pane, path);
    } catch (const Failure &failure) {
        // An empty path is contained in every description, and replacing it would insert the name
        // between all the characters.
        if (!failure.isRefusal() || path.isEmpty() || !failure.description().contains(path))
            throw;
        QString description = failure.description();
        const QString named = QStringLiteral("the text of %1").arg(document);
        description.replace(path, named);
        // Only a name that opens the sentence gets a capital: "the text of a.htm" becomes "The
        // text of a.htm".
        if (description.startsWith(named))
            description[0] = description.at(0).toUpper();
        throw Failure::refusal(description, failure.number());
    }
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
