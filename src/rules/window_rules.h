#pragma once

#include "platform/page_scope.h"
#include "rules/rule_set.h"
#include "rules/run_rules.h"

#include <QObject>
#include <QString>

#include <memory>

class SelectorCheck;

namespace Rules {

// The rules in force in a window: those the user put in force (kept for the next start), or those
// given on the command line (for this run only). Scope rules apply to the next load, line rules to
// the next run of "Find Differences".
class WindowRules : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowRules)

public:
    enum class Keeping {
        ThisRun, // from the command line: the stored rules stay as they are
        Stored, // set by the user: kept for the next start
    };

    explicit WindowRules(QObject *parent = nullptr);
    ~WindowRules() override;

    const RuleSet &rules() const { return m_rules; }
    // The text the rules were read from, comments and blank lines included.
    const QString &text() const { return m_text; }
    PageScope scope() const { return m_rules.scope(); }

    // Puts the rules of the text in force; lines that are not rules are left out, and so are
    // scope rules whose selectors the engine refuses (waiting for its verdict where there is none
    // yet), which would make every load fail: the user is told of those. Stored rules are written
    // to the settings first, so a failure to keep them changes nothing and throws Failure.
    void setText(const QString &text, Keeping keeping);
    // Puts the rules kept by an earlier run in force, if there are any.
    void restoreStored();
    // The problems of the scope rules that setText left out, by line of text().
    const QList<Problem> &leftOut() const { return m_leftOut; }

    // The engine's judge of selectors, for this window's rules and their editor.
    SelectorCheck &selectorCheck();

    // The rules of a run of "Find Differences": beginRun takes the rules in force for its first
    // direction; continueRun gives the second direction the same rules (or begins a run of its
    // own when no first direction came before it), and endRun lets the run's texts go.
    RunRules &beginRun();
    RunRules &continueRun();
    void endRun();
    // The rules of the last run, or nullptr before the first.
    const RunRules *lastRun() const { return m_run.get(); }

    // Whether the full-text pane of document 1 or 2 may show lines dimmed by a run.
    bool mayShowIgnored(int document) const { return m_showsIgnored[document - 1]; }
    void setShowsIgnored(int document, bool shows) { m_showsIgnored[document - 1] = shows; }

signals:
    void changed();

private:
    // The rules of the text without those whose selectors the engine refused.
    RuleSet inForce(const QString &text);

    QString m_text;
    RuleSet m_rules;
    QList<Problem> m_leftOut;
    SelectorCheck *m_selectorCheck = nullptr;
    std::unique_ptr<RunRules> m_run;
    bool m_runOpen = false;
    bool m_showsIgnored[2] = {false, false};
};

} // namespace Rules
