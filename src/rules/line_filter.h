#pragma once

#include "rules/bounded_expression.h"
#include "rules/line_folding.h"
#include "rules/rule_set.h"

#include <QStringView>

#include <optional>
#include <vector>

namespace Rules {

// The line rules of a rule set, ready to be asked of many lines: which lines the ignore rules take
// out, and the folds under which the other lines are compared. A pattern is matched against the
// line as the document holds it, never a folded form: plain text anywhere in the line (letter case
// counts), a regular expression anywhere in it. A regular expression's work on a line is bounded
// (see BoundedExpression); one that gives up on a line leaves it unknown whether the line is taken
// out, unless another pattern takes it out.
class LineFilter
{
public:
    LineFilter() = default;
    explicit LineFilter(const RuleSet &rules);

    bool hasPatterns() const { return !m_patterns.empty(); }
    Folds folds() const { return m_folds; }
    // Whether the filter changes anything: patterns or folds.
    bool isActive() const { return hasPatterns() || m_folds.any(); }

    // Whether a pattern takes the line out. Throws PatternGaveUp (without the line's number)
    // when none does and a pattern gave up on the line.
    bool ignores(QStringView line) const;
    enum class Verdict { Kept, Ignored, Unknown };
    // The same, with Unknown where ignores() would throw.
    Verdict verdict(QStringView line) const;
    // The index, among the set's rules, of the first ignore rule that takes the line out; -1
    // when none does. A pattern that gives up on the line is passed over: this names a rule of a
    // line that ignores() took out, which the rule that gave up may not have.
    int ruleFor(QStringView line) const;

private:
    struct Pattern
    {
        int rule;
        bool regex;
        QString plain;
        BoundedExpression expression;
        QString written; // as the rule holds it: "/REGEX/" or "/REGEX/i"
    };
    static BoundedExpression::Outcome match(const Pattern &pattern, QStringView line);
    // Whether a pattern takes the line out and, when none does, the first that gave up on it
    // (an index into m_patterns, or -1).
    struct Judgement
    {
        bool ignored = false;
        int gaveUp = -1;
    };
    Judgement judge(QStringView line) const;

    std::vector<Pattern> m_patterns;
    // One expression that matches wherever any pattern would, so that most lines cost one match
    // instead of one per pattern; the expressions that cannot safely join it are asked on their
    // own.
    std::optional<BoundedExpression> m_joined;
    std::vector<std::size_t> m_inJoined; // indexes into m_patterns
    std::vector<std::size_t> m_apart; // indexes into m_patterns
    Folds m_folds;
};

} // namespace Rules
