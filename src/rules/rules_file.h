#pragma once

#include "rules/rule_set.h"

#include <QString>

// Rules files: one rule a line, in the words of the rules, as UTF-8 text.
namespace Rules::RulesFile {

// Rules files are small; anything larger is not one.
inline constexpr qint64 kMaxBytes = 1 << 20;

// The text of a rules file, with LF line ends (CR LF and a lone CR are read as LF, and a UTF-8
// byte-order mark is skipped). Throws Failure with one sentence for a file that does not exist,
// cannot be read, is not a regular file, is too large, or is not UTF-8 text.
QString read(const QString &path);

// The text of a rules file whose every line is a rule, blank or a comment. Throws Failure as read
// does, and for a file with lines that are not rules, with each such line's number and problem.
QString readChecked(const QString &path);

// Writes the text as a rules file, with LF line ends and a final one. Throws Failure.
void write(const QString &path, const QString &text);

} // namespace Rules::RulesFile
