#include "platform/dialog_service.h"

#include "platform/runtime.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <climits>

#include <unistd.h>

namespace {

QWidget *dialogParent() { return QApplication::activeWindow(); }

// What a file name to be made in its folder lacks, or "" when the file system takes it: the
// length limit is in bytes of the encoded name and differs between file systems.
QString nameTooLongMessage(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const qsizetype length = QFile::encodeName(info.fileName()).size();
    long limit = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    if (length <= limit)
        return {};
    return QStringLiteral("The file name is too long: this folder takes names of at most %1 "
                          "bytes, and this one has %2. Please choose a shorter name.")
        .arg(limit)
        .arg(length);
}

// The file dialog. Qt's own dialog keeps a save name that is too long for its folder without a
// word; this one says why and stays open for a shorter name.
class FileDialog final : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        // Only the dialog's own widgets can stay open; a dialog of the desktop has closed already
        // and is asked again by the caller.
        if (acceptMode() == QFileDialog::AcceptSave && ownWidgets()) {
            const QString tooLong = nameTooLongMessage(selectedFiles().value(0));
            if (!tooLong.isEmpty()) {
                MsgBox(tooLong, MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool ownWidgets() const { return findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }
};

// The offered text shows whole in the answer field, or as much of it as the screen has room for:
// an address cut at the field's edge hides what it is an example of.
void showWhole(QInputDialog &dialog, const QString &text)
{
    auto *edit = dialog.findChild<QLineEdit *>();
    if (!edit || text.isEmpty())
        return;
    const QFontMetrics metrics(edit->font());
    const QMargins margins = edit->textMargins();
    // The field's frame on both sides, its own inner margin of 2 pixels on both sides, and room
    // for the caret after the last character.
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const int needed = metrics.horizontalAdvance(text) + margins.left() + margins.right()
        + 2 * frame + 2 * 2 + metrics.averageCharWidth();
    int room = needed;
    if (const QScreen *screen = dialog.screen())
        room = screen->availableGeometry().width() * 3 / 4;
    edit->setMinimumWidth(std::max(edit->minimumSizeHint().width(), std::min(needed, room)));
}

class QtDialogService final : public DialogService
{
public:
    MsgBoxResult message(const MessageRequest &request) override
    {
        QMessageBox box(dialogParent());
        box.setWindowTitle(request.title);
        // The text is shown as it is: a report may quote an address or a page's text, which is
        // never to be read as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(request.text);
        box.setIcon(request.exclamation() ? QMessageBox::Warning : QMessageBox::NoIcon);
        if (request.yesNo()) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(request.secondButtonDefault() ? QMessageBox::No
                                                               : QMessageBox::Yes);
        } else {
            box.setStandardButtons(QMessageBox::Ok);
        }
        const int answer = box.exec();
        switch (answer) {
        case QMessageBox::Yes:
            return MsgBoxResult::Yes;
        case QMessageBox::No:
            return MsgBoxResult::No;
        case QMessageBox::Ok:
            return MsgBoxResult::Ok;
        default:
            // Closing a Yes/No box with Escape or the title bar counts as no answer at all.
            return request.yesNo() ? MsgBoxResult::Cancel : MsgBoxResult::Ok;
        }
    }

    QString input(const InputRequest &request) override
    {
        QInputDialog dialog(dialogParent());
        dialog.setWindowTitle(request.title);
        dialog.setLabelText(request.prompt);
        // As in the message box, the prompt is plain text.
        if (auto *label = dialog.findChild<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextEchoMode(QLineEdit::Normal);
        dialog.setTextValue(request.defaultText);
        showWhole(dialog, request.defaultText);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.textValue();
    }

    QStringList chooseFiles(const FileDialogRequest &request) override
    {
        FileDialog dialog(dialogParent(), request.title, request.startPath);
        dialog.setNameFilters(request.nameFilters);
        // The program asks its own overwrite question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (request.kind == FileDialogRequest::Kind::Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                                   : QFileDialog::ExistingFile);
        }
        const QFileInfo start(request.startPath);
        if (!request.startPath.isEmpty() && !start.isDir())
            dialog.selectFile(request.startPath);
        for (;;) {
            if (dialog.exec() != QDialog::Accepted)
                return {};
            const QStringList chosen = dialog.selectedFiles();
            const QString tooLong = request.kind == FileDialogRequest::Kind::Save
                ? nameTooLongMessage(chosen.value(0))
                : QString();
            if (tooLong.isEmpty())
                return chosen;
            MsgBox(tooLong, MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
        }
    }
};

QtDialogService &qtDialogs()
{
    static QtDialogService service;
    return service;
}

DialogService *g_service = nullptr;

} // namespace

DialogService &Dialogs() { return g_service ? *g_service : qtDialogs(); }

void SetDialogs(DialogService *service) { g_service = service; }

MsgBoxResult MsgBox(const QString &prompt, int style, const QString &title)
{
    return Dialogs().message({prompt, title.isEmpty() ? Runtime::AppTitle() : title, style});
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    return Dialogs().input({prompt, title.isEmpty() ? Runtime::AppTitle() : title, defaultText});
}
