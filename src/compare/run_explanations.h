#pragma once

#include "compare/closest_line.h"
#include "rules/line_filter.h"
#include "rules/near_equals.h"
#include "rules/rule_set.h"

#include <QString>
#include <QStringView>

#include <memory>

// Why the lines of one run of "Find Differences" are red: the indexes of both documents, made once
// a run, and the explanation of any line of either document against the other. The window's tool
// tips and the reports give the same words.
class RunExplanations
{
public:
    // The two pane texts, as compared, and the line rules of the run.
    RunExplanations(const QString &text1, const QString &text2, const Rules::LineFilter &filter);
    RunExplanations(const RunExplanations &) = delete;
    RunExplanations &operator=(const RunExplanations &) = delete;

    // Why a line of document 1 or 2 has no equal line in the other: the closest line there and
    // where the two differ, and what the folds would make equal. Empty when the other document
    // holds an equal line. Not safe to call from two threads at once.
    QString explain(QStringView line, int document) const;

    // Why a line that the rule (by its index in the rules) took out is not compared.
    static QString ignoredExplanation(const Rules::RuleSet &rules, int rule);

private:
    std::unique_ptr<const ClosestLine::Index> m_indexes[2];
    // What the folds (letter case, white space, invisible characters) would make equal, under the
    // run's patterns.
    std::unique_ptr<Rules::NearEquals> m_nearEquals[2];
};
