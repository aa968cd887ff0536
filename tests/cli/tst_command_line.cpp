/*
 * Checks how the program reads its command line and how it prints the result of a comparison,
 * without a window or a page. Argument lists, with the program's name first, go through
 * ParseCommandLine(), and the resulting Request is compared with the action, documents, exit
 * status and messages stated in the tables. Two further tables fix how unusual characters are made
 * visible in lines and in file names. The last tests pass small texts through Compare() and
 * FormatComparison() and compare the output byte for byte. The tests keep no state between them,
 * so they can run singly or in another order.
 */
#include "cli/command_line.h"
#include "cli/compare_report.h"

#include <QTest>

using Cli::Request;
using Action = Cli::Request::Action;

// Lets the enum be stored in a test table's column and read back with QFETCH. The short name
// Action used in the tables is an alias for this same type.
Q_DECLARE_METATYPE(Cli::Request::Action)
Q_DECLARE_METATYPE(Cli::Format)

class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    // A slot ending in _data fills the table for the slot of the same name, which Qt Test then
    // calls once for each row.
    void parse_data();
    void parse();
    void helpNamesEveryOption();
    void fromADesktop_data();
    void fromADesktop();
    void visibleLine_data();
    void visibleLine();
    void visibleName_data();
    void visibleName();
    void formats();
    void runOptions();
};

// A usage error gives the action Exit with status 2 and a message. Help and version also give
// Exit, but with status 0. The documents are empty in both cases, even when some were named on the
// command line.
void tst_CommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<int>("exitStatus");
    // A part of what is printed: on standard output for an exit with status 0, else on standard
    // error.
    QTest::addColumn<QString>("message");

    const QStringList none;
    // Puts the program's name in front, as in a real argument list, and reads the literals as
    // UTF-8 so that names such as "Übersicht ä.htm" arrive intact.
    auto args = [](std::initializer_list<const char *> list) {
        QStringList result {QStringLiteral("vantorel")};
        for (const char *a : list)
            result << QString::fromUtf8(a);
        return result;
    };

    // The window.
    QTest::newRow("no arguments: the window as always") << args({}) << Action::Window << none << 0 << "";
    QTest::newRow("one document") << args({"a.html"}) << Action::Window << QStringList {"a.html"} << 0 << "";
    QTest::newRow("two documents")
        << args({"a.html", "https://example.org/"}) << Action::Window
        << QStringList {"a.html", "https://example.org/"} << 0 << "";
    QTest::newRow("names with blanks and letters beyond ASCII")
        << args({"my page.html", "Übersicht ä.htm"}) << Action::Window
        << QStringList {"my page.html", "Übersicht ä.htm"} << 0 << "";
    // "-style" takes the next argument as its value. If it were not known to do so, "fusion" would
    // be counted as a document.
    QTest::newRow("Qt's own options pass to Qt")
        << args({"-style", "fusion", "-reverse", "a.html"}) << Action::Window
        << QStringList {"a.html"} << 0 << "";
    // After "--" an argument is a document even if it starts with a dash.
    QTest::newRow("a document that starts with a dash, after --")
        << args({"--", "-odd.html"}) << Action::Window << QStringList {"-odd.html"} << 0 << "";
    QTest::newRow("three documents") << args({"a", "b", "c"}) << Action::Exit << none << 2
                                     << "at most two documents";
    QTest::newRow("unknown option") << args({"--frobnicate"}) << Action::Exit << none << 2
                                    << "Unknown option 'frobnicate'";
    QTest::newRow("--help") << args({"--help"}) << Action::Exit << none << 0
                            << "Usage: vantorel [OPTIONS] [DOCUMENT1 [DOCUMENT2]]";
    QTest::newRow("-h") << args({"-h"}) << Action::Exit << none << 0 << "Usage: vantorel";
    // Only the beginning of the version is compared, so that a new minor version does not break
    // the row.
    QTest::newRow("--version") << args({"--version"}) << Action::Exit << none << 0 << "vantorel 1.";

    // The comparison without a window.
    QTest::newRow("compare two") << args({"compare", "a.html", "b.html"}) << Action::Compare
                                 << QStringList {"a.html", "b.html"} << 0 << "";
    QTest::newRow("compare, options after the documents")
        << args({"compare", "a.html", "b.html", "--format", "json"}) << Action::Compare
        << QStringList {"a.html", "b.html"} << 0 << "";
    // This row and the one for three documents cover both wordings, "1 was given" and "3 were
    // given".
    QTest::newRow("compare one") << args({"compare", "a.html"}) << Action::Exit << none << 2
                                 << "needs two documents, but 1 was given";
    QTest::newRow("compare three") << args({"compare", "a", "b", "c"}) << Action::Exit << none << 2
                                   << "needs two documents, but 3 were given";
    QTest::newRow("compare, bad format")
        << args({"compare", "--format", "xml", "a", "b"}) << Action::Exit << none << 2
        << "default, json, lines or junit, not 'xml'";
    // The documents stay empty: with --pairs their names come from the pairs file, which parsing
    // does not need to exist.
    QTest::newRow("compare, pairs with jobs, a shard, a report and junit")
        << args({"compare", "-j", "3", "--shard", "2/5", "--report", "r.html", "--format", "junit",
                 "--pairs", "p.tsv"})
        << Action::Pairs << none << 0 << "";
    // A number of jobs is accepted without --pairs, unlike a shard, which is refused further down.
    QTest::newRow("compare, jobs for two documents")
        << args({"compare", "--jobs", "1", "a", "b"}) << Action::Compare << QStringList {"a", "b"}
        << 0 << "";
    // 0 and 65 lie just outside the range of 1 to 64. "-1" directly after --jobs is taken as its
    // value and refused as a number, not reported as an unknown option. The empty string is an
    // argument that is present but holds no number.
    for (const char *jobs : {"0", "65", "-1", "two", ""})
        QTest::newRow(qPrintable(QStringLiteral("compare, jobs '%1'").arg(QLatin1String(jobs))))
            << args({"compare", "--jobs", jobs, "a", "b"}) << Action::Exit << none << 2
            << QStringLiteral("The jobs must be a whole number of pages from 1 to 64, not '%1'.")
                   .arg(QLatin1String(jobs));
    // K below 1, K above N, N of 0, no slash, one slash too many, no numbers, and missing numbers.
    // The rows pass --pairs, because without it the shard would be refused for another reason, as
    // the next row shows.
    for (const char *shard : {"0/3", "4/3", "1/0", "3", "1/2/3", "a/b", "/", "1/"})
        QTest::newRow(qPrintable(QStringLiteral("compare, shard '%1'").arg(QLatin1String(shard))))
            << args({"compare", "--shard", shard, "--pairs", "p.tsv"}) << Action::Exit << none << 2
            << QStringLiteral("The shard must be K/N, whole numbers with 1 <= K <= N (such as "
                              "2/4), not '%1'.")
                   .arg(QLatin1String(shard));
    // The shard itself is valid here; it is refused because two documents form no list of pairs to
    // share out.
    QTest::newRow("compare, shard of two documents")
        << args({"compare", "--shard", "1/2", "a", "b"}) << Action::Exit << none << 2
        << "--shard takes a share of the pairs of --pairs";
    QTest::newRow("compare, report of a page text")
        << args({"compare", "--report", "r.html", "--page-text", "a"}) << Action::Exit << none << 2
        << "--report reports comparisons; --page-text compares nothing.";
    // An empty name is caught while parsing and does not wait until the report is to be written.
    QTest::newRow("compare, report without a name")
        << args({"compare", "--report", "", "a", "b"}) << Action::Exit << none << 2
        << "--report needs the name of the file to write.";
    QTest::newRow("compare, junit of a page text")
        << args({"compare", "--format", "junit", "--page-text", "a"}) << Action::Exit << none << 2
        << "--format junit reports comparisons";
    QTest::newRow("compare, format without value")
        << args({"compare", "a", "b", "--format"}) << Action::Exit << none << 2
        << "Missing value after '--format'";
    QTest::newRow("compare, bad timeout")
        << args({"compare", "--timeout", "0", "a", "b"}) << Action::Exit << none << 2
        << "not '0'";
    QTest::newRow("compare, unknown option")
        << args({"compare", "-x", "a", "b"}) << Action::Exit << none << 2
        << "Unknown option 'x'";
    // Qt's own options are let through for the window only. After "compare" the same argument is
    // an unknown option.
    QTest::newRow("compare, Qt option is not one of ours")
        << args({"compare", "-style", "fusion", "a", "b"}) << Action::Exit << none << 2
        << "Unknown option";
    QTest::newRow("page text") << args({"compare", "--page-text", "a.html"}) << Action::PageText
                               << QStringList {"a.html"} << 0 << "";
    // The message names the first document that is too many, to show which argument is meant.
    QTest::newRow("page text and another document")
        << args({"compare", "--page-text", "a.html", "b.html"}) << Action::Exit << none << 2
        << "--page-text takes no other documents, but 'b.html' was given";
    // A single "-" is accepted as the value of --pairs and not read as an option.
    QTest::newRow("pairs") << args({"compare", "--pairs", "-"}) << Action::Pairs << none << 0 << "";
    QTest::newRow("pairs and documents")
        << args({"compare", "--pairs", "p.tsv", "a"}) << Action::Exit << none << 2
        << "--pairs takes no other documents";
    QTest::newRow("pairs and page text")
        << args({"compare", "--pairs", "p.tsv", "--page-text", "a"}) << Action::Exit << none
        << 2 << "cannot be used together";
    QTest::newRow("compare --help") << args({"compare", "--help"}) << Action::Exit << none << 0
                                    << "Usage: vantorel compare [OPTIONS] DOCUMENT1 DOCUMENT2";
    // An unknown option that looks like a file name gets a hint on how to name such a file. Here
    // the whole argument is quoted with its dash, while an ordinary unknown option such as -x is
    // named without it.
    QTest::newRow("compare, a name with a leading dash")
        << args({"compare", "-odd.html", "b.html"}) << Action::Exit << none << 2
        << "Unknown option '-odd.html'; to compare a file whose name starts with '-', write "
           "./-odd.html or put -- before it.";
    // With two dashes the same hint is given, and the whole argument is quoted again.
    QTest::newRow("compare, a name with two leading dashes")
        << args({"compare", "a.html", "--draft.html"}) << Action::Exit << none << 2
        << "Unknown option '--draft.html'; to compare a file whose name starts with '-', write "
           "./--draft.html";
    // "-p.tsv" belongs to --pairs and so must not set off the hint about file names. The option
    // refused is --colour, and the full stop directly after its name shows that no hint follows.
    QTest::newRow("compare, a dashed value is a value, not a name")
        << args({"compare", "--pairs", "-p.tsv", "--colour"}) << Action::Exit << none << 2
        << "Unknown option 'colour'.";
    QTest::newRow("compare, a name with a leading dash after --")
        << args({"compare", "--", "-odd.html", "b.html"}) << Action::Compare
        << QStringList {"-odd.html", "b.html"} << 0 << "";
    QTest::newRow("window, a name with a leading dash")
        << args({"-odd.html"}) << Action::Exit << none << 2
        << "Unknown option '-odd.html'; to compare a file whose name starts with '-', write "
           "./-odd.html or put -- before it.";
    // A single "-" counts as a document name, so it needs no "--" before it.
    QTest::newRow("compare, standard input") << args({"compare", "-", "b.html"}) << Action::Compare
                                             << QStringList {"-", "b.html"} << 0 << "";
    // 300 is the last value accepted and 301, in the next row, the first one refused.
    QTest::newRow("compare, timeout at the cap")
        << args({"compare", "--timeout", "300", "a", "b"}) << Action::Compare
        << QStringList {"a", "b"} << 0 << "";
    QTest::newRow("compare, timeout above the cap")
        << args({"compare", "--timeout", "301", "a", "b"}) << Action::Exit << none << 2
        << "from 1 to 300 (the longest that a load may take), not '301'";
    QTest::newRow("compare, no maximum time")
        << args({"compare", "--max-time", "0", "a", "b"}) << Action::Exit << none << 2
        << "The maximum time must be a whole number of seconds from 1 to 300 (the longest that a "
           "load may take), not '0'";
    // The form with "=" has to reach the same range check as the form with a blank.
    QTest::newRow("compare, maximum time above the cap")
        << args({"compare", "--max-time=301", "a", "b"}) << Action::Exit << none << 2
        << "not '301'";
    QTest::newRow("compare, NUL ends without the lines format")
        << args({"compare", "-z", "a", "b"}) << Action::Exit << none << 2
        << "-z ends the lines of --format lines with NUL; it goes with that format only.";
    // The format is the right one here, but a page's text is not printed as the lines of a
    // comparison, so -z is still refused.
    QTest::newRow("compare, NUL ends with page text")
        << args({"compare", "-f", "lines", "-z", "--page-text", "a"}) << Action::Exit << none << 2
        << "goes with that format only";
    // Short options can be joined: z takes no value, and f takes the next argument, "lines".
    QTest::newRow("compare, lines ended by NUL")
        << args({"compare", "-zf", "lines", "a", "b"}) << Action::Compare << QStringList {"a", "b"}
        << 0 << "";
    // "compare" selects the comparison only when it stands alone as the first argument. A path in
    // front of it makes it a document.
    QTest::newRow("a file named compare, as a path")
        << args({"./compare"}) << Action::Window << QStringList {"./compare"} << 0 << "";
}

// Calls the parser without its second argument, so three documents are refused, just as
// fromADesktop() expects for a terminal.
void tst_CommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QStringList, documents);
    QFETCH(int, exitStatus);
    QFETCH(QString, message);

    const Request request = Cli::ParseCommandLine(arguments);
    QCOMPARE(request.action, action);
    QCOMPARE(request.documents, documents);
    QCOMPARE(request.exitStatus, exitStatus);
    // Tells apart the three outcomes: text for standard output, text for standard error, or none
    // because the program goes on to work. In the first two, the other text has to be empty. The
    // message column is not looked at for the third.
    if (action == Action::Exit && exitStatus == 0) {
        QVERIFY2(request.output.contains(message), qPrintable(request.output));
        QVERIFY(request.error.isEmpty());
    } else if (action == Action::Exit) {
        // The column holds a part of the message, so a row does not depend on the wording around
        // it.
        QVERIFY2(request.error.contains(message), qPrintable(request.error));
        QVERIFY(request.output.isEmpty());
        // One line, starting with the program's name.
        QVERIFY2(request.error.startsWith(QLatin1String("vantorel: "))
                     && request.error.count(QLatin1Char('\n')) == 1,
                 qPrintable(request.error));
    } else {
        // A request that leads to work must print nothing, since output from a comparison may be
        // read by another program.
        QVERIFY(request.output.isEmpty() && request.error.isEmpty());
    }
}

// Guards against an option that is added to the parser but left out of the help, as far as it is
// added to this list too. It also checks short and long spellings and the defaults.
void tst_CommandLine::helpNamesEveryOption()
{
    const QString help = Cli::CompareHelpText();
    for (const char *option :
         {"--format", "--page-text", "--pairs", "--timeout", "--max-time", "--zero-terminated",
          "--help", "--version", "--jobs", "--shard", "--report", "junit"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    // The short spellings -f and -t, each with its value as a separate argument.
    const Request json = Cli::ParseCommandLine(
        {QStringLiteral("vantorel"), QStringLiteral("compare"), QStringLiteral("-f"),
         QStringLiteral("lines"), QStringLiteral("-t"), QStringLiteral("7"), QStringLiteral("a"),
         QStringLiteral("b")});
    QCOMPARE(json.format, Cli::Format::Lines);
    QCOMPARE(json.timeoutSeconds, 7);
    const Request plain
        = Cli::ParseCommandLine({QStringLiteral("vantorel"), QStringLiteral("compare"),
                                 QStringLiteral("a"), QStringLiteral("b")});
    // The defaults without options: 30 seconds for --timeout, 300 for --max-time, and lines that
    // do not end with NUL.
    QCOMPARE(plain.timeoutSeconds, 30);
    QCOMPARE(plain.maxTimeSeconds, 300);
    QVERIFY(!plain.nulTerminated);
    // Mixes a value in its own argument with one joined by "=", and uses the long spelling of -z.
    const Request bounded = Cli::ParseCommandLine(
        {QStringLiteral("vantorel"), QStringLiteral("compare"), QStringLiteral("--max-time"),
         QStringLiteral("12"), QStringLiteral("--format=lines"),
         QStringLiteral("--zero-terminated"), QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(bounded.maxTimeSeconds, 12);
    QVERIFY(bounded.nulTerminated);
    // What --timeout bounds, and its cap, are in the help.
    QVERIFY(help.contains(QLatin1String("without progress")));
    QVERIFY(help.contains(QLatin1String("at most 300")));
}

// Covers errors that would not be seen. A desktop may start the program with several selected
// files, and a refusal printed on standard error would then be lost, so the first two are opened
// and the rest are reported back in notOpened.
void tst_CommandLine::fromADesktop_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<QStringList>("notOpened");

    // Three documents after the program's name, one more than the window takes.
    const QStringList three {"vantorel", "file:///a.html", "file:///b.html", "file:///c.html"};
    QTest::newRow("three documents on a terminal: refused")
        << three << true << Action::Exit << QStringList() << QStringList();
    QTest::newRow("three documents from a desktop: the first two")
        << three << false << Action::Window << QStringList {"file:///a.html", "file:///b.html"}
        << QStringList {"file:///c.html"};
    // The documents beyond the second keep their order: a and b are opened, c and d are left over.
    QTest::newRow("four documents from a desktop")
        << QStringList {"vantorel", "a", "b", "c", "d"} << false << Action::Window
        << QStringList {"a", "b"} << QStringList {"c", "d"};
    QTest::newRow("two documents from a desktop")
        << QStringList {"vantorel", "a", "b"} << false << Action::Window << QStringList {"a", "b"}
        << QStringList();
    // Being started from a desktop excuses surplus documents only, not a wrong option. Such a
    // request opens nothing and lists nothing as left over.
    QTest::newRow("a wrong option from a desktop is still refused")
        << QStringList {"vantorel", "--frobnicate", "a", "b", "c"} << false << Action::Exit
        << QStringList() << QStringList();
}

void tst_CommandLine::fromADesktop()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, terminal);
    QFETCH(Action, action);
    QFETCH(QStringList, documents);
    QFETCH(QStringList, notOpened);
    // The second argument says whether an error message would be seen, and that alone separates
    // the first two rows of the table.
    const Request request = Cli::ParseCommandLine(
        arguments, terminal ? Cli::ErrorsShown::OnTerminal : Cli::ErrorsShown::Nowhere);
    QCOMPARE(request.action, action);
    QCOMPARE(request.documents, documents);
    QCOMPARE(request.notOpened, notOpened);
    // Documents that were not opened do not make the request an error: its status stays 0.
    QCOMPARE(request.exitStatus, action == Action::Exit ? 2 : 0);
}

// The rule behind these rows: characters that a reader could not see or tell apart are written as
// escapes, and the rest stays as it is, including letters beyond ASCII and markup.
void tst_CommandLine::visibleLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain text as it is") << "Grüße, 東京 & <b>" << "Grüße, 東京 & <b>";
    // Blanks inside or at the start of a line can be seen, so they stay. Only those at the end are
    // escaped, as the next row shows.
    QTest::newRow("inner blanks as they are") << " a  b" << " a  b";
    QTest::newRow("trailing blanks") << "a  " << "a\\u0020\\u0020";
    // A line of blanks consists of nothing but trailing ones, so it is escaped completely and does
    // not look empty.
    QTest::newRow("only blanks") << "  " << "\\u0020\\u0020";
    // A tab is escaped wherever it stands, not only at the end.
    QTest::newRow("tab") << "a\tb\t" << "a\\tb\\t";
    QTest::newRow("no-break space") << QString::fromUtf8("a\u00a0b") << "a\\u00a0b";
    QTest::newRow("zero-width space and joiner")
        << QString::fromUtf8("a\u200bb\u200d") << "a\\u200bb\\u200d";
    QTest::newRow("byte-order mark") << QChar(0xFEFF) + QStringLiteral("a") << "\\ufeffa";
    QTest::newRow("control characters") << QString::fromUtf8("a\x01\x7f\u0085") << "a\\u0001\\u007f\\u0085";
    QTest::newRow("line separator") << QString::fromUtf8("a\u2028b") << "a\\u2028b";
    QTest::newRow("ideographic space") << QString::fromUtf8("a\u3000") << "a\\u3000";
    // A character beyond the first plane is written as one escape with eight digits, not as two
    // escapes for its surrogates.
    QTest::newRow("format character beyond the first plane")
        << QString::fromUtf8("a\U000E0001") << "a\\U000e0001";
    QTest::newRow("emoji beyond the first plane") << QString::fromUtf8("a😀") << QString::fromUtf8("a😀");
    // Built from a QChar, because a surrogate without its partner has no valid UTF-8 form. It is
    // escaped with four digits.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << "\\ud800";
    // Four digits for those in the first plane and eight for those beyond it, with the same
    // lower-case hexadecimal digits.
    QTest::newRow("noncharacters") << QStringLiteral("a\uFFFE\uFFFF\uFDD0\U0001FFFE\U0010FFFF")
                                   << "a\\ufffe\\uffff\\ufdd0\\U0001fffe\\U0010ffff";
    QTest::newRow("back-slash stands for itself") << "C:\\u0020" << "C:\\u0020";
    QTest::newRow("empty line") << "" << "";
}

void tst_CommandLine::visibleLine()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QCOMPARE(Cli::VisibleLine(line), shown);
}

// Names follow rules like those for lines, with two differences: blanks at the end stay as they
// are, and bytes that are not UTF-8 have an escape of their own.
void tst_CommandLine::visibleName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain name as it is") << "Übersicht ä.htm"
                                         << "Übersicht ä.htm";
    QTest::newRow("blanks at the end as they are") << "a.html  "
                                                   << "a.html  ";
    // The line feed becomes an escape, which keeps a name on one line of the output. The escape
    // character is written out too, so a terminal does not act on the sequence after it.
    QTest::newRow("tab and control characters") << "a\tb\x01\x1b[2J\n.html"
                                                << "a\\tb\\u0001\\u001b[2J\\u000a.html";
    // This character changes the direction in which the following text is displayed, so a name
    // holding it could look like another name.
    QTest::newRow("a direction override")
        << QStringLiteral("a") + QChar(0x202E) + QStringLiteral("b") << "a\\u202eb";
    QTest::newRow("bytes that are not UTF-8")
        << QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".html") + QChar(0xDCFF)
        << "caf\\xE9.html\\xFF";
    QTest::newRow("back-slash stands for itself") << "a\\xE9"
                                                  << "a\\xE9";
}

void tst_CommandLine::visibleName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(Cli::VisibleName(name), shown);
}

// Takes a few small comparisons through the output formats, including the cases where they differ:
// trailing blanks, line feeds inside a line, percent signs in names, and no difference at all.
void tst_CommandLine::formats()
{
    const Cli::Comparison comparison
        = Cli::Compare(QStringLiteral("one.html"), QStringLiteral("a\rb \rc\rb \r"),
                       QStringLiteral("two.html"), QStringLiteral("c\ra\rd\t\r"));
    // Status 1 says that there are differences; equal documents give 0 further down.
    QCOMPARE(comparison.status(), 1);
    // This format is meant for reading, so the blank and the tab at the ends of lines appear as
    // escapes. Both occurrences of "b " are listed.
    QCOMPARE(QString::fromUtf8(Cli::FormatComparison(Cli::Format::Default, comparison, {})),
             QStringLiteral("2 lines of document 1 (one.html) have no equal line in document 2 "
                            "(two.html):\nb\\u0020\nb\\u0020\n"
                            "1 line of document 2 (two.html) has no equal line in document 1 "
                            "(one.html):\nd\\t\n"));
    // Here the text is passed on unchanged, with its trailing blank and tab, after the number of
    // its document and a tab.
    QCOMPARE(QString::fromUtf8(Cli::FormatComparison(Cli::Format::Lines, comparison, {})),
             QStringLiteral("1\tb \n1\tb \n2\td\t\n"));
    // For a comparison out of a list, the pair's number, here 4, is put before each record. The
    // second number, 9, does not appear in this format.
    QCOMPARE(QString::fromUtf8(Cli::FormatComparison(Cli::Format::Lines, comparison, {4, 9})),
             QStringLiteral("4\t1\tb \n4\t1\tb \n4\t2\td\t\n"));
    // Ended by NUL, a line that holds a line feed is one record.
    const Cli::Comparison breaks = Cli::Compare(QStringLiteral("x"), QStringLiteral("a\nb\rc"),
                                                QStringLiteral("y"), QStringLiteral("c"));
    // The length is given because the expected bytes end with NUL: 1, tab, a, line feed, b, NUL
    // make 6. Without it the array would stop before the NUL.
    QCOMPARE(Cli::FormatComparison(Cli::Format::Lines, breaks, {}, '\0'),
             QByteArray("1\ta\nb\0", 6));
    // With the usual ending the same record spreads over two lines, and a reader cannot tell that
    // they belong together.
    QCOMPARE(Cli::FormatComparison(Cli::Format::Lines, breaks, {}), QByteArray("1\ta\nb\n"));
    // Lines are numbered from 1 in their own document, so the two equal lines can be told apart as
    // 2 and 4. The keys are in alphabetical order. The expected text is a raw string, so the \t in
    // it is the JSON escape of two characters and not a tab.
    QCOMPARE(Cli::FormatComparison(Cli::Format::Json, comparison, {}),
             QByteArray(R"({"document1":{"count":2,"lines":[{"line":2,"text":"b "},)"
                        R"({"line":4,"text":"b "}],"name":"one.html"},)"
                        R"("document2":{"count":1,"lines":[{"line":3,"text":"d\t"}],)"
                        R"("name":"two.html"},"status":1})"
                        "\n"));

    // A name may hold what looks like a place for an argument.
    const Cli::Comparison percent = Cli::Compare(QStringLiteral("100%5.html"), QStringLiteral("a"),
                                                 QStringLiteral("b%1.html"), QStringLiteral("a"));
    // If the names were filled in by successive calls of QString::arg(), the "%1" in the second
    // name could be replaced by a later value. Both headings are printed even though their counts
    // are 0.
    QCOMPARE(QString::fromUtf8(Cli::FormatComparison(Cli::Format::Default, percent, {})),
             QStringLiteral("0 lines of document 1 (100%5.html) have no equal line in document 2 "
                            "(b%1.html):\n0 lines of document 2 (b%1.html) have no equal line in "
                            "document 1 (100%5.html):\n"));

    // The first text holds a twice and the second holds it once, in another order. The result is
    // still equal: a line needs one equal line in the other document, not one for each occurrence.
    const Cli::Comparison same = Cli::Compare(QStringLiteral("x"), QStringLiteral("a\ra\rb"),
                                              QStringLiteral("y"), QStringLiteral("b\ra"));
    QCOMPARE(same.status(), 0);
    // Without differences this format prints nothing, not even an empty line.
    QCOMPARE(Cli::FormatComparison(Cli::Format::Lines, same, {}), QByteArray());
    // In JSON both numbers appear: the first of {2, 5} as "pair" and the second as "line". A
    // record is written for an equal pair too, with status 0.
    QVERIFY(Cli::FormatComparison(Cli::Format::Json, same, {2, 5})
                .contains(R"("line":5,"pair":2,"status":0})"));
}

// Checks the values that the options for a run over many pairs leave in the request. parse() sees
// only that they are accepted.
void tst_CommandLine::runOptions()
{
    const Request request = Cli::ParseCommandLine(
        {QStringLiteral("vantorel"), QStringLiteral("compare"), QStringLiteral("--jobs=7"),
         QStringLiteral("--shard=2/5"), QStringLiteral("--report"), QStringLiteral("out.html"),
         QStringLiteral("-f"), QStringLiteral("junit"), QStringLiteral("--pairs"),
         QStringLiteral("p.tsv")});
    QCOMPARE(request.jobs, 7);
    QCOMPARE(request.reportFile, QStringLiteral("out.html"));
    QCOMPARE(request.format, Cli::Format::Junit);
    // Pairs 2, 7, 12, ... of the whole file.
    QList<int> taken;
    // Pairs are counted from 1. Shard 2/5 takes pair 2 and then each fifth one after it, so the
    // shards 1/5 to 5/5 share the pairs out between them.
    for (int pair = 1; pair <= 13; ++pair) {
        if (request.shard.takes(pair))
            taken.append(pair);
    }
    // The parentheses are needed because the commas inside the braces would otherwise split the
    // list into several macro arguments.
    QCOMPARE(taken, (QList<int> {2, 7, 12}));
    const Request plain
        = Cli::ParseCommandLine({QStringLiteral("vantorel"), QStringLiteral("compare"),
                                 QStringLiteral("a"), QStringLiteral("b")});
    // 0 means that no number was asked for. It cannot be mistaken for a request, since --jobs 0 is
    // refused by the parser.
    QCOMPARE(plain.jobs, 0);
    // Without --shard the shard is the whole list, so the code that asks it needs no special case.
    QVERIFY(plain.shard.isWhole());
    QVERIFY(plain.reportFile.isEmpty());
}

// Runs with a QCoreApplication, so these tests need neither a display nor a platform plugin.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_command_line.moc"
