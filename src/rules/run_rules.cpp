/*
 * Caches the comparable lines of each document for one run, so the second direction reuses what
 * the first one made.
 */
#include "rules/run_rules.h"

#include "rules/pattern_gave_up.h"

namespace Rules {

// The filter is built from the member, since the parameter has already been moved from; m_rules
// must stay declared before m_filter.
RunRules::RunRules(RuleSet rules)
    : m_rules(std::move(rules))
    , m_filter(m_rules)
{ }

std::shared_ptr<const ComparableLines>
RunRules::comparable(int document, const QString &text,
                     const std::vector<LineDifferences::LineSpan> *lines,
                     const LineDifferences::Pace *pace)
{
    Kept &kept = m_kept[document - 1];
    // A text that changed between the directions (a load during a yield) is made afresh.
    if (kept.lines && kept.text == text)
        return kept.lines;
    std::shared_ptr<ComparableLines> made;
    try {
        made = std::make_shared<ComparableLines>(
            lines ? comparableLines(text, *lines, m_filter, pace)
                  : comparableLines(text, LineDifferences::cutLines(text, pace), m_filter, pace));
    } catch (const PatternGaveUp &gaveUp) {
        // The document number is added here. The kept entry is replaced only after success, so a
        // throw leaves it as it was.
        throw gaveUp.inDocument(document);
    }
    kept = {text, made};
    return made;
}

void RunRules::forgetTexts()
{
    for (Kept &kept : m_kept)
        kept = {};
}

} // namespace Rules
