#include "app/state_line.h"

#include "app/form1.h"
#include "compare/explanation_tips.h"
#include "platform/rich_text_box.h"
#include "rules/window_rules.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>

namespace {

constexpr const char *kNotCompared = "Not compared yet";
constexpr const char *kStopped = "Find Differences was stopped before the end";
constexpr const char *kChanged = " (the texts have changed since)";

// A difference pane lists its lines each followed by a carriage return: the empty line after the
// last lists nothing.
int listedLines(const RichTextBox &pane) { return pane.lineCount() - 1; }

} // namespace

StateLine::StateLine(Form1 &form)
    : QObject(&form)
    , m_form(form)
{
    QStatusBar *line = form.stateLine();
    m_run = new QLabel(QString::fromLatin1(kNotCompared), line);
    m_run->setObjectName(QStringLiteral("RunState"));
    m_run->setTextFormat(Qt::PlainText);
    m_run->setAccessibleDescription(QStringLiteral("What the last run of Find Differences found"));
    // The window keeps its width: a text longer than the line is cut at its end, and its tool tip
    // and its name for assistive technology stay whole.
    m_run->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_rules = new QLabel(line);
    m_rules->setObjectName(QStringLiteral("RulesState"));
    m_rules->setTextFormat(Qt::PlainText);
    m_rules->setAccessibleDescription(QStringLiteral("The rules in force"));
    // The labels carry no accessible name of their own: their text is the name, and a change of
    // it is announced.
    line->addWidget(m_run, 1);
    line->addPermanentWidget(m_rules);

    connect(&form, &Form1::findDifferencesEnded, this, &StateLine::showRun);
    connect(&form, &Form1::findDifferencesStopped, this, &StateLine::showStopped);
    for (int document = 1; document <= 2; ++document) {
        for (RichTextBox *pane : {form.fullTextPane(document), form.differencePane(document)}) {
            // A run's own changes of the panes are its result, not a change after it.
            connect(pane, &RichTextBox::contentsChange, this, [this] {
                if (!m_form.Comparing)
                    showChanged();
            });
        }
    }
    connect(&form.rules(), &Rules::WindowRules::changed, this, &StateLine::showRules);
    showRules();
}

QString StateLine::countsText(int missingFrom1, int missingFrom2)
{
    if (missingFrom1 == 0 && missingFrom2 == 0)
        return QStringLiteral("No differences: every line is in both documents");
    return QStringLiteral("Differences: %1 in #1, %2 in #2")
        .arg(missingFrom1 == 1 ? QStringLiteral("1 line")
                               : QStringLiteral("%1 lines").arg(missingFrom1))
        .arg(missingFrom2);
}

QString StateLine::rulesText(const Rules::RuleSet &rules)
{
    const qsizetype count = rules.rules().size();
    return count == 0 ? QStringLiteral("No rules")
                      : QStringLiteral("Rules: %1 in force").arg(count);
}

void StateLine::showRun()
{
    const int missing1 = listedLines(*m_form.differencePane(1));
    const int missing2 = listedLines(*m_form.differencePane(2));
    m_counts = countsText(missing1, missing2);
    m_changed = false;
    m_run->setText(m_counts);
    m_run->setToolTip(ExplanationTips::countsText(missing1, missing2));
}

void StateLine::showStopped()
{
    m_counts.clear();
    m_changed = false;
    m_run->setText(QString::fromLatin1(kStopped));
    m_run->setToolTip(QString());
}

void StateLine::showChanged()
{
    if (m_counts.isEmpty() || m_changed)
        return;
    m_changed = true;
    m_run->setText(m_counts + QLatin1String(kChanged));
}

void StateLine::showRules()
{
    const Rules::RuleSet &rules = m_form.rules().rules();
    m_rules->setText(rulesText(rules));
    const QString shortcut = m_form.rulesAction()->shortcut().toString(QKeySequence::NativeText);
    m_rules->setToolTip(
        rules.isEmpty() ? QStringLiteral("%1 opens the rules").arg(shortcut)
                        : QStringLiteral("%1 (%2 changes them)").arg(rules.summary(), shortcut));
}
