#pragma once

#include "rules/rule_set.h"

#include <QString>
#include <QStringList>

class QCommandLineParser;

// The rules given on the command line: --only, --without and --ignore (each as often as wanted),
// --ignore-case, --ignore-space, and --rules FILE. The file's rules come first, then the flags'
// in that order; flags and a file that hold the same rules give the same result.
namespace Cli {

struct RuleOptions
{
    QString file;
    // One rule a line, in the words of a rules file, from the flags.
    QStringList lines;

    bool isEmpty() const { return file.isEmpty() && lines.isEmpty(); }
};

void addRuleOptions(QCommandLineParser &parser);
// Reads the flags of a parsed command line. A flag that gives no valid rule is a usage error:
// the sentence that says why, else an empty text. No file is opened.
QString readRuleOptions(const QCommandLineParser &parser, RuleOptions &options);

// The rules file's text (when one was given) followed by the flags' lines. Throws Failure when
// the file cannot be read or holds lines that are not rules.
QString rulesText(const RuleOptions &options);

// The help text's paragraph about the rules.
QString ruleOptionsHelp();

} // namespace Cli
