#pragma once

#include <QString>
#include <QStringList>

// Every modal dialog of the program goes through one replaceable service, so that tests can
// script the answers and read exactly what was shown.

// Message box styles and answers, with the run time's values.
namespace MsgBoxStyle {
inline constexpr int OkOnly = 0;
inline constexpr int YesNo = 4;
inline constexpr int Exclamation = 48;
inline constexpr int DefaultButton1 = 0;
inline constexpr int DefaultButton2 = 256;
} // namespace MsgBoxStyle

enum class MsgBoxResult { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageRequest
{
    QString text;
    QString title;
    int style = MsgBoxStyle::OkOnly;

    bool yesNo() const { return (style & 0x7) == MsgBoxStyle::YesNo; }
    bool exclamation() const { return (style & 0x70) == MsgBoxStyle::Exclamation; }
    bool secondButtonDefault() const { return (style & 0x300) == MsgBoxStyle::DefaultButton2; }
};

struct InputRequest
{
    QString prompt;
    QString title;
    QString defaultText;
};

struct FileDialogRequest
{
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    QStringList nameFilters; // in Qt's form, "Text Files (*.txt)"
    QString startPath; // a file or folder to start from; may be empty
    bool multiSelect = false;
};

class DialogService
{
public:
    virtual ~DialogService() = default;

    virtual MsgBoxResult message(const MessageRequest &request) = 0;
    // The typed text, or "" when the user cancelled.
    virtual QString input(const InputRequest &request) = 0;
    // The chosen paths, or an empty list when the user cancelled.
    virtual QStringList chooseFiles(const FileDialogRequest &request) = 0;
};

// The service in use: the Qt dialogs unless another one was installed.
DialogService &Dialogs();
// Installs another service (not owned); nullptr restores the Qt dialogs.
void SetDialogs(DialogService *service);

// The run time's message and input boxes. A title left empty means the application title.
MsgBoxResult MsgBox(const QString &prompt, int style = MsgBoxStyle::OkOnly,
                    const QString &title = {});
QString InputBox(const QString &prompt, const QString &title = {}, const QString &defaultText = {});
