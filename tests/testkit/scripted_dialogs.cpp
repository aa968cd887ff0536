/*
 * Answers dialog requests from queues filled beforehand: a call records its request, then takes
 * the oldest queued answer. If a needed answer is absent, the test is marked failed and the call
 * still returns Cancel or an empty value, since qFail does not stop the caller.
 */
#include "testkit/scripted_dialogs.h"

#include <QTest>

namespace {

void failUnscripted(const char *what, const QString &detail)
{
    const QByteArray message = QByteArray("unscripted ") + what + ": " + detail.toUtf8();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}

} // namespace

ScriptedDialogs::ScriptedDialogs() { SetDialogs(this); }

ScriptedDialogs::~ScriptedDialogs() { SetDialogs(nullptr); }

MsgBoxResult ScriptedDialogs::message(const MessageRequest &request)
{
    messages.append(request);
    // The slot is emptied before the action runs, so a message box opened from inside it does not
    // run it again. Both actions run before the queue is read, so they can still queue this box's
    // answer.
    if (auto action = std::exchange(m_onMessage, {}))
        action();
    if (m_onEveryMessage)
        m_onEveryMessage();
    // A box without yes/no also takes a queued answer if there is one, so answers must be queued
    // in the order the boxes appear.
    if (!request.yesNo())
        return m_messageAnswers.isEmpty() ? MsgBoxResult::Ok : m_messageAnswers.dequeue();
    if (m_messageAnswers.isEmpty()) {
        failUnscripted("question", request.text);
        return MsgBoxResult::Cancel;
    }
    return m_messageAnswers.dequeue();
}

QString ScriptedDialogs::input(const InputRequest &request)
{
    inputs.append(request);
    if (m_inputAnswers.isEmpty()) {
        failUnscripted("input box", request.prompt);
        return {};
    }
    return m_inputAnswers.dequeue();
}

QStringList ScriptedDialogs::chooseFiles(const FileDialogRequest &request)
{
    fileDialogs.append(request);
    if (m_fileAnswers.isEmpty()) {
        failUnscripted("file dialog", request.title);
        return {};
    }
    return m_fileAnswers.dequeue();
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList texts;
    for (const MessageRequest &request : messages)
        texts << request.text;
    return texts;
}

bool ScriptedDialogs::allAnswersUsed() const
{
    return m_messageAnswers.isEmpty() && m_inputAnswers.isEmpty() && m_fileAnswers.isEmpty();
}
