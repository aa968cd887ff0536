#include "cli/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace Cli {

namespace {

Request exitWith(int status, const QString &output, const QString &error)
{
    Request request;
    request.action = Request::Action::Exit;
    request.exitStatus = status;
    request.output = output;
    request.error = error;
    return request;
}

Request usageError(const QString &sentence, const char *help)
{
    return exitWith(kTrouble, QString(),
                    QStringLiteral("vantorel: %1 Try '%2'.\n").arg(sentence, QLatin1String(help)));
}

// Qt reads its own options (-style, -platform, ...) from the arguments when the application
// object is made; they pass here unseen, so that they keep working as they always have.
void acceptQtOptions(QCommandLineParser &parser)
{
    const char *const withValue[]
        = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
           "qwindowicon", "qwindowtitle", "style", "stylesheet", "display", "geometry", "title",
           "name", "session"};
    const char *const flags[] = {"reverse", "nograb", "dograb", "widgetcount"};
    for (const char *name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

Request parseWindow(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options have one dash and long names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList {QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    acceptQtOptions(parser);
    if (!parser.parse(arguments))
        return usageError(parser.errorText(), "vantorel --help");
    if (parser.isSet(help))
        return exitWith(0, WindowHelpText(), QString());
    if (parser.isSet(version))
        return exitWith(0, VersionText(), QString());
    const QStringList documents = parser.positionalArguments();
    if (documents.size() > 2)
        return usageError(QStringLiteral("The window takes at most two documents, not %1.")
                              .arg(documents.size()),
                          "vantorel --help");
    Request request;
    request.action = Request::Action::Window;
    request.documents = documents;
    return request;
}

Request parseCompare(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList {QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption format({QStringLiteral("f"), QStringLiteral("format")}, QString(),
                                    QStringLiteral("format"));
    const QCommandLineOption pageText(QStringLiteral("page-text"), QString(),
                                      QStringLiteral("document"));
    const QCommandLineOption pairs(QStringLiteral("pairs"), QString(), QStringLiteral("file"));
    const QCommandLineOption timeout({QStringLiteral("t"), QStringLiteral("timeout")}, QString(),
                                     QStringLiteral("seconds"));
    parser.addOptions({help, version, format, pageText, pairs, timeout});
    if (!parser.parse(arguments))
        return usageError(parser.errorText(), "vantorel compare --help");
    if (parser.isSet(help))
        return exitWith(0, CompareHelpText(), QString());
    if (parser.isSet(version))
        return exitWith(0, VersionText(), QString());

    Request request;
    const QString formatName = parser.value(format);
    if (formatName.isEmpty() || formatName == QLatin1String("default"))
        request.format = Format::Default;
    else if (formatName == QLatin1String("json"))
        request.format = Format::Json;
    else if (formatName == QLatin1String("lines"))
        request.format = Format::Lines;
    else
        return usageError(
            QStringLiteral("The format must be default, json or lines, not '%1'.").arg(formatName),
            "vantorel compare --help");
    if (parser.isSet(timeout)) {
        bool number = false;
        const int seconds = parser.value(timeout).toInt(&number);
        if (!number || seconds < 1)
            return usageError(QStringLiteral("The timeout must be a whole number of seconds, 1 "
                                             "or more, not '%1'.")
                                  .arg(parser.value(timeout)),
                              "vantorel compare --help");
        request.timeoutSeconds = seconds;
    }

    const QStringList documents = parser.positionalArguments();
    if (parser.isSet(pageText) && parser.isSet(pairs))
        return usageError(QStringLiteral("--page-text and --pairs cannot be used together."),
                          "vantorel compare --help");
    if (parser.isSet(pageText) || parser.isSet(pairs)) {
        if (!documents.isEmpty())
            return usageError(QStringLiteral("--%1 takes no other documents, but '%2' was given.")
                                  .arg(parser.isSet(pairs) ? QLatin1String("pairs")
                                                           : QLatin1String("page-text"),
                                       documents.first()),
                              "vantorel compare --help");
        if (parser.isSet(pageText)) {
            request.action = Request::Action::PageText;
            request.documents = {parser.value(pageText)};
        } else {
            request.action = Request::Action::Pairs;
            request.pairsFile = parser.value(pairs);
        }
        return request;
    }
    if (documents.size() != 2)
        return usageError(QStringLiteral("A comparison needs two documents, but %1 %2 given.")
                              .arg(documents.size())
                              .arg(documents.size() == 1 ? QLatin1String("was")
                                                         : QLatin1String("were")),
                          "vantorel compare --help");
    request.action = Request::Action::Compare;
    request.documents = documents;
    return request;
}

} // namespace

Request ParseCommandLine(const QStringList &arguments)
{
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("compare")) {
        QStringList rest = arguments;
        rest.removeAt(1);
        return parseCompare(rest);
    }
    return parseWindow(arguments);
}

QString VersionText() { return QStringLiteral("vantorel %1\n").arg(QLatin1String(VANTOREL_VERSION)); }

QString WindowHelpText()
{
    return QStringLiteral(
        "Usage: vantorel [OPTIONS] [DOCUMENT1 [DOCUMENT2]]\n"
        "       vantorel compare [OPTIONS] DOCUMENT1 DOCUMENT2\n"
        "\n"
        "Compares two web pages or HTML files as the text a reader sees: every line of one\n"
        "document that has no equal line anywhere in the other.\n"
        "\n"
        "Opens the window and loads DOCUMENT1 into document 1 and DOCUMENT2 into document 2, as\n"
        "\"Load HTML\" loads a file and \"Load Site\" loads an address; with both, \"Find\n"
        "Differences\" runs once. A DOCUMENT is a file path, a file:// address or a web address.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Show this help and exit.\n"
        "  -v, --version  Show the version and exit.\n"
        "\n"
        "'vantorel compare --help' tells how to compare without a window.\n");
}

QString CompareHelpText()
{
    return QStringLiteral(
        "Usage: vantorel compare [OPTIONS] DOCUMENT1 DOCUMENT2\n"
        "       vantorel compare [OPTIONS] --pairs FILE\n"
        "       vantorel compare [OPTIONS] --page-text DOCUMENT\n"
        "\n"
        "Compares two documents as the window does, without a window: prints the lines of\n"
        "document 1 that have no equal line in document 2, then those of document 2 that have\n"
        "none in document 1. A DOCUMENT is a file path, a file:// address or a web address.\n"
        "\n"
        "Options:\n"
        "  -f, --format FORMAT     default: a block of lines under a heading for each document,\n"
        "                          with invisible characters shown as \\t and \\uXXXX escapes;\n"
        "                          json: one JSON object; lines: each raw line after 1 or 2\n"
        "                          and a tab.\n"
        "      --page-text DOCUMENT  Print the page text of one document, as the window's page\n"
        "                          text file holds it, in UTF-8, and exit.\n"
        "      --pairs FILE        Compare every pair of FILE (- for standard input): one pair a\n"
        "                          line, the two documents separated by a tab.\n"
        "  -t, --timeout SECONDS   How long a page may take to load (30).\n"
        "  -h, --help              Show this help and exit.\n"
        "  -v, --version           Show the version and exit.\n"
        "\n"
        "Exit status: 0 when neither document has a line missing from the other, 1 when some\n"
        "line is missing, 2 on trouble (with --pairs, the worst status of all pairs).\n");
}

} // namespace Cli
