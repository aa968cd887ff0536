#pragma once

#include "cli/rule_options.h"

#include <QString>
#include <QStringList>

// What the program is asked to do by its arguments. Parsing does nothing else: no window, no web
// engine, no file is opened, so it can run before the application object exists.
namespace Cli {

// The exit status for trouble: a wrong argument, a document that cannot be read or compared.
inline constexpr int kTrouble = 2;

// The longest that the load of one page may take, in seconds: the engine's own cap
// (WebBrowser::kOverallWaitBound). Neither bound of the command line may go beyond it.
inline constexpr int kLongestLoadSeconds = 300;

// Where standard error goes: to a terminal, where a refusal is read, or to where nobody sees it,
// as when a desktop's launcher starts the program.
enum class ErrorsShown { OnTerminal, Nowhere };

// How `vantorel compare` prints its results.
enum class Format {
    Default, // for people: two headed blocks, invisible characters made visible
    Json, // one JSON object per pair
    Lines, // the raw lines, each after "1" or "2" and a tab
    Junit, // one JUnit XML report of every comparison, written when all have ended
};

// The most pages that --jobs lets load at once.
inline constexpr int kMostJobs = 64;

// --shard K/N: the pairs numbered K, K + N, K + 2N, ... of the pairs file; 1/1 is all of them.
struct Shard
{
    int index = 1;
    int count = 1;

    bool takes(int pairNumber) const { return (pairNumber - 1) % count == index - 1; }
    bool isWhole() const { return count == 1; }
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
    // --format lines: each line ends with a NUL character, not a line feed.
    bool nulTerminated = false;
    // How long a page may go without progress before it counts as never finishing; as long as
    // the window waits unless told otherwise.
    int timeoutSeconds = 30;
    // How long one document's load may take in all, progress or not.
    int maxTimeSeconds = kLongestLoadSeconds;
    // The window's documents beyond the two it opens, when they came from a desktop (they are
    // told in a message box rather than refused on a standard error that nobody sees).
    QStringList notOpened;
    // The rules that scope the pages and choose the lines to compare.
    RuleOptions rules;
    // How many pages may load at once; 0 for as many as the machine has processors.
    int jobs = 0;
    Shard shard;
    // --report: the HTML report's file, or empty.
    QString reportFile;
    QString output;
    QString error;
    int exitStatus = 0;
};

// The first argument is the program itself. `vantorel compare ...` asks for a comparison without
// a window; anything else is the window, with its documents.
Request ParseCommandLine(const QStringList &arguments,
                         ErrorsShown errors = ErrorsShown::OnTerminal);

// The program's version, as --version prints it.
QString VersionText();
QString WindowHelpText();
QString CompareHelpText();

} // namespace Cli
