#pragma once

#include "rules/line_folding.h"
#include "rules/rule_set.h"

#include <QRegularExpression>
#include <QStringView>

#include <optional>
#include <vector>

namespace Rules {

// The line rules of a rule set, ready to be asked of many lines: which lines the ignore rules take
// out, and the folds under which the other lines are compared. A pattern is matched against the
// line as the document holds it, never a folded form: plain text anywhere in the line (letter case
// counts), a regular expression anywhere in it.
class LineFilter
{
public:
    LineFilter() = default;
    explicit LineFilter(const RuleSet &rules);

    bool hasPatterns() const { return !m_patterns.empty(); }
    Folds folds() const { return m_folds; }
    // Whether the filter changes anything: patterns or folds.
    bool isActive() const { return hasPatterns() || m_folds.any(); }

    bool ignores(QStringView line) const;
    // The index, among the set's rules, of the first ignore rule that takes the line out; -1
    // when none does.
    int ruleFor(QStringView line) const;

private:
    struct Pattern
    {
        int rule;
        bool regex;
        QString plain;
        QRegularExpression expression;
    };
    static bool matches(const Pattern &pattern, QStringView line);

    std::vector<Pattern> m_patterns;
    // One expression that matches wherever any pattern would, so that most lines cost one match
    // instead of one per pattern; the expressions that cannot safely join it are asked on their
    // own.
    std::optional<QRegularExpression> m_joined;
    std::vector<std::size_t> m_apart; // indexes into m_patterns
    Folds m_folds;
};

} // namespace Rules
