#pragma once

#include <QObject>
#include <QString>

class Form1;
class QLabel;

namespace Rules {
class RuleSet;
} // namespace Rules

// The line below the client area that tells, without hovering, what the last run of "Find
// Differences" found and which rules are in force. Its two parts are labels, so that assistive
// technology reads them and hears each change.
class StateLine : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StateLine)

public:
    // Fills the window's state line; the window owns this object.
    explicit StateLine(Form1 &form);

    // What the line says of a finished run: the lines of each document missing from the other.
    static QString countsText(int missingFrom1, int missingFrom2);
    // What it says of the rules in force.
    static QString rulesText(const Rules::RuleSet &rules);

    QLabel *runLabel() const { return m_run; }
    QLabel *rulesLabel() const { return m_rules; }

private:
    void showRun();
    void showStopped();
    void showChanged();
    void showRules();

    Form1 &m_form;
    QLabel *m_run = nullptr;
    QLabel *m_rules = nullptr;
    QString m_counts; // of the last run that ended, or empty
    bool m_changed = false;
};
