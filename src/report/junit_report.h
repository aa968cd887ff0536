#pragma once

#include "report/html_report.h"
#include "rules/rule_set.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Comparisons as a JUnit XML report, the test report that CI systems read for their test views:
// one test suite, one test case a comparison, failed when lines differ (with the lines), in error
// when the pair could not be compared (with the reason).
namespace Report {

class JunitReport
{
public:
    // `source` names where the pairs came from, or is empty for a single comparison; `started`
    // is when the run began.
    JunitReport(QString source, Rules::RuleSet rules, QDateTime started);

    // Adds the comparison's test case, which took `seconds`.
    void add(const PairOutcome &outcome, double seconds);

    // The whole document, in UTF-8; the suite took `seconds` in all.
    QByteArray xml(double seconds) const;

private:
    QString m_source;
    Rules::RuleSet m_rules;
    QDateTime m_started;
    QString m_cases;
    int m_tests = 0;
    int m_failures = 0;
    int m_errors = 0;
};

// Text as XML 1.0 holds it, in content or in a quoted attribute: markup characters escaped, and
// every character that XML cannot hold at all (most control characters, U+FFFE, U+FFFF, a lone
// surrogate) or that a reader would not see (see Unseen) as \uXXXX. In an attribute, line ends
// and tabs are kept as references.
QString EscapeXml(QStringView text, bool attribute);

} // namespace Report
