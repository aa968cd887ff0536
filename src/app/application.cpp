#include "app/application.h"

#include "app/accessible_menus.h"
#include "app/form1.h"
#include "loading/streamed_documents.h"
#include "platform/clipboard_handover.h"
#include "platform/download_folders.h"
#include "platform/web_browser.h"
#include "rules/window_rules.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <map>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace App {

namespace {

EndProgramHandler &endProgramHandler()
{
    static EndProgramHandler handler;
    return handler;
}

// Ends the processes that this one started, and theirs: the web engine's helpers (its zygotes,
// renderers and utilities), which would otherwise outlive the window for as long as a page keeps
// their main thread busy.
void endDescendants()
{
    std::multimap<pid_t, pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(pid_t(fields.at(1).toInt()), pid);
    }
    std::vector<pid_t> pending {::getpid()};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            ::kill(it->second, SIGKILL);
            pending.push_back(it->second);
        }
    }
}

} // namespace

void SetEndProgram(EndProgramHandler handler) { endProgramHandler() = std::move(handler); }

void EndProgram(int exitCode)
{
    if (const EndProgramHandler &handler = endProgramHandler()) {
        handler(exitCode);
        return;
    }
    // Returning to the event loop to quit would resume any handler that is waiting in a yield
    // (a comparison, a page load) on a closed window; ending here never returns to it. Nothing
    // of ours is half-written at a yield, so only the standard streams need flushing. What the
    // user copied would end with us, though: the clipboard manager gets it first, as the
    // application object's end would give it, but never holds up the end for long. The engine's
    // helpers end first, with no chance to leave a core file.
    endDescendants();
    StreamedDocuments::RemoveCopies();
    ClipboardHandover::handToClipboardManager(std::chrono::milliseconds(1000));
    std::fflush(nullptr);
    ::_exit(exitCode);
}

void Start(Form1 &form)
{
    // The rules that the user put in force in an earlier run.
    form.rules().restoreStored();
    form.Form_Load();
    form.show();
    if (const QScreen *screen = form.screen()) {
        form.fitInto(screen->availableGeometry());
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
}

int run(int argc, char *argv[], std::function<void(Form1 &)> afterStart)
{
    // The web engine needs its process-wide set-up before the application object exists, and the
    // accessibility tree its menus before the application is first described.
    WebBrowser::prepareProcess(WebPages::Road::Helper);
    AccessibleMenus::install();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    DownloadFolders::CloseToEngine();
    Form1 form;
    Start(form);
    if (afterStart)
        QTimer::singleShot(0, &form, [&form, afterStart] { afterStart(form); });
    return QApplication::exec();
}

} // namespace App
