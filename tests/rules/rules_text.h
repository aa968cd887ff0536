#pragma once

#include "rules/rule_set.h"

#include <QtGlobal>

// The rules of a text that a test holds to be good; a problem in it is a fault of the test.
inline Rules::RuleSet rulesOf(const QString &text)
{
    QList<Rules::Problem> problems;
    const Rules::RuleSet set = Rules::RuleSet::fromText(text, &problems);
    if (!problems.isEmpty())
        qFatal("bad rules in the test: %s", qPrintable(problems.first().text()));
    return set;
}
