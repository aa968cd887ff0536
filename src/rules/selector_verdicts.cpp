/*
 * Sorts the selectors of a text's scope rules by the engine's verdict, and merges problem lists
 * for display.
 */
#include "rules/selector_verdicts.h"

#include "platform/selector_check.h"

#include <algorithm>

namespace Rules {

SelectorVerdicts selectorVerdicts(QStringView text, const SelectorCheck &check)
{
    SelectorVerdicts verdicts;
    for (const PlacedSelector &placed : placedSelectors(text)) {
        const QString &selector = placed.rule.argument;
        const std::optional<QString> reason = check.verdict(selector);
        // No verdict means not judged yet, an empty reason means accepted, and any other text
        // means refused.
        if (!reason) {
            if (!verdicts.unjudged.contains(selector))
                verdicts.unjudged.append(selector);
            continue;
        }
        if (reason->isEmpty())
            continue;
        if (!verdicts.refused.contains(selector))
            verdicts.refused.append(selector);
        verdicts.problems.append(
            {placed.line, placed.column,
             QStringLiteral("The CSS selector %1 is not valid, so no page could be read with it.")
                 .arg(selector)});
    }
    return verdicts;
}

QList<Problem> mergedByLine(QList<Problem> problems, const QList<Problem> &more)
{
    problems.append(more);
    // Stability keeps problems of one line in their incoming order, those of the first list ahead.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem &a, const Problem &b) { return a.line < b.line; });
    return problems;
}

} // namespace Rules
