/*
 * Lets the user edit the rules as text, checks them at each change and hands them to WindowRules
 * once they pass. check() is the centre: it reads the text, merges in the verdicts on selectors,
 * and asks SelectorCheck about those not judged yet. The answer comes back later through judged()
 * or notJudged(), matched by the number in m_question. apply() rests on the same state: it waits
 * for an open question, then looks at m_notJudged and m_problems before it sets the text. Opening
 * and saving files touch only the editor's text, not the rules in force.
 */
#include "rules/rules_editor.h"

#include "platform/dialog_service.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/selector_check.h"
#include "rules/rules_file.h"
#include "rules/selector_verdicts.h"
#include "rules/window_rules.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace Rules {

namespace {

// Shown as it stands in the label above the text. The words and the /REGEX/i form have to agree
// with what readRuleLine accepts.
constexpr const char *kHowTo
    = "One rule a line. Scope rules choose what is read of each page, from the next load on:\n"
      "  only SELECTOR      only the parts of the page that match the CSS selector\n"
      "  without SELECTOR   the page without the parts that match it\n"
      "Line rules apply from the next Find Differences on:\n"
      "  ignore TEXT        lines that hold the text take no part (letter case counts)\n"
      "  ignore /REGEX/     lines with a match of the regular expression take no part;\n"
      "                     /REGEX/i ignores letter case\n"
      "  ignore-case        lines equal apart from letter case are equal\n"
      "  ignore-space       lines equal apart from white space are equal\n"
      "A line that starts with # is a comment.";

// Used as a placeholder: visible only while the editor is empty, and not part of text(), so it is
// neither checked nor saved.
constexpr const char *kExample = "# For example:\n"
                                 "only main\n"
                                 "without .sidebar\n"
                                 "ignore Last updated\n"
                                 "ignore /\\d+ visitors/\n"
                                 "ignore-space";

const QStringList kFileFilters
    = {QStringLiteral("Rules files (*.rules *.txt)"), QStringLiteral("All files (*)")};

// 1 gives "1 line rule", 3 gives "3 line rules".
QString countOf(qsizetype count, const char *one, const char *many)
{
    return count == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                      : QStringLiteral("%1 %2").arg(count).arg(QLatin1String(many));
}

// Used where a Failure is caught inside a slot or in apply(), so that the exception does not
// travel on through Qt's signal delivery.
void tell(const Failure &failure)
{
    MsgBox(failure.description() + QLatin1Char('.'),
           MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
}

} // namespace

// Keeps a reference to `rules`, which has to outlive the dialog. The widgets are made first, then
// connected, and showInForce() comes last because it needs both the editor and the check label.
RulesEditor::RulesEditor(WindowRules &rules, QWidget *parent)
    : QDialog(parent)
    , m_rules(rules)
{
    setObjectName(QStringLiteral("RulesEditor"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setModal(false);

    auto *howTo = new QLabel(QString::fromLatin1(kHowTo), this);
    howTo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    howTo->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("RulesText"));
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Without wrapping, each rule stays on one row, however long its pattern is.
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control, so the keyboard does not get stuck in the text.
    m_edit->setTabChangesFocus(true);
    m_edit->setPlaceholderText(QString::fromLatin1(kExample));
    m_edit->setAccessibleName(QStringLiteral("Rules, one a line"));
    howTo->setBuddy(m_edit);

    m_check = new QLabel(this);
    m_check->setObjectName(QStringLiteral("RulesCheck"));
    m_check->setWordWrap(true);
    // The messages quote the user's text, and a pattern such as "<b>" must appear as typed, not be
    // taken as rich text.
    m_check->setTextFormat(Qt::PlainText);
    m_check->setAccessibleName(QStringLiteral("Check of the rules"));

    // The platform orders the buttons: those about the text's file at the left, then the dialog's
    // own in the desktop's order, OK the default.
    m_buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    // Buttons with ResetRole do not make the box emit accepted or rejected, so the dialog stays
    // open and each needs a clicked connection of its own.
    m_open = m_buttons->addButton(QStringLiteral("&Open..."), QDialogButtonBox::ResetRole);
    m_save = m_buttons->addButton(QStringLiteral("&Save As..."), QDialogButtonBox::ResetRole);
    okButton()->setDefault(true);
    m_open->setToolTip(QStringLiteral("Put the rules of a rules file in the editor"));
    m_save->setToolTip(QStringLiteral("Save the rules in the editor as a rules file"));
    applyButton()->setToolTip(
        QStringLiteral("Put the rules in force; they are kept for the next start"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(howTo);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_check);
    layout->addWidget(m_buttons);

    connect(m_edit, &QPlainTextEdit::textChanged, this, &RulesEditor::check);
    connect(m_open, &QPushButton::clicked, this, &RulesEditor::openFile);
    connect(m_save, &QPushButton::clicked, this, &RulesEditor::saveFile);
    connect(applyButton(), &QPushButton::clicked, this, &RulesEditor::apply);
    // OK closes the dialog only when apply() succeeds; after a refusal the text stays open for
    // mending.
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        if (apply())
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    SelectorCheck &selectors = m_rules.selectorCheck();
    connect(&selectors, &SelectorCheck::answered, this, &RulesEditor::judged);
    connect(&selectors, &SelectorCheck::failed, this, &RulesEditor::notJudged);
    resize(560, 460);
    showInForce();
}

QPushButton *RulesEditor::applyButton() const { return m_buttons->button(QDialogButtonBox::Apply); }

QPushButton *RulesEditor::okButton() const { return m_buttons->button(QDialogButtonBox::Ok); }

QString RulesEditor::text() const { return m_edit->toPlainText(); }

// Fires textChanged, so check() runs on the new text. The undo history is lost with the old text.
void RulesEditor::setText(const QString &text) { m_edit->setPlainText(text); }

QString RulesEditor::checkText() const { return m_check->text(); }

void RulesEditor::showEvent(QShowEvent *event)
{
    // Each time it opens it shows the rules in force, not an edit left unapplied.
    showInForce();
    QDialog::showEvent(event);
}

// Sets the text only when it differs, which spares the cursor and the undo history. The check()
// after it is needed for the case where the text is equal, since textChanged does not fire then.
void RulesEditor::showInForce()
{
    if (text() != m_rules.text())
        setText(m_rules.text());
    check();
}

// Starts from nothing each time: the problems, the reason in m_notJudged and the open question all
// belong to one state of the text and are replaced together. It runs on every change and again
// when an answer arrives.
void RulesEditor::check()
{
    m_problems.clear();
    m_notJudged.clear();
    m_checked = RuleSet::fromText(text(), &m_problems);
    SelectorCheck &selectors = m_rules.selectorCheck();
    const SelectorVerdicts verdicts = selectorVerdicts(text(), selectors);
    // Two sources feed the list: lines that cannot be read as rules, and selectors that were
    // refused. Merging by line lets the message follow the order of the text.
    m_problems = mergedByLine(m_problems, verdicts.problems);
    // A question about an earlier text is not waited for: only the latest one's answer counts.
    m_question = verdicts.unjudged.isEmpty() ? 0 : selectors.ask(verdicts.unjudged);
    markProblems();
    const bool good = m_problems.isEmpty();
    // A question still open does not disable the buttons; apply() does the waiting.
    applyButton()->setEnabled(good);
    okButton()->setEnabled(good);
    // Problems are shown ahead of a pending question, since they need mending whatever the answer
    // is.
    if (!good) {
        QStringList lines;
        for (const Problem &problem : std::as_const(m_problems))
            lines.append(problem.text());
        showCheck(lines.join(QLatin1Char('\n')));
        return;
    }
    if (m_question != 0) {
        // Nothing is said to be good before the engine has judged it.
        showCheck(QStringLiteral("Checking the selectors..."));
        return;
    }
    if (m_checked.isEmpty()) {
        showCheck(QStringLiteral("No rules: the documents are compared as they are."));
        return;
    }
    const QList<Rule> &all = m_checked.rules();
    const qsizetype scope = std::count_if(all.cbegin(), all.cend(), [](const Rule &rule) {
        return rule.kind == Rule::Kind::Only || rule.kind == Rule::Kind::Without;
    });
    const qsizetype line = all.size() - scope;
    QStringList parts;
    if (scope > 0)
        parts.append(countOf(scope, "scope rule", "scope rules")
                     + QStringLiteral(" for the next load"));
    if (line > 0)
        parts.append(countOf(line, "line rule", "line rules")
                     + QStringLiteral(" for the next Find Differences"));
    // One scope rule and two line rules give "All good: 1 scope rule for the next load and 2 line
    // rules for the next Find Differences." A kind with no rules is left out, and at least one
    // part exists because the empty set returned above.
    showCheck(QStringLiteral("All good: %1.").arg(parts.join(QStringLiteral(" and "))));
}

void RulesEditor::showCheck(const QString &message)
{
    // check() runs at each keystroke and often comes to the same message; returning here keeps a
    // screen reader from being told of it again.
    if (m_check->text() == message)
        return;
    m_check->setText(message);
    // A screen reader hears the check as it changes (the toolkit tells it of a new description),
    // from the label and from the text being typed, where the focus is.
    m_check->setAccessibleDescription(message);
    m_edit->setAccessibleDescription(message);
}

// Answers to earlier questions are dropped, because the text has changed since. m_question is 0
// when nothing is awaited, so 0 must not be the number of a real question.
void RulesEditor::judged(quint64 question)
{
    if (question == m_question)
        check();
}

void RulesEditor::notJudged(quint64 question, const QString &reason)
{
    if (question != m_question)
        return;
    // Closes the question, so isJudging() turns false and the next apply() runs check() again,
    // which clears the reason and asks anew.
    m_question = 0;
    m_notJudged = reason;
    showCheck(QStringLiteral("The selectors could not be checked: %1.").arg(reason));
}

// Replaces all the marks at once, so a mended line loses its underline and an empty list clears
// them. Extra selections do not change the document, so textChanged does not fire and check() is
// not called again from here.
void RulesEditor::markProblems()
{
    QList<QTextEdit::ExtraSelection> marks;
    for (const Problem &problem : std::as_const(m_problems)) {
        const QTextBlock block = m_edit->document()->findBlockByNumber(problem.line - 1);
        if (!block.isValid())
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(block);
        // The selection covers the whole line, even when the problem names a column; the column is
        // in the tool tip.
        mark.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        mark.format.setUnderlineColor(Qt::red);
        mark.format.setToolTip(problem.text());
        marks.append(mark);
    }
    m_edit->setExtraSelections(marks);
}

bool RulesEditor::apply()
{
    // Turns away a second call that arrives while the first is still in waitFor().
    if (m_applying)
        return false;
    // A text being judged has asked its question already.
    if (m_question == 0)
        check();
    if (m_question != 0) {
        // The text waits, unchanged, for the engine's verdict on its selectors.
        m_applying = true;
        m_edit->setReadOnly(true);
        m_rules.selectorCheck().waitFor(m_question);
        m_edit->setReadOnly(false);
        m_applying = false;
        // After the wait, a question still open with no reason counts as not judged. If a reason
        // was recorded meanwhile, it is left for the message below. Otherwise the text is checked
        // once more, so that m_problems reflects the verdicts.
        if (m_question != 0 && m_notJudged.isEmpty())
            notJudged(m_question, QStringLiteral("the engine did not answer"));
        else if (m_notJudged.isEmpty())
            check();
    }
    // Tested before m_problems: without a verdict the list of problems may not be complete.
    if (!m_notJudged.isEmpty()) {
        MsgBox(QStringLiteral("The rules are not put in force: their selectors could not be "
                              "checked (%1).")
                   .arg(m_notJudged),
               MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
        return false;
    }
    if (!m_problems.isEmpty()) {
        MsgBox(QStringLiteral("The rules cannot be put in force until every line is a rule:\n%1")
                   .arg(m_check->text()),
               MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
        return false;
    }
    // A Failure here is shown and reported as false, so OK leaves the dialog open with the text
    // still in it.
    try {
        m_rules.setText(text(), WindowRules::Keeping::Stored);
    } catch (const Failure &failure) {
        tell(failure);
        return false;
    }
    return true;
}

QString RulesEditor::chooseFile(bool save) const
{
    FileDialogRequest request;
    request.kind = save ? FileDialogRequest::Kind::Save : FileDialogRequest::Kind::Open;
    request.title = save ? QStringLiteral("Save Rules") : QStringLiteral("Open Rules");
    request.nameFilters = kFileFilters;
    request.startPath = m_lastFile;
    // value(0) gives an empty string when the list of chosen files is empty.
    return Dialogs().chooseFiles(request).value(0);
}

void RulesEditor::openFile()
{
    const QString path = chooseFile(false);
    if (path.isEmpty())
        return;
    try {
        // The file is read before the editor is touched, so a failed read leaves both the text and
        // m_lastFile as they were.
        setText(RulesFile::read(path));
        m_lastFile = path;
    } catch (const Failure &failure) {
        tell(failure);
    }
}

// Writes the text as typed, comments included and without looking at m_problems, so unfinished
// rules can be saved too.
void RulesEditor::saveFile()
{
    // The open dialog shows rules files by their suffix.
    const QString path = FileNames::withDefaultSuffix(chooseFile(true), QStringLiteral("rules"));
    if (path.isEmpty())
        return;
    // Asks about the path with its suffix added, the file that will really be written: "page"
    // typed in the dialog may stand for an existing "page.rules". Any answer but Yes leaves that
    // file alone.
    if (QFileInfo::exists(path)
        && MsgBox(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                  MsgBoxStyle::YesNo | MsgBoxStyle::Exclamation | MsgBoxStyle::DefaultButton2)
            != MsgBoxResult::Yes)
        return;
    try {
        RulesFile::write(path, text());
        // Remembered only after the write succeeded, so the dialogs do not start from a path that
        // failed.
        m_lastFile = path;
    } catch (const Failure &failure) {
        tell(failure);
    }
}

} // namespace Rules
