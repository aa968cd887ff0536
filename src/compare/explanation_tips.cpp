#include "compare/explanation_tips.h"

#include "app/form1.h"
#include "compare/line_explanation.h"
#include "compare/red_runs.h"
#include "platform/rich_text_box.h"
#include "rules/near_equals.h"
#include "rules/window_rules.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

namespace {

// A run of explanations of many different lines is not kept whole: the cache starts again.
constexpr qsizetype kCachedExplanations = 1024;

constexpr const char *kToolTipStart = "<p style=\"white-space:pre\">";

int documentOf(const Form1 &form, const RichTextBox *pane)
{
    return pane == form.RichTextBox1 || pane == form.RichTextBox3 ? 1 : 2;
}

bool isFullText(const Form1 &form, const RichTextBox *pane)
{
    return pane == form.RichTextBox1 || pane == form.RichTextBox2;
}

// A difference pane lists its lines each followed by a carriage return: one block a line, and
// the empty block after the last.
int listedLines(const RichTextBox &pane) { return pane.document()->blockCount() - 1; }

QString linesNotIn(int count, int document, int other)
{
    return count == 1
        ? QStringLiteral("1 line of document %1 is not in document %2").arg(document).arg(other)
        : QStringLiteral("%1 lines of document %2 are not in document %3")
              .arg(count)
              .arg(document)
              .arg(other);
}

// Takes an explanation off the screen at once, not after the tool tip's usual fading delay: its
// text no longer holds.
void hideExplanation()
{
    if (!QToolTip::isVisible() || !QToolTip::text().startsWith(QLatin1String(kToolTipStart)))
        return;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->inherits("QTipLabel"))
            window->close();
    }
    QToolTip::hideText();
}

} // namespace

ExplanationTips::ExplanationTips(Form1 &form)
    : QObject(&form)
    , m_form(form)
    , m_buttonDescription(form.PushButton1->accessibleDescription())
{
    connect(&form, &Form1::findDifferencesEnded, this, &ExplanationTips::finishRun);
    for (int document = 1; document <= 2; ++document) {
        for (RichTextBox *pane : {form.fullTextPane(document), form.differencePane(document)}) {
            m_descriptions.insert(pane, pane->accessibleDescription());
            pane->installEventFilter(this);
            pane->viewport()->installEventFilter(this);
            // Any change but the run's own makes the run's explanations stale.
            connect(pane->document(), &QTextDocument::contentsChange, this, [this] {
                if (!m_form.Comparing)
                    forget();
            });
            connect(pane, &QPlainTextEdit::cursorPositionChanged, this,
                    [this, pane] { describeCursorLine(pane); });
        }
    }
}

ExplanationTips::~ExplanationTips() = default;

QString ExplanationTips::countsText(int missingFrom1, int missingFrom2)
{
    return QStringLiteral("Last run: %1; %2.")
        .arg(linesNotIn(missingFrom1, 1, 2), linesNotIn(missingFrom2, 2, 1));
}

QString ExplanationTips::toolTipText(const QString &explanation)
{
    QString html = explanation.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String(kToolTipStart) + html + QLatin1String("</p>");
}

QString ExplanationTips::rulesText(const Rules::WindowRules &rules, const QString &shortcut)
{
    QStringList sentences;
    const Rules::RunRules *run = rules.lastRun();
    if (run && run->filter().hasPatterns() && run->ignored(1) >= 0 && run->ignored(2) >= 0)
        sentences.append(QStringLiteral("The rules ignored %1 of document 1 and %2 of document 2.")
                             .arg(run->ignored(1) == 1
                                      ? QStringLiteral("1 line")
                                      : QStringLiteral("%1 lines").arg(run->ignored(1)))
                             .arg(run->ignored(2)));
    if (!rules.rules().isEmpty())
        sentences.append(QStringLiteral("Rules in force: %1 (%2 changes them).")
                             .arg(rules.rules().summary(), shortcut));
    return sentences.join(QLatin1Char('\n'));
}

void ExplanationTips::setRules(const Rules::WindowRules *rules, QAction *editRules)
{
    m_rules = rules;
    m_editRules = editRules;
    if (m_rules)
        connect(m_rules, &Rules::WindowRules::changed, this, &ExplanationTips::describeButton);
    describeButton();
}

void ExplanationTips::describeButton()
{
    const QString shortcut
        = m_editRules ? m_editRules->shortcut().toString(QKeySequence::NativeText) : QString();
    const QString rules = m_rules ? rulesText(*m_rules, shortcut) : QString();
    QString tip = m_counts;
    if (!rules.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + rules;
    if (m_form.PushButton1->toolTip() == tip)
        return;
    m_form.PushButton1->setToolTip(tip);
    m_form.PushButton1->setAccessibleDescription(
        tip.isEmpty() ? m_buttonDescription
                      : m_buttonDescription + QStringLiteral(". ")
                + QString(tip).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

void ExplanationTips::finishRun()
{
    m_counts = countsText(listedLines(*m_form.RichTextBox3), listedLines(*m_form.RichTextBox4));
    describeButton();
    // The panes' descriptions follow from the next move of their text cursors: explaining the
    // lines where the cursors stand now would index a document at the end of every run.
    forget();
    m_valid = true;
}

void ExplanationTips::forget()
{
    if (!m_valid)
        return;
    m_valid = false;
    for (int i = 0; i < 2; ++i) {
        m_indexes[i].reset();
        m_nearEquals[i].reset();
        m_explained[i].clear();
    }
    hideExplanation();
    for (RichTextBox *pane : m_descriptions.keys())
        describeCursorLine(pane);
}

const ClosestLine::Index &ExplanationTips::indexOf(int document)
{
    std::unique_ptr<ClosestLine::Index> &index = m_indexes[document - 1];
    if (!index)
        index = std::make_unique<ClosestLine::Index>(m_form.fullTextPane(document)->Text());
    return *index;
}

QString ExplanationTips::explanationAt(RichTextBox *pane, int position)
{
    if (!m_valid || m_form.Comparing || !m_descriptions.contains(pane))
        return {};
    const QTextBlock block = pane->document()->findBlock(position);
    if (!block.isValid())
        return {};
    const int document = documentOf(m_form, pane);
    const QString line = RichTextBox::fromDocumentText(block.text());
    if (isFullText(m_form, pane) && m_rules && m_rules->lastRun()) {
        const Rules::RunRules &run = *m_rules->lastRun();
        const int rule = run.filter().ruleFor(line);
        if (rule >= 0)
            return QStringLiteral("Ignored: the rule \"%1\" takes this line out, so it takes no "
                                  "part in the comparison.")
                .arg(run.rules().rules().at(rule).text());
    }
    if (isFullText(m_form, pane) ? !RedRuns::touches(block) : !block.next().isValid())
        return {};
    QHash<QString, QString> &explained = m_explained[document - 1];
    const auto known = explained.constFind(line);
    if (known != explained.cend())
        return *known;
    const int other = 3 - document;
    QString explanation = LineExplanation::explain(line, other, indexOf(other));
    const QString nearly = nearlyEqual(line, other);
    if (!explanation.isEmpty() && !nearly.isEmpty())
        explanation += QLatin1Char('\n') + nearly;
    if (explained.size() >= kCachedExplanations)
        explained.clear();
    explained.insert(line, explanation);
    return explanation;
}

QString ExplanationTips::nearlyEqual(const QString &line, int otherDocument)
{
    std::unique_ptr<Rules::NearEquals> &index = m_nearEquals[otherDocument - 1];
    if (!index) {
        const Rules::RunRules *run = m_rules ? m_rules->lastRun() : nullptr;
        index = std::make_unique<Rules::NearEquals>(indexOf(otherDocument).text(),
                                                    run ? run->filter() : Rules::LineFilter());
    }
    return index->explain(line, otherDocument);
}

void ExplanationTips::describeCursorLine(RichTextBox *pane)
{
    const QString explanation = explanationAt(pane, pane->textCursor().position());
    const QString wanted = explanation.isEmpty() ? m_descriptions.value(pane) : explanation;
    if (pane->accessibleDescription() != wanted)
        pane->setAccessibleDescription(wanted);
}

bool ExplanationTips::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ToolTip && type != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    auto *pane = qobject_cast<RichTextBox *>(watched);
    const bool onViewport = !pane && watched->parent();
    if (onViewport)
        pane = qobject_cast<RichTextBox *>(watched->parent());
    if (!pane || !m_descriptions.contains(pane))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ToolTip && onViewport)
        return showToolTip(pane, event);
    if (type == QEvent::ContextMenu)
        return showMenu(pane, event);
    return QObject::eventFilter(watched, event);
}

bool ExplanationTips::showToolTip(RichTextBox *pane, QEvent *event)
{
    const auto *help = static_cast<QHelpEvent *>(event);
    QWidget *viewport = pane->viewport();
    const QTextCursor under = pane->cursorForPosition(help->pos());
    const QTextBlock block = under.block();
    // Only over the line's own rows, not in the empty room below the last line.
    QTextCursor first(block);
    QTextCursor last(block);
    last.movePosition(QTextCursor::EndOfBlock);
    const int top = pane->cursorRect(first).top();
    const int bottom = pane->cursorRect(last).bottom();
    QString explanation;
    if (help->pos().y() >= top && help->pos().y() <= bottom)
        explanation = explanationAt(pane, under.position());
    if (explanation.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), toolTipText(explanation), viewport,
                       QRect(0, top, viewport->width(), bottom - top + 1));
    return true;
}

bool ExplanationTips::showMenu(RichTextBox *pane, QEvent *event)
{
    // Only where the pane has its edit menu (start-up turns it on).
    if (pane->contextMenuPolicy() != Qt::DefaultContextMenu)
        return false;
    const auto *request = static_cast<QContextMenuEvent *>(event);
    QWidget *viewport = pane->viewport();
    int position = pane->textCursor().position();
    QPoint at = pane->cursorRect().bottomLeft();
    if (request->reason() == QContextMenuEvent::Mouse) {
        at = viewport->mapFromGlobal(request->globalPos());
        position = pane->cursorForPosition(at).position();
    }
    const QString explanation = explanationAt(pane, position);
    QMenu *menu = pane->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    if (m_editRules)
        menu->addAction(m_editRules);
    QAction *why = menu->addAction(QString::fromLatin1(kMenuEntry));
    why->setEnabled(!explanation.isEmpty());
    const QPointer<RichTextBox> target(pane);
    connect(why, &QAction::triggered, menu, [menu, target, at, explanation] {
        // Once the menu has gone and given the focus back, which would close the tip at once.
        connect(menu, &QObject::destroyed, target, [target, at, explanation] {
            QTimer::singleShot(0, target, [target, at, explanation] {
                target->setAccessibleDescription(explanation);
                QToolTip::showText(target->viewport()->mapToGlobal(at), toolTipText(explanation),
                                   target->viewport());
            });
        });
    });
    menu->popup(request->globalPos());
    return true;
}
