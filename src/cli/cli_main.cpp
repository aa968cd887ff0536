#include "cli/cli_main.h"

#include "app/application.h"
#include "cli/command_line.h"
#include "cli/compare_command.h"
#include "cli/display_watch.h"
#include "cli/standard_output.h"
#include "cli/window_documents.h"
#include "loading/streamed_documents.h"
#include "platform/download_folders.h"
#include "platform/file_names.h"
#include "platform/failure.h"
#include "platform/toolkit_storage.h"
#include "platform/web_browser.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace Cli {

namespace {

// The helper that reads one web page for the program (see WebPages): its answer goes to what was
// its standard output, which nothing else may write to.
int ServeWebPage(int argc, char *argv[])
{
    // It has no use once the program that asked is gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int answer = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answer < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
        return kTrouble;
    ::close(null);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    WebBrowser::prepareProcess(WebPages::Road::ThisEngine);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    return WebPageHelper::serve(QByteArray(argv[2]), answer);
}

} // namespace

int Main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], WebPages::kHelperSwitch) == 0)
        return ServeWebPage(argc, argv);
    KeepStandardStreams();
    ToolkitStorage::TurnOff();
    QStringList arguments;
    // A file name need not be UTF-8: each argument keeps its bytes.
    for (int i = 0; i < argc; ++i)
        arguments.append(FileNames::decode(QByteArrayView(argv[i])));
    const Request request = ParseCommandLine(
        arguments, ::isatty(STDERR_FILENO) == 1 ? ErrorsShown::OnTerminal : ErrorsShown::Nowhere);
    switch (request.action) {
    case Request::Action::Exit: {
        StandardOutput output;
        output.write(request.output.toUtf8());
        const QByteArray error = request.error.toUtf8();
        std::fwrite(error.constData(), 1, std::size_t(error.size()), stderr);
        return output.finish(request.exitStatus);
    }
    case Request::Action::Window: {
        // Rules given here are read before the window starts, so that a bad rules file is told
        // at once, as any other wrong argument is.
        QString rules;
        try {
            rules = rulesText(request.rules);
        } catch (const Failure &failure) {
            const QByteArray error
                = QStringLiteral("vantorel: %1\n").arg(failure.description()).toUtf8();
            std::fwrite(error.constData(), 1, std::size_t(error.size()), stderr);
            return kTrouble;
        }
        StreamedDocuments::ClearStaleCopies();
        DisplayWatch watch;
        return App::run(argc, argv,
                        [&watch, documents = request.documents, notOpened = request.notOpened,
                         rules, ruled = !request.rules.isEmpty()](Form1 &form) {
                            watch.end();
                            if (ruled)
                                PutRulesInForce(form, rules);
                            OpenDocuments(form, documents, notOpened);
            });
    }
    case Request::Action::Compare:
    case Request::Action::PageText:
    case Request::Action::Pairs:
        break;
    }
    StreamedDocuments::ClearStaleCopies();
    // No screen is needed or used: not even a window that flashes by.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error is for the reasons of trouble only; the toolkit's and the engine's notes
    // about their set-up (no graphics card offscreen, no runtime folder) mean nothing to a script.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    WebBrowser::prepareProcess(WebPages::Road::Helper);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    DownloadFolders::CloseToEngine();
    return RunCompare(request);
}

} // namespace Cli
