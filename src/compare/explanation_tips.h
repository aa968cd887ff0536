#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QPushButton;
class RichTextBox;

namespace Rules {
class WindowRules;
} // namespace Rules

// Tells why a line is red. After each run of "Find Differences": a tool tip over a red line of a
// full-text pane and over a listed line of a difference pane, the same text as the pane's
// accessible description while the text cursor stands on such a line, and an entry in the pane's
// edit menu that shows it; and the counts of the run in the tool tip and accessible description of
// "Find Differences". Nothing is explained before the first run, during a run, or once a pane's
// text has changed after it.
//
// The window never waits for an explanation: after each run the index of each document is built
// on a thread of its own, and the explanations that are asked for are worked out there, each
// shown when it is ready if it is still wanted (the pointer still on the line, the text cursor
// still on it). Small documents are answered at once.
class ExplanationTips : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExplanationTips)

public:
    static constexpr const char *kMenuEntry = "Why is this line different?";
    // Documents of at most this many characters together are indexed and explained at once.
    static constexpr qsizetype kAnsweredAtOnce = 1 << 16;

    // What the tips watch: the full-text and the difference pane of documents 1 and 2, and the
    // button that runs the comparison.
    struct Panes
    {
        RichTextBox *fullText[2] = {};
        RichTextBox *differences[2] = {};
        QPushButton *findDifferences = nullptr;
    };
    using Explained = std::function<void(const QString &explanation)>;

    // `comparing` tells whether a run is under way: its own changes of the panes keep the
    // explanations of the run before. The parent owns this object.
    ExplanationTips(QObject *parent, const Panes &panes, std::function<bool()> comparing);
    ~ExplanationTips() override;

    // A run of "Find Differences" has ended: its counts go on the button, and its explanations
    // become available.
    void finishRun();
    // A run was stopped: it explains nothing, and the run before it no longer holds.
    void forget();

    // The explanation for the line at a position of one of the four panes, or an empty text;
    // waits for the index when it is still being built. For callers that can wait.
    QString explanationAt(RichTextBox *pane, int position);
    // The same, handed to `done` when it is ready (at once when it is known or the documents are
    // small). `done` is never called once the run's explanations have been withdrawn.
    // Returns whether `done` was called at once.
    bool requestExplanation(RichTextBox *pane, int position, Explained done);

    // The window's rules: the tool tip of "Find Differences" names those in force and counts the
    // lines that the last run's patterns ignored; a line that they ignored is explained by the
    // rule that took it out, and a red line by what the folds would make equal. `editRules`
    // opens the rules editor and joins the panes' edit menu.
    void setRules(const Rules::WindowRules *rules, QAction *editRules);
    // Another of the window's commands for the panes' edit menu, before the rules editor's.
    void addMenuAction(QAction *action) { m_moreActions.append(action); }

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
    struct Run;
    struct Line
    {
        int document = 0; // 1 or 2
        QString text;
        QString ignored; // the explanation of a line that the rules took out, known at once
    };
    struct ToolTip
    {
        QPointer<RichTextBox> pane;
        QPoint globalPos;
        QRect rows; // of the line, in the viewport
        int request = 0;
    };

    void describeButton();
    bool isFullText(const RichTextBox *pane) const;
    int documentOf(const RichTextBox *pane) const;
    // The line at a position, when the last run made it red (or listed it) and still holds.
    std::optional<Line> explainableLine(RichTextBox *pane, int position) const;
    void deliver(const Line &line, const QString &explanation);
    void setDescription(RichTextBox *pane, const QString &explanation);
    void describeCursorLine(RichTextBox *pane);
    bool showToolTip(RichTextBox *pane, QEvent *event);
    void withdrawToolTip(QObject *viewport, QEvent *event);
    bool showMenu(RichTextBox *pane, QEvent *event);

    Panes m_panes;
    std::function<bool()> m_comparing;
    bool m_valid = false;
    // The run whose explanations are given; its indexes are built and read on the worker thread.
    std::shared_ptr<Run> m_run;
    QThreadPool m_worker;
    QHash<QString, QString> m_explained[2];
    QHash<QString, std::vector<Explained>> m_waiting[2];
    QHash<RichTextBox *, QString> m_descriptions;
    QString m_buttonDescription;
    QString m_counts; // of the last run, or empty before it
    const Rules::WindowRules *m_rules = nullptr;
    QAction *m_editRules = nullptr;
    QList<QAction *> m_moreActions;
    ToolTip m_toolTip;
    int m_requests = 0;
    int m_order = 0; // of the explanations given to the worker, the latest first
};
