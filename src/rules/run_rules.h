#pragma once

#include "rules/comparable_lines.h"
#include "rules/line_filter.h"
#include "rules/rule_set.h"

#include <QString>

#include <memory>
#include <vector>

namespace Rules {

// The rules of one run of "Find Differences", as they were when it started, and what it found
// with them. Both directions need the lines of both documents; they are made once a run.
class RunRules
{
public:
    explicit RunRules(RuleSet rules);
    RunRules(const RunRules &) = delete;
    RunRules &operator=(const RunRules &) = delete;

    const RuleSet &rules() const { return m_rules; }
    const LineFilter &filter() const { return m_filter; }

    // The comparable lines of document 1 or 2, made from `text` (cut into `lines`, or cut here
    // when none are given) unless this run has made them already from an equal text. Throws
    // PatternGaveUp with the line and the document where a pattern gave up.
    std::shared_ptr<const ComparableLines>
    comparable(int document, const QString &text,
               const std::vector<LineDifferences::LineSpan> *lines = nullptr,
               const LineDifferences::Pace *pace = nullptr);
    // Lets the texts and their lines go once the run has compared both ways.
    void forgetTexts();

    // How many lines of document 1 or 2 the patterns took out; -1 before that direction ran.
    int ignored(int document) const { return m_ignored[document - 1]; }
    void setIgnored(int document, int count) { m_ignored[document - 1] = count; }

private:
    struct Kept
    {
        QString text;
        std::shared_ptr<const ComparableLines> lines;
    };

    RuleSet m_rules;
    LineFilter m_filter;
    Kept m_kept[2];
    int m_ignored[2] = {-1, -1};
};

} // namespace Rules
