/*
 * Builds a closest-line index and a near-equals finder for each document once, then answers each
 * query about a line from the pair belonging to the opposite document.
 */
#include "compare/run_explanations.h"

#include "compare/line_explanation.h"

RunExplanations::RunExplanations(const QString &text1, const QString &text2,
                                 const Rules::LineFilter &filter)
{
    const QString *texts[2] = {&text1, &text2};
    for (int i = 0; i < 2; ++i) {
        m_indexes[i] = std::make_unique<const ClosestLine::Index>(*texts[i]);
        // Takes its text from the index, so the index must be made first.
        m_nearEquals[i] = std::make_unique<Rules::NearEquals>(m_indexes[i]->text(), filter);
    }
}

QString RunExplanations::explain(QStringView line, int document) const
{
    // Swaps 1 and 2: for document 1, other is 2 and its tables sit at [1].
    const int other = 3 - document;
    QString explanation = LineExplanation::explain(line, other, *m_indexes[other - 1]);
    const QString nearly = m_nearEquals[other - 1]->explain(line, other);
    // An empty explanation stays empty, even when the folds have something to say.
    if (!explanation.isEmpty() && !nearly.isEmpty())
        explanation += QLatin1Char('\n') + nearly;
    return explanation;
}

QString RunExplanations::ignoredExplanation(const Rules::RuleSet &rules, int rule)
{
    return QStringLiteral("Ignored: the rule \"%1\" takes this line out, so it takes no part in "
                          "the comparison.")
        .arg(rules.rules().at(rule).text());
}
