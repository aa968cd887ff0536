#include "cli/cli_main.h"

#include "app/application.h"
#include "cli/command_line.h"
#include "cli/compare_command.h"
#include "cli/window_documents.h"
#include "platform/web_browser.h"

#include <QApplication>

#include <cstdio>

namespace Cli {

namespace {

void writeTo(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

} // namespace

int Main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const Request request = ParseCommandLine(arguments);
    switch (request.action) {
    case Request::Action::Exit:
        writeTo(stdout, request.output);
        writeTo(stderr, request.error);
        return request.exitStatus;
    case Request::Action::Window:
        if (request.documents.isEmpty())
            return App::run(argc, argv);
        return App::run(argc, argv,
                        [documents = request.documents](Form1 &form) {
                            OpenDocuments(form, documents);
                        });
    case Request::Action::Compare:
    case Request::Action::PageText:
    case Request::Action::Pairs:
        break;
    }
    // No screen is needed or used: not even a window that flashes by.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error is for the reasons of trouble only; the toolkit's and the engine's notes
    // about their set-up (no graphics card offscreen, no runtime folder) mean nothing to a script.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    WebBrowser::prepareProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    return RunCompare(request);
}

} // namespace Cli
