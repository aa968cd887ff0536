#pragma once

#include <QString>
#include <QStringList>

// What the program is asked to do by its arguments. Parsing does nothing else: no window, no web
// engine, no file is opened, so it can run before the application object exists.
namespace Cli {

// The exit status for trouble: a wrong argument, a document that cannot be read or compared.
inline constexpr int kTrouble = 2;

// How `vantorel compare` prints its results.
enum class Format {
    Default, // for people: two headed blocks, invisible characters made visible
    Json, // one JSON object per pair
    Lines, // the raw lines, each after "1" or "2" and a tab
};

struct Request
{
    enum class Action {
        Window, // the window, with up to two documents to load
        Compare, // two documents compared without a window
        PageText, // the page text of one document
        Pairs, // many pairs from a file or standard input
        Exit, // nothing to run: print `output` or `error` and end with `exitStatus`
    };
    Action action = Action::Window;
    QStringList documents;
    QString pairsFile; // "-" is standard input
    Format format = Format::Default;
    // How long a page may take to complete; as long as the window waits unless told otherwise.
    int timeoutSeconds = 30;
    QString output;
    QString error;
    int exitStatus = 0;
};

// The first argument is the program itself. `vantorel compare ...` asks for a comparison without
// a window; anything else is the window, with its documents.
Request ParseCommandLine(const QStringList &arguments);

// The program's version, as --version prints it.
QString VersionText();
QString WindowHelpText();
QString CompareHelpText();

} // namespace Cli
