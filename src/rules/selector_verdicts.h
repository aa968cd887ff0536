#pragma once

#include "rules/rule_set.h"

#include <QList>
#include <QStringList>
#include <QStringView>

class SelectorCheck;

namespace Rules {

// What the engine's verdicts say of the selectors of a text's scope rules.
struct SelectorVerdicts
{
    // A problem for each scope rule whose selector the engine refused, in the order of the lines.
    QList<Problem> problems;
    // The selectors it refused, and those it has not judged yet.
    QStringList refused;
    QStringList unjudged;
};
SelectorVerdicts selectorVerdicts(QStringView text, const SelectorCheck &check);

// The problems of both lists in the order of their lines.
QList<Problem> mergedByLine(QList<Problem> problems, const QList<Problem> &more);

} // namespace Rules
