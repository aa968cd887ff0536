#pragma once

#include "platform/dialog_service.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

// A dialog service for tests: it replays queued answers, records every dialog shown, and fails
// the running test when a command asks a question that was not scripted. Message boxes with
// only an OK button need no answer. It installs itself for its lifetime.
class ScriptedDialogs final : public DialogService
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void answerMessage(MsgBoxResult answer) { m_messageAnswers.enqueue(answer); }
    void answerInput(const QString &text) { m_inputAnswers.enqueue(text); }
    // An empty list answers as a cancelled dialog.
    void answerFiles(const QStringList &paths) { m_fileAnswers.enqueue(paths); }
    // Runs while the next message box is "open", as code that a modal box would let run.
    void onNextMessage(std::function<void()> action) { m_onMessage = std::move(action); }
    // Runs while each message box is "open", after the action for the next one.
    void onEveryMessage(std::function<void()> action) { m_onEveryMessage = std::move(action); }

    MsgBoxResult message(const MessageRequest &request) override;
    QString input(const InputRequest &request) override;
    QStringList chooseFiles(const FileDialogRequest &request) override;

    // Every dialog shown, in order.
    QList<MessageRequest> messages;
    QList<InputRequest> inputs;
    QList<FileDialogRequest> fileDialogs;

    // The texts of the message boxes shown.
    QStringList messageTexts() const;
    // True when every scripted answer was used.
    bool allAnswersUsed() const;

private:
    QQueue<MsgBoxResult> m_messageAnswers;
    QQueue<QString> m_inputAnswers;
    QQueue<QStringList> m_fileAnswers;
    std::function<void()> m_onMessage;
    std::function<void()> m_onEveryMessage;
};
