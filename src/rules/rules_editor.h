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
// line is checked as it is typed: a line that is not a rule is marked, and the problems are listed
// below the text with their line numbers, until they are mended; only rules without problems can
// be put in force. A rules file can be opened into it and its text saved as one. The rules in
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

    // The buttons, for tests and for the keyboard.
    QPushButton *openButton() const { return m_open; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *applyButton() const;
    QPushButton *okButton() const;

    // Puts the rules in force and keeps them; false (with a message shown) when they have
    // problems or cannot be kept.
    bool apply();
    // Asks for a rules file and puts its text in the editor; nothing is in force until applied.
    void openFile();
    // Asks for a file name and writes the text there.
    void saveFile();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void check();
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
    // The rules file opened or saved last, where the file dialogs start.
    QString m_lastFile;
};

} // namespace Rules
