#pragma once

#include "rules/rule_set.h"

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Rules {

class WindowRules;

// The window in which the user writes the rules, one a line, in the words of a rules file. Every
// line is checked as it is typed: a line that is not a rule, or whose selector the engine refuses,
// is marked, and the problems are listed below the text with their line numbers, until they are
// mended; only rules without problems can be put in force. The engine judges selectors a moment
// later than the rest is read: only its verdict on the latest text counts, and the text is not put
// in force before it. A rules file can be opened into it and its text saved as one. The rules in
// force are kept for the next start.
class RulesEditor : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RulesEditor)

public:
    static constexpr const char *kTitle = "Rules";

    RulesEditor(WindowRules &rules, QWidget *parent);

    // The text being edited, and what checking it found.
    QString text() const;
    void setText(const QString &text);
    const QList<Problem> &problems() const { return m_problems; }
    // What the line below the text says: the problems, or what the rules will do.
    QString checkText() const;
    // Whether the engine has still to judge a selector of the text.
    bool isJudging() const { return m_question != 0; }

    // The buttons, for tests and for the keyboard.
    QPushButton *openButton() const { return m_open; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *applyButton() const;
    QPushButton *okButton() const;

    // Puts the rules in force and keeps them; false (with a message shown) when they have
    // problems or cannot be kept. It waits for the engine's verdict on the text's selectors.
    bool apply();
    // Asks for a rules file and puts its text in the editor; nothing is in force until applied.
    void openFile();
    // Asks for a file name and writes the text there.
    void saveFile();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void check();
    void showCheck(const QString &message);
    void judged(quint64 question);
    void notJudged(quint64 question, const QString &reason);
    void markProblems();
    void showInForce();
    // The path chosen in the open or save dialog, or an empty text when it was cancelled.
    QString chooseFile(bool save) const;

    WindowRules &m_rules;
    QPlainTextEdit *m_edit = nullptr;
    QLabel *m_check = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_save = nullptr;
    QList<Problem> m_problems;
    RuleSet m_checked;
    // The question about the text's selectors that the engine has still to answer, or 0.
    quint64 m_question = 0;
    // Why the engine could not judge the text's selectors, when it could not.
    QString m_notJudged;
    bool m_applying = false;
    // The rules file opened or saved last, where the file dialogs start.
    QString m_lastFile;
};

} // namespace Rules
