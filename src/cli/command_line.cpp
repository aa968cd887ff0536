/*
 * Turns the argument list into a Request that the caller carries out; nothing is printed or run
 * here. ParseCommandLine picks one of two grammars, the window's or that of "compare", and each
 * hands a set-up function to parseOrRefuse, which fills the parser and turns a wrong argument into
 * a refusal. Help, version and refusals travel the same way as real work: as a Request whose
 * action is Exit, with its text and status inside. Checks run in a fixed order, since later ones
 * rely on fields that earlier ones have filled, such as the format.
 */
#include "cli/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <functional>
#include <optional>

namespace Cli {

namespace {

// The one place that builds an Exit request, for success and refusal alike. The texts are printed
// exactly as given, so the callers supply the final line feed themselves.
Request exitWith(int status, const QString &output, const QString &error)
{
    Request request;
    request.action = Request::Action::Exit;
    request.exitStatus = status;
    request.output = output;
    request.error = error;
    return request;
}

// Wraps a refusal as "vantorel: <sentence> Try '<help>'." with the trouble status. The sentence
// must bring its own full stop, because none is added before "Try".
Request usageError(const QString &sentence, const char *help)
{
    // Both values go into a single arg() call, so a "%1" or "%2" inside the sentence, which may
    // quote what the user typed, is left as it is.
    return exitWith(kTrouble, QString(),
                    QStringLiteral("vantorel: %1 Try '%2'.\n").arg(sentence, QLatin1String(help)));
}

// Qt reads its own options (-style, -platform, ...) from the arguments when the application
// object is made; they pass here unseen, so that they keep working as they always have.
void acceptQtOptions(QCommandLineParser &parser)
{
    // These take a value. Listing one among the flags instead would turn its value into a
    // document: "-style fusion a.html" would then name two documents.
    const char *const withValue[] = {"platform",
                                     "platformpluginpath",
                                     "platformtheme",
                                     "plugin",
                                     "qwindowgeometry",
                                     "qwindowicon",
                                     "qwindowtitle",
                                     "style",
                                     "stylesheet",
                                     "display",
                                     "geometry",
                                     "title",
                                     "name",
                                     "session"};
    // These stand alone. If one were registered with a value, it would swallow the argument after
    // it, so "-reverse a.html" would lose its document.
    const char *const flags[] = {"reverse", "nograb", "dograb", "widgetcount"};
    for (const char *name : withValue) {
        // The non-empty value name is what makes the parser expect a value after the option.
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

// Makes a parser ready for the arguments; the same set-up serves to look at one argument alone.
using ParserSetup = std::function<void(QCommandLineParser &)>;

// A document whose name starts with a dash reads as an option. When the parser finds an option
// it does not know, this is the first argument that looks like such a name (a dash and more than
// one letter, or a dot or a slash in it), or nothing.
QString dashedName(const QStringList &arguments, const ParserSetup &setup)
{
    // Starts at 1 because the first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Everything after "--" is a document whatever it looks like, so it cannot be the argument
        // that the parser stumbled on.
        if (argument == QLatin1String("--"))
            break;
        // Documents without a dash are passed over, and so is a lone "-", which stands for
        // standard input and is not an option.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue;
        QCommandLineParser alone;
        setup(alone);
        // The parser takes the first entry for the program's name and skips it, so that name has
        // to lead the list for the argument to be looked at.
        alone.parse({arguments.first(), argument});
        // No unknown name means that the argument is an option of this grammar. For "-f json",
        // "-f" alone gives the error of a missing value, so "json" is stepped over; for
        // "--format=json" there is no error and the next argument is looked at as usual.
        if (alone.unknownOptionNames().isEmpty()) {
            // A known option; alone, one that takes a value misses it, and takes the next
            // argument, whatever that looks like.
            if (!alone.errorText().isEmpty())
                ++i;
            continue;
        }
        // "-notes.html" counts by its length; "-x" is more likely a mistyped option and does not.
        // "--bogus" does not count either, but "--old.html" does by its dot. An argument that
        // fails here leaves the search running, since a later one may fit.
        const bool longName = !argument.startsWith(QLatin1String("--")) && argument.size() > 2;
        if (longName || argument.contains(QLatin1Char('.')) || argument.contains(QLatin1Char('/')))
            return argument;
    }
    // Nothing looked like a file name; the caller then falls back on the parser's own message.
    return {};
}

// Parses the arguments; on a wrong one, the refusal as it is printed.
std::optional<Request> parseOrRefuse(QCommandLineParser &parser, const QStringList &arguments,
                                     const ParserSetup &setup, const char *help)
{
    // The parser must arrive without options: they are added here, and adding them a second time
    // would clash with the names already taken.
    setup(parser);
    // parse() only reports failure, where process() would print a message and end the program by
    // itself. This way the caller decides how a refusal is told.
    if (parser.parse(arguments))
        return std::nullopt;
    // Only an unknown option can be a misread file name. Other errors, such as a missing value, go
    // straight to the parser's own sentence below.
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = dashedName(arguments, setup);
        if (!name.isEmpty())
            return exitWith(kTrouble, QString(),
                            QStringLiteral("vantorel: Unknown option '%1'; to compare a file whose "
                                           "name starts with '-', write ./%1 or put -- before "
                                           "it.\n")
                                .arg(name));
    }
    return usageError(parser.errorText(), help);
}

// A whole number from `least` to `most`, or nothing.
std::optional<int> wholeNumber(const QString &text, int least, int most)
{
    // toInt() also clears the flag for a number too large for an int, so such input is refused and
    // does not wrap into the range. Both limits are allowed values.
    bool number = false;
    const int value = text.toInt(&number);
    if (!number || value < least || value > most)
        return std::nullopt;
    return value;
}

// Reads the window's grammar. Where standard error goes matters for one case only, too many
// documents; other wrong arguments are refused in either case.
Request parseWindow(const QStringList &arguments, ErrorsShown errors)
{
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList {QStringLiteral("v"), QStringLiteral("version")});
    // The set-up may run many times, once for the real parser and again for each argument that
    // dashedName examines. It holds the options by reference, so it must not outlive this
    // function.
    const ParserSetup setup = [&](QCommandLineParser &parser) {
        // Qt's own options have one dash and long names.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        acceptQtOptions(parser);
        addRuleOptions(parser);
    };
    QCommandLineParser parser;
    if (std::optional<Request> refusal = parseOrRefuse(parser, arguments, setup, "vantorel --help"))
        return *refusal;
    // Help is answered before the version and before the rule options are read, so "--help" still
    // works beside a rule option with a bad value. An unknown option has already been refused by
    // then.
    if (parser.isSet(help))
        return exitWith(0, WindowHelpText(), QString());
    if (parser.isSet(version))
        return exitWith(0, VersionText(), QString());
    Request request;
    // An empty sentence means that the rule options were accepted; otherwise it is the reason for
    // the refusal.
    if (const QString wrong = readRuleOptions(parser, request.rules); !wrong.isEmpty())
        return usageError(wrong, "vantorel --help");
    request.action = Request::Action::Window;
    // Dashes are already dealt with: a name given after "--" arrives here like any other, and so
    // does "-".
    request.documents = parser.positionalArguments();
    if (request.documents.size() > 2) {
        // Opened from a desktop with more documents selected: the window shows the first two
        // and says so, where a refusal on standard error would leave the user with nothing.
        if (errors == ErrorsShown::OnTerminal)
            return usageError(QStringLiteral("The window takes at most two documents, not %1.")
                                  .arg(request.documents.size()),
                              "vantorel --help");
        // The surplus has to be copied out before the list is cut on the next step. With a, b, c
        // and d given, notOpened becomes c and d, and documents keeps a and b.
        request.notOpened = request.documents.mid(2);
        request.documents = request.documents.mid(0, 2);
    }
    return request;
}

// The options of `vantorel compare`, in one place, so that a new one is one more member here
// and one more step in parseCompare.
struct CompareOptions
{
    QCommandLineOption help {QStringList {QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version {QStringList {QStringLiteral("v"), QStringLiteral("version")}};
    // The last text names the value; an option that has one, like this, takes a value, while help,
    // version and zero-terminated have none and are plain switches.
    QCommandLineOption format {
        {QStringLiteral("f"), QStringLiteral("format")}, QString(), QStringLiteral("format")};
    QCommandLineOption pageText {QStringLiteral("page-text"), QString(),
                                 QStringLiteral("document")};
    QCommandLineOption pairs {QStringLiteral("pairs"), QString(), QStringLiteral("file")};
    QCommandLineOption timeout {
        {QStringLiteral("t"), QStringLiteral("timeout")}, QString(), QStringLiteral("seconds")};
    QCommandLineOption maxTime {QStringLiteral("max-time"), QString(), QStringLiteral("seconds")};
    QCommandLineOption nulTerminated {
        QStringList {QStringLiteral("z"), QStringLiteral("zero-terminated")}};
    QCommandLineOption jobs {
        {QStringLiteral("j"), QStringLiteral("jobs")}, QString(), QStringLiteral("pages")};
    QCommandLineOption shard {QStringLiteral("shard"), QString(), QStringLiteral("K/N")};
    QCommandLineOption report {QStringLiteral("report"), QString(), QStringLiteral("file")};

    // This list is what reaches the parser. A member left out of it would be refused as an unknown
    // option, even though parseCompare asks for it.
    QList<QCommandLineOption> all() const
    {
        return {help,    version,       format, pageText, pairs, timeout,
                maxTime, nulTerminated, jobs,   shard,    report};
    }
};

// "K/N" with 1 <= K <= N, or nothing.
std::optional<Shard> shardOf(const QString &text)
{
    // "2/4" gives two parts; "2" gives one and "2/4/8" three, and both are refused.
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return std::nullopt;
    // The count is read first because it is the upper limit for the index: "4/4" passes, "5/4"
    // fails, and "1/0" fails on the count already.
    const std::optional<int> count = wholeNumber(parts.at(1), 1, 1000000);
    const std::optional<int> index = count ? wholeNumber(parts.at(0), 1, *count) : std::nullopt;
    if (!index)
        return std::nullopt;
    return Shard {*index, *count};
}

// The options that say how many pairs to take and how to report them: each refused with a
// sentence where it does not apply; empty when all is well.
QString readRunOptions(const QCommandLineParser &parser, const CompareOptions &options,
                       Request &request)
{
    // An option that was not given leaves its field at the default of Request, so jobs stays 0,
    // which stands for the number of processors.
    if (parser.isSet(options.jobs)) {
        const std::optional<int> jobs = wholeNumber(parser.value(options.jobs), 1, kMostJobs);
        // The limit is turned into text so that both values fit one arg() call; a percent sign in
        // what the user typed is then not taken for a place to fill.
        if (!jobs)
            return QStringLiteral("The jobs must be a whole number of pages from 1 to %1, not "
                                  "'%2'.")
                .arg(QString::number(kMostJobs), parser.value(options.jobs));
        request.jobs = *jobs;
    }
    if (parser.isSet(options.shard)) {
        // Checked before the value is read, so a stray --shard is told about the missing --pairs
        // even when its value is wrong too.
        if (!parser.isSet(options.pairs))
            return QStringLiteral("--shard takes a share of the pairs of --pairs; it goes with "
                                  "that option only.");
        const std::optional<Shard> shard = shardOf(parser.value(options.shard));
        if (!shard)
            return QStringLiteral("The shard must be K/N, whole numbers with 1 <= K <= N (such as "
                                  "2/4), not '%1'.")
                .arg(parser.value(options.shard));
        request.shard = *shard;
    }
    if (parser.isSet(options.report)) {
        if (parser.isSet(options.pageText))
            return QStringLiteral("--report reports comparisons; --page-text compares nothing.");
        request.reportFile = parser.value(options.report);
        // An empty reportFile means that no report was asked for. Without this check, an empty
        // name would quietly drop the report that the user wanted.
        if (request.reportFile.isEmpty())
            return QStringLiteral("--report needs the name of the file to write.");
    }
    // Relies on request.format, so the caller must have read the format before calling this.
    if (request.format == Format::Junit && parser.isSet(options.pageText))
        return QStringLiteral("--format junit reports comparisons; --page-text compares "
                              "nothing.");
    return {};
}

// Reads the grammar of "compare", with that word already removed from the arguments. The action is
// settled last, after each option has been checked, so a refusal never carries a half-filled
// request.
Request parseCompare(const QStringList &arguments)
{
    const CompareOptions options;
    // Single dashes keep Qt's default reading here, so "-zf lines" means -z and -f lines, where
    // the window would read one long name. Qt's own options are not registered for this grammar.
    const ParserSetup setup = [&](QCommandLineParser &parser) {
        parser.addOptions(options.all());
        addRuleOptions(parser);
    };
    QCommandLineParser parser;
    if (std::optional<Request> refusal
        = parseOrRefuse(parser, arguments, setup, "vantorel compare --help"))
        return *refusal;
    if (parser.isSet(options.help))
        return exitWith(0, CompareHelpText(), QString());
    if (parser.isSet(options.version))
        return exitWith(0, VersionText(), QString());

    // From here on the defaults of Request hold for whatever the arguments do not mention.
    Request request;
    if (const QString wrong = readRuleOptions(parser, request.rules); !wrong.isEmpty())
        return usageError(wrong, "vantorel compare --help");
    const QString formatName = parser.value(options.format);
    // value() is empty when the option was not given, so no option, an empty value and the word
    // "default" all end here. When the option is repeated, the last value counts.
    if (formatName.isEmpty() || formatName == QLatin1String("default"))
        request.format = Format::Default;
    else if (formatName == QLatin1String("json"))
        request.format = Format::Json;
    else if (formatName == QLatin1String("lines"))
        request.format = Format::Lines;
    else if (formatName == QLatin1String("junit"))
        request.format = Format::Junit;
    else
        return usageError(
            QStringLiteral("The format must be default, json, lines or junit, not '%1'.")
                .arg(formatName),
            "vantorel compare --help");
    // Ties each option to the name used in its refusal and to the field of the request that it
    // sets, so that both time limits share one check. The members are references and nothing is
    // copied.
    const struct
    {
        const QCommandLineOption &option;
        const char *name;
        int &seconds;
    } bounds[] = {{options.timeout, "timeout", request.timeoutSeconds},
                  {options.maxTime, "maximum time", request.maxTimeSeconds}};
    for (const auto &bound : bounds) {
        // Skipping an absent option keeps the request's defaults: 30 seconds without progress and
        // 300 in all.
        if (!parser.isSet(bound.option))
            continue;
        // Zero is refused, so neither option can be used to switch its limit off. With the cap at
        // 300, "300" passes and "301" does not.
        const std::optional<int> value
            = wholeNumber(parser.value(bound.option), 1, kLongestLoadSeconds);
        if (!value)
            return usageError(QStringLiteral("The %1 must be a whole number of seconds from 1 to "
                                             "%2 (the longest that a load may take), not '%3'.")
                                  .arg(QLatin1String(bound.name),
                                       QString::number(kLongestLoadSeconds),
                                       parser.value(bound.option)),
                              "vantorel compare --help");
        // Writes straight into the request. The loop variable is const, but that does not extend
        // to the int its reference member refers to.
        bound.seconds = *value;
    }
    if (parser.isSet(options.nulTerminated)) {
        // Needs the format settled above. --page-text is refused even beside --format lines,
        // because it prints a page's text and no numbered lines that a NUL could end.
        if (request.format != Format::Lines || parser.isSet(options.pageText))
            return usageError(QStringLiteral("-z ends the lines of --format lines with NUL; it "
                                             "goes with that format only."),
                              "vantorel compare --help");
        request.nulTerminated = true;
    }

    // Must come after the format, which the check of junit against --page-text looks at.
    if (const QString wrong = readRunOptions(parser, options, request); !wrong.isEmpty())
        return usageError(wrong, "vantorel compare --help");

    const QStringList documents = parser.positionalArguments();
    // Refusing the two together first means that exactly one of them is set inside the next block,
    // which lets its message and its branches test just one.
    if (parser.isSet(options.pageText) && parser.isSet(options.pairs))
        return usageError(QStringLiteral("--page-text and --pairs cannot be used together."),
                          "vantorel compare --help");
    if (parser.isSet(options.pageText) || parser.isSet(options.pairs)) {
        // Both options carry their input as their own value, so a leftover name is probably a
        // mistake; the message quotes the first one only.
        if (!documents.isEmpty())
            return usageError(QStringLiteral("--%1 takes no other documents, but '%2' was given.")
                                  .arg(parser.isSet(options.pairs) ? QLatin1String("pairs")
                                                                   : QLatin1String("page-text"),
                                       documents.first()),
                              "vantorel compare --help");
        if (parser.isSet(options.pageText)) {
            request.action = Request::Action::PageText;
            // A list of one document, not two: the action tells the runner how many to expect.
            request.documents = {parser.value(options.pageText)};
        } else {
            request.action = Request::Action::Pairs;
            request.pairsFile = parser.value(options.pairs);
        }
        return request;
    }
    // Zero, one, or three and more all end here. The wording follows the number: "1 was given", "3
    // were given".
    if (documents.size() != 2)
        return usageError(
            QStringLiteral("A comparison needs two documents, but %1 %2 given.")
                .arg(documents.size())
                .arg(documents.size() == 1 ? QLatin1String("was") : QLatin1String("were")),
            "vantorel compare --help");
    request.action = Request::Action::Compare;
    request.documents = documents;
    return request;
}

} // namespace

// The word "compare" counts only directly after the program's name. "vantorel ./compare" or
// "vantorel -- compare" therefore opens a document of that name in the window.
Request ParseCommandLine(const QStringList &arguments, ErrorsShown errors)
{
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("compare")) {
        QStringList rest = arguments;
        // Only the command word goes; the program's name must stay first, since the parser skips
        // the first entry. "vantorel compare a b" becomes "vantorel a b".
        rest.removeAt(1);
        // The place where errors are shown is not passed on: a comparison refuses on standard
        // error in either case.
        return parseCompare(rest);
    }
    return parseWindow(arguments, errors);
}

QString VersionText()
{
    // VANTOREL_VERSION has to be a string literal that the build defines; a number would not fit
    // the conversion.
    return QStringLiteral("vantorel %1\n").arg(QLatin1String(VANTOREL_VERSION));
}

QString WindowHelpText()
{
    // The rule options' help is spliced in between two literals, so the first must end with a
    // blank line and the second continues directly after the rules' text.
    return QStringLiteral(
        "Usage: vantorel [OPTIONS] [DOCUMENT1 [DOCUMENT2]]\n"
        "       vantorel compare [OPTIONS] DOCUMENT1 DOCUMENT2\n"
        "\n"
        "Compares two web pages or HTML files as the text a reader sees: every line of one\n"
        "document that has no equal line anywhere in the other.\n"
        "\n"
        "Opens the window and loads DOCUMENT1 into document 1 and DOCUMENT2 into document 2, as\n"
        "\"Load HTML\" loads a file and \"Load Site\" loads an address; with both, \"Find\n"
        "Differences\" runs once. A DOCUMENT is a file path, a file:// address or a web address;\n"
        "- is standard input. The window needs a display; 'vantorel compare' does not.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Show this help and exit.\n"
        "  -v, --version  Show the version and exit.\n"
        "\n")
        + ruleOptionsHelp()
        + QStringLiteral(
            "The window puts these rules in force for this run only; its rules editor (Ctrl+R)\n"
            "changes them and keeps them for the next start.\n"
            "\n"
            "'vantorel compare --help' tells how to compare without a window.\n");
}

QString CompareHelpText()
{
    // The arg() calls fill the lowest number first, wherever it stands: %1, used twice, becomes
    // the longest load and %2 the most jobs, although %2 comes earlier in the text. They bind to
    // this first literal only, so a percent sign in the rule options' help is untouched. Swapping
    // the calls would swap the two limits.
    return QStringLiteral(
               "Usage: vantorel compare [OPTIONS] DOCUMENT1 DOCUMENT2\n"
               "       vantorel compare [OPTIONS] --pairs FILE\n"
               "       vantorel compare [OPTIONS] --page-text DOCUMENT\n"
               "\n"
               "Compares two documents as the window does, without a window: prints the lines of\n"
               "document 1 that have no equal line in document 2, then those of document 2 that "
               "have\n"
               "none in document 1. A DOCUMENT is a file path, a file:// address or a web "
               "address;\n"
               "- is standard input, and a pipe (such as <(command)) is read whole. Write ./-name "
               "or\n"
               "put -- before a file whose name starts with '-'.\n"
               "\n"
               "Options:\n"
               "  -f, --format FORMAT     default: a block of lines under a heading for each "
               "document,\n"
               "                          with invisible characters shown as \\t and \\uXXXX "
               "escapes;\n"
               "                          json: one JSON object; lines: each raw line after 1 or "
               "2\n"
               "                          and a tab; junit: one JUnit XML report of all the\n"
               "                          comparisons, as CI systems read it, written at the end.\n"
               "  -z, --zero-terminated   With --format lines, end each line with NUL, not a line "
               "feed.\n"
               "      --page-text DOCUMENT  Print the page text of one document, as the window's "
               "page\n"
               "                          text file holds it, in UTF-8, and exit.\n"
               "      --pairs FILE        Compare every pair of FILE (- for standard input): one "
               "pair a\n"
               "                          line, the two documents separated by a tab; lines that "
               "start\n"
               "                          with # are skipped, and relative names are taken from "
               "the\n"
               "                          current folder. Each pair's result is written when it "
               "ends,\n"
               "                          in the file's order.\n"
               "  -j, --jobs N            Load up to N pages at once (1 to %2; default: the "
               "number of\n"
               "                          processors). The output is the same for every N.\n"
               "      --shard K/N         With --pairs, compare only pairs K, K+N, K+2N, ... of "
               "the file,\n"
               "                          keeping their numbers and lines: N runs with K from 1 "
               "to N\n"
               "                          share the pairs among them (such as N machines of a CI\n"
               "                          matrix).\n"
               "      --report FILE       Also write an HTML report to FILE: each pair's full "
               "texts\n"
               "                          with the missing lines in red, the lists, the counts "
               "and\n"
               "                          why each line is red; with --pairs, a summary first. It\n"
               "                          is self-contained and loads and runs nothing.\n"
               "  -t, --timeout SECONDS   How long a page may go without progress (nothing more\n"
               "                          arriving, the page not growing) before it counts as "
               "never\n"
               "                          finishing (30). It does not bound the whole load, which\n"
               "                          ends after five minutes in any case: at most %1.\n"
               "      --max-time SECONDS  How long one document's load may take in all, progress "
               "or\n"
               "                          not (%1, the most).\n"
               "  -h, --help              Show this help and exit.\n"
               "  -v, --version           Show the version and exit.\n"
               "\n")
               .arg(kLongestLoadSeconds)
               .arg(kMostJobs)
        + ruleOptionsHelp()
        + QStringLiteral(
               "A page in which no element matches the --only selectors is trouble. With rules,\n"
               "the default format also says how many lines the patterns ignored, and json gives\n"
               "each document an \"ignored\" count.\n"
               "Example: vantorel compare --without nav --ignore '/^Last updated/' a.html b.html\n"
               "\n"
               "Exit status: 0 when neither document has a line missing from the other, 1 when "
               "some\n"
               "line is missing, 2 on trouble (with --pairs, the worst status of all pairs), such "
               "as a\n"
               "document that cannot be read or standard output that cannot be written.\n");
}

} // namespace Cli
