#pragma once

#include "platform/page_scope.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Rules that say what of two documents is compared. Scope rules choose the parts of a page whose
// text is read (`only SELECTOR`, `without SELECTOR`); line rules leave lines out of the comparison
// (`ignore PATTERN`) or let lines count as equal that differ only in letter case (`ignore-case`)
// or white space (`ignore-space`). The rules are written one a line, in these words; a line whose
// first character other than a blank is '#' is a comment, and blank lines are skipped.
namespace Rules {

struct Rule
{
    enum class Kind { Only, Without, Ignore, IgnoreCase, IgnoreSpace };
    Kind kind = Kind::Ignore;
    // A selector, or a pattern as written: plain text, "/REGEX/" or "/REGEX/i". Empty for the
    // two folds.
    QString argument;
    // Of an ignore rule: whether the pattern is a regular expression, its text between the
    // slashes (or the plain text), and whether the expression ignores letter case.
    bool regex = false;
    QString pattern;
    bool caseInsensitive = false;

    // The rule as a line of a rules file.
    QString text() const;
    friend bool operator==(const Rule &a, const Rule &b)
    {
        return a.kind == b.kind && a.argument == b.argument;
    }
};

// Why a line is not a rule: its line number in its text (1-based), the character where it goes
// wrong (1-based, 0 when the whole line is wrong) and a sentence.
struct Problem
{
    int line = 0;
    int column = 0;
    QString message;

    // "Line 3, character 12: ..." or "Line 3: ...".
    QString text() const;
};

// One line of rules read: a rule, nothing (blank or a comment), or a problem (with line 0).
struct LineReading
{
    std::optional<Rule> rule;
    std::optional<Problem> problem;
    // Where the rule's argument starts in the line (1-based), 0 without one.
    int argumentColumn = 0;
};
LineReading readRuleLine(QStringView line);

// A scope rule of a text, with the line (1-based) and the character (1-based) where its selector
// stands.
struct PlacedSelector
{
    int line = 0;
    int column = 0;
    Rule rule;
};
// The scope rules of a text, in the order of its lines.
QList<PlacedSelector> placedSelectors(QStringView text);

class RuleSet
{
public:
    RuleSet() = default;
    // The rules of a text, one a line; every line that is not a rule, blank or comment is a
    // problem, in the order of the lines. With problems, the rules are those of the good lines.
    static RuleSet fromText(QStringView text, QList<Problem> *problems);

    const QList<Rule> &rules() const { return m_rules; }
    bool isEmpty() const { return m_rules.isEmpty(); }
    void append(const Rule &rule) { m_rules.append(rule); }
    void append(const RuleSet &other) { m_rules.append(other.m_rules); }
    // The rules but the scope rules with these selectors.
    RuleSet withoutSelectors(const QStringList &selectors) const;

    bool ignoresCase() const;
    bool ignoresSpace() const;
    bool hasPatterns() const;
    // Whether any rule changes which lines take part or how they are compared.
    bool hasLineRules() const;
    // Whether any rule chooses or leaves out parts of a page.
    bool hasScopeRules() const;
    QStringList selectors(Rule::Kind kind) const;
    // What the scope rules leave of a page.
    PageScope scope() const
    {
        return {selectors(Rule::Kind::Only), selectors(Rule::Kind::Without)};
    }

    // Each rule as a line, in order.
    QStringList lines() const;
    // The rules as a short list for a tool tip: "only main; ignore /\d+ visitors/; ignore-case".
    QString summary() const;

    friend bool operator==(const RuleSet &a, const RuleSet &b) { return a.m_rules == b.m_rules; }

private:
    bool has(Rule::Kind kind) const;

    QList<Rule> m_rules;
};

} // namespace Rules
