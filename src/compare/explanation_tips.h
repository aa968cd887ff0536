#pragma once

#include "compare/closest_line.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class Form1;
class QAction;
class RichTextBox;
class QWidget;

namespace Rules {
class NearEquals;
class WindowRules;
} // namespace Rules

// Tells why a line is red. After each run of "Find Differences": a tool tip over a red line of a
// full-text pane and over a listed line of a difference pane, the same text as the pane's
// accessible description while the text cursor stands on such a line, and an entry in the pane's
// edit menu that shows it; and the counts of the run in the tool tip and accessible description of
// "Find Differences". Nothing is explained before the first run, during a run, or once a pane's
// text has changed after it. The closest lines are looked for only when asked for, in an index of
// each document made the first time that it is needed.
class ExplanationTips : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExplanationTips)

public:
    static constexpr const char *kMenuEntry = "Why is this line different?";

    // Watches the window, which owns this object.
    explicit ExplanationTips(Form1 &form);
    ~ExplanationTips() override;

    // The explanation for the line at a position of one of the four panes, or an empty text.
    QString explanationAt(RichTextBox *pane, int position);

    // The window's rules: the tool tip of "Find Differences" names those in force and counts the
    // lines that the last run's patterns ignored; a line that they ignored is explained by the
    // rule that took it out, and a red line by what the folds would make equal. `editRules`
    // opens the rules editor and joins the panes' edit menu.
    void setRules(const Rules::WindowRules *rules, QAction *editRules);

    // "Last run: ..." for the counts of lines missing from the other document.
    static QString countsText(int missingFrom1, int missingFrom2);
    // The rich text that a tool tip shows for an explanation, so that no line is taken for markup.
    static QString toolTipText(const QString &explanation);
    // What the rules add to the tool tip of "Find Differences": how many lines the last run's
    // patterns ignored (when it had any) and the rules in force; empty when neither applies.
    static QString rulesText(const Rules::WindowRules &rules, const QString &shortcut);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishRun();
    void describeButton();
    QString nearlyEqual(const QString &line, int otherDocument);
    void forget();
    void describeCursorLine(RichTextBox *pane);
    bool showToolTip(RichTextBox *pane, QEvent *event);
    bool showMenu(RichTextBox *pane, QEvent *event);
    const ClosestLine::Index &indexOf(int document);

    Form1 &m_form;
    bool m_valid = false;
    std::unique_ptr<ClosestLine::Index> m_indexes[2];
    QHash<QString, QString> m_explained[2];
    QHash<RichTextBox *, QString> m_descriptions;
    QString m_buttonDescription;
    QString m_counts; // of the last run, or empty before it
    const Rules::WindowRules *m_rules = nullptr;
    QAction *m_editRules = nullptr;
    std::unique_ptr<Rules::NearEquals> m_nearEquals[2];
};
