/*
 * Registers the rule flags with the command-line parser, turns the flags given into lines in a
 * rules file's words, and joins those lines to the text of the rules file. One table drives both
 * registering and reading, so the parser must have been through addRuleOptions before
 * readRuleOptions asks it for values. RuleOptions carries the result on to rulesText, the step
 * that opens the file.
 */
#include "cli/rule_options.h"

#include "rules/rules_file.h"

#include <QCommandLineParser>

namespace Cli {

namespace {

struct Flag
{
    const char *name;
    // The word that begins the rule line built from the flag; `name` is what the user types after
    // the dashes.
    const char *keyword;
    const char *value; // nullptr for a flag that takes none
};

// The order here is the order of the resulting lines, whatever the order on the command line:
// "--ignore x --only main" gives "only main", then "ignore x".
constexpr Flag kFlags[] = {
    {"only", "only", "selector"},
    {"without", "without", "selector"},
    {"ignore", "ignore", "pattern"},
    {"ignore-case", "ignore-case", nullptr},
    {"ignore-space", "ignore-space", nullptr},
};

} // namespace

void addRuleOptions(QCommandLineParser &parser)
{
    for (const Flag &flag : kFlags) {
        if (flag.value)
            parser.addOption(QCommandLineOption(QString::fromLatin1(flag.name), QString(),
                                                QString::fromLatin1(flag.value)));
        else
            parser.addOption(QCommandLineOption(QString::fromLatin1(flag.name)));
    }
    // Kept out of the table because its value names a file and is not itself a rule.
    parser.addOption(
        QCommandLineOption(QStringLiteral("rules"), QString(), QStringLiteral("file")));
}

// Lines are appended, so `options` should come in empty; after an error it still holds the lines
// read before it.
QString readRuleOptions(const QCommandLineParser &parser, RuleOptions &options)
{
    options.file = parser.value(QStringLiteral("rules"));
    if (parser.isSet(QStringLiteral("rules")) && options.file.isEmpty())
        return QStringLiteral("--rules needs the name of a rules file.");
    for (const Flag &flag : kFlags) {
        const QString name = QString::fromLatin1(flag.name);
        if (!parser.isSet(name))
            continue;
        const QString keyword = QString::fromLatin1(flag.keyword);
        // A flag without a value gets a list of one null string, so that the loop below runs once
        // for it.
        const QStringList values = flag.value ? parser.values(name) : QStringList(QString());
        for (const QString &value : values) {
            // The flag's value is read exactly as the rest of a rules file's line.
            const QString line = flag.value ? keyword + QLatin1Char(' ') + value : keyword;
            const Rules::LineReading reading = Rules::readRuleLine(line);
            if (reading.problem) {
                // Turns a column of the built line into one of the user's value by taking off the
                // keyword and the space: with "ignore", column 8 becomes 1. A result of zero or
                // less lies outside the value, so the message then leaves the position out.
                const int column = reading.problem->column - int(keyword.size()) - 1;
                return column > 0
                    ? QStringLiteral("--%1 '%2', character %3: %4")
                          .arg(name, value)
                          .arg(column)
                          .arg(reading.problem->message)
                    : QStringLiteral("--%1 '%2': %3").arg(name, value, reading.problem->message);
            }
            if (!reading.rule)
                return QStringLiteral("--%1 needs a %2.").arg(name, QLatin1String(flag.value));
            options.lines.append(reading.rule->text());
        }
    }
    return {};
}

QString rulesText(const RuleOptions &options)
{
    QString text;
    if (!options.file.isEmpty()) {
        // Without the added line break, a last line "only main" and a first flag "ignore-case"
        // would run together into one line.
        text = Rules::RulesFile::readChecked(options.file);
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
    }
    return text + options.lines.join(QLatin1Char('\n'));
}

QString ruleOptionsHelp()
{
    return QStringLiteral(
        "Rules (each of --only, --without and --ignore may be given many times):\n"
        "      --only SELECTOR     Compare only the parts of each page that match the CSS\n"
        "                          selector: their text, in document order, one after another.\n"
        "      --without SELECTOR  Leave the parts that match the CSS selector out of the text.\n"
        "      --ignore PATTERN    Lines that hold the text take no part on either side; a\n"
        "                          pattern written /REGEX/ (or /REGEX/i, ignoring letter case)\n"
        "                          is a regular expression that the line must match somewhere.\n"
        "                          A pattern that would backtrack without end on a line (such\n"
        "                          as /(a+)+$/) gives up there: the run fails (status 2),\n"
        "                          naming the pattern and the line.\n"
        "      --ignore-case       Lines equal apart from letter case are equal.\n"
        "      --ignore-space      Lines equal apart from white space are equal.\n"
        "      --rules FILE        Rules one a line in the same words (only main, ignore /\\d+\n"
        "                          visitors/, ignore-case, ...); # starts a comment line.\n");
}

} // namespace Cli
