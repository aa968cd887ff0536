#pragma once

#include "compare/text_comparison.h"
#include "rules/rule_set.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QTemporaryFile;

// A report of comparisons as one HTML file that any browser opens, also on a phone: for each pair
// the two full texts with their red lines as the window colours them (the lines that the rules
// ignored in grey), the two lists of missing lines, the counts, the rules in force and, on each
// red line, why it is red. With many pairs a summary table comes first.
//
// The file is self-contained and inert: it loads nothing, runs no script and needs none, and every
// text that comes from a page or a name is escaped, so that no page can make the report run or
// load anything; a Content-Security-Policy that allows only the report's own style sheet says the
// same to the browser.
namespace Report {

// One comparison of a report, or a pair that could not be compared.
struct PairOutcome
{
    // The pair's number and line in the pairs file; 0 for a comparison that is not one of pairs.
    int number = 0;
    int line = 0;
    QString name1;
    QString name2;
    std::optional<TextComparison::Comparison> comparison;
    // Why the pair could not be compared, when it could not.
    QString trouble;
};

class HtmlReport
{
public:
    // The title names what was compared (two documents, or a pairs file with its shard). The
    // rules are those in force for every comparison of the report.
    HtmlReport(QString title, Rules::RuleSet rules);
    ~HtmlReport();
    HtmlReport(const HtmlReport &) = delete;
    HtmlReport &operator=(const HtmlReport &) = delete;

    // Adds the pair's section, in the order of the calls. Explains every red line now, so that
    // the comparison's texts need not be kept: the sections wait in a temporary file, so that
    // a report of thousands of pairs holds one pair at a time in memory. Throws Failure when
    // that file cannot be written.
    void add(const PairOutcome &outcome);

    // Told the share done (0 to 1) of each add, then of each write, now and then; it may throw to
    // end the work there (a stop), which leaves the report unusable.
    void setProgress(std::function<void(double)> progress);

    // Writes the whole report, in UTF-8, to the device: with more than one pair, or any pair
    // from a pairs file, a summary table comes before the sections. Throws Failure when the
    // report cannot be read back or written.
    void write(QIODevice &device) const;
    // The whole report in memory.
    QByteArray html() const;

    // A section goes to its temporary file in chunks of about this many characters (a
    // megabyte unless changed); the bytes of the report do not depend on it.
    static void setChunkCharacters(qsizetype characters);

    // The report's style sheet and the Content-Security-Policy that admits it alone.
    static QString styleSheet();
    static QString contentSecurityPolicy();

private:
    struct Summary
    {
        int number = 0;
        int line = 0;
        QString names;
        int status = 0;
        int missing[2] = {0, 0};
        QString anchor;
    };

    QString m_title;
    Rules::RuleSet m_rules;
    QList<Summary> m_summaries;
    std::unique_ptr<QTemporaryFile> m_sections;
    bool m_fromPairs = false;
    std::function<void(double)> m_progress;
};

// Text as it goes into HTML: escaped so that it is never markup, each unseen character (see
// Unseen) in its place as its escape, marked so that it stands apart from the text around it.
QString EscapeHtmlText(QStringView text);
// An attribute's value, for a quoted attribute: escaped, each unseen character as its escape
// (a line feed kept).
QString EscapeHtmlAttribute(QStringView text);

} // namespace Report
