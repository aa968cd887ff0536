/*
 * Stands in for Qt's message handler while the platform starts. Messages either end the program,
 * wait in a list or go straight to the handler that was there before; ending the watch puts that
 * handler back and replays the list in order. The handler and the list are shared by the whole
 * file, so only one watch may be alive at a time.
 */
#include "cli/display_watch.h"

#include "cli/command_line.h"

#include <QByteArray>
#include <QList>

#include <unistd.h>

namespace Cli {

namespace {

// A message held back, with copies of what its context points to.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage> heldMessages;

void watchMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Qt's own words when no platform plugin could start, as the display it needs is missing or
    // cannot be reached.
    if (type == QtFatalMsg
        && text.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
        // Written without buffering, because _exit() flushes nothing and runs no destructors; the
        // held messages are dropped with it.
        const QByteArray line = NoDisplayText().toUtf8();
        [[maybe_unused]] const ssize_t written
            = ::write(STDERR_FILENO, line.constData(), std::size_t(line.size()));
        ::_exit(kTrouble);
    }
    const QByteArray category(context.category ? context.category : "");
    // A fatal message is never held, since Qt aborts once the handler returns.
    if (type != QtFatalMsg && category.startsWith("qt.qpa")) {
        heldMessages.append({type, category, QByteArray(context.file), QByteArray(context.function),
                             context.line, text});
        return;
    }
    previousHandler(type, context, text);
}

} // namespace

QString NoDisplayText()
{
    return QStringLiteral("vantorel: There is no display to open a window on; 'vantorel compare' "
                          "compares documents without one.\n");
}

DisplayWatch::DisplayWatch() { previousHandler = qInstallMessageHandler(watchMessage); }

DisplayWatch::~DisplayWatch() { end(); }

void DisplayWatch::end()
{
    // The destructor calls this again after an explicit end(); a second run would displace a
    // handler installed since.
    if (!m_watching)
        return;
    m_watching = false;
    qInstallMessageHandler(previousHandler);
    const QList<HeldMessage> held = std::exchange(heldMessages, {});
    for (const HeldMessage &message : held) {
        // The context only points into `held`, which outlives the loop. Empty file and function
        // names turn back into null.
        const QMessageLogContext context(
            message.file.isEmpty() ? nullptr : message.file.constData(), message.line,
            message.function.isEmpty() ? nullptr : message.function.constData(),
            message.category.constData());
        previousHandler(message.type, context, message.text);
    }
}

} // namespace Cli
