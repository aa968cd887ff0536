#include "compare/explanation_tips.h"

#include "compare/red_runs.h"
#include "compare/run_explanations.h"
#include "platform/rich_text_box.h"
#include "rules/window_rules.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <future>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A run of explanations of many different lines is not kept whole: the cache starts again.
constexpr qsizetype kCachedExplanations = 1024;

constexpr const char *kToolTipStart = "<p style=\"white-space:pre\">";

// A difference pane lists its lines each followed by a carriage return: the empty line after the
// last lists nothing.
int listedLines(const RichTextBox &pane) { return pane.lineCount() - 1; }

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

// The worker yields to the window's thread: on a busy machine the threads of one program share
// its time, and the window must keep turning (Qt's thread priorities do nothing here).
void yieldToTheWindow()
{
    thread_local const bool lowered = ::setpriority(PRIO_PROCESS, pid_t(::gettid()), 10) == 0;
    Q_UNUSED(lowered);
}

} // namespace

// The explanations of one run, made once and then used by one thread only: the worker's, or the
// window's for small documents.
struct ExplanationTips::Run
{
    std::unique_ptr<const RunExplanations> explanations;
    bool answeredAtOnce = false;

    void build(const QString (&texts)[2], const Rules::LineFilter &filter)
    {
        explanations = std::make_unique<const RunExplanations>(texts[0], texts[1], filter);
    }
    QString explain(const QString &line, int document) const
    {
        return explanations->explain(line, document);
    }
};

ExplanationTips::ExplanationTips(QObject *parent, const Panes &panes,
                                 std::function<bool()> comparing)
    : QObject(parent)
    , m_panes(panes)
    , m_comparing(std::move(comparing))
    , m_buttonDescription(panes.findDifferences->accessibleDescription())
{
    // One thread: the index is built before the explanations asked for after it.
    m_worker.setMaxThreadCount(1);
    for (int i = 0; i < 2; ++i) {
        for (RichTextBox *pane : {m_panes.fullText[i], m_panes.differences[i]}) {
            m_descriptions.insert(pane, pane->accessibleDescription());
            pane->installEventFilter(this);
            pane->viewport()->installEventFilter(this);
            // Any change but the run's own makes the run's explanations stale.
            connect(pane, &RichTextBox::contentsChange, this, [this] {
                if (!m_comparing())
                    forget();
            });
            connect(pane, &QPlainTextEdit::cursorPositionChanged, this,
                    [this, pane] { describeCursorLine(pane); });
        }
    }
}

ExplanationTips::~ExplanationTips()
{
    m_worker.clear();
    m_worker.waitForDone();
}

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
    QPushButton *button = m_panes.findDifferences;
    const QString shortcut
        = m_editRules ? m_editRules->shortcut().toString(QKeySequence::NativeText) : QString();
    const QString rules = m_rules ? rulesText(*m_rules, shortcut) : QString();
    QString tip = m_counts;
    if (!rules.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + rules;
    if (button->toolTip() == tip)
        return;
    button->setToolTip(tip);
    button->setAccessibleDescription(
        tip.isEmpty() ? m_buttonDescription
                      : m_buttonDescription + QStringLiteral(". ")
                + QString(tip).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

bool ExplanationTips::isFullText(const RichTextBox *pane) const
{
    return pane == m_panes.fullText[0] || pane == m_panes.fullText[1];
}

int ExplanationTips::documentOf(const RichTextBox *pane) const
{
    return pane == m_panes.fullText[0] || pane == m_panes.differences[0] ? 1 : 2;
}

void ExplanationTips::finishRun()
{
    m_counts
        = countsText(listedLines(*m_panes.differences[0]), listedLines(*m_panes.differences[1]));
    describeButton();
    forget();
    // The documents' indexes are built now, while the reader looks at the result: off this
    // thread, unless they are small.
    // A large pane hands its text over shared, not copied.
    const QString texts[2] = {m_panes.fullText[0]->Text(), m_panes.fullText[1]->Text()};
    const Rules::RunRules *rules = m_rules ? m_rules->lastRun() : nullptr;
    const Rules::LineFilter filter = rules ? rules->filter() : Rules::LineFilter();
    m_run = std::make_shared<Run>();
    if (texts[0].size() + texts[1].size() <= kAnsweredAtOnce) {
        m_run->build(texts, filter);
        m_run->answeredAtOnce = true;
    } else {
        // Before any explanation, whenever that was asked for.
        m_worker.start(
            [run = m_run, texts, filter] {
                yieldToTheWindow();
                run->build(texts, filter);
            },
            std::numeric_limits<int>::max());
    }
    // The panes' descriptions follow from the next move of their text cursors: explaining the
    // lines where the cursors stand now would explain lines nobody asked about.
    m_valid = true;
}

void ExplanationTips::forget()
{
    if (!m_valid)
        return;
    m_valid = false;
    m_run.reset();
    // What the worker has not begun is no longer wanted.
    m_worker.clear();
    for (int i = 0; i < 2; ++i) {
        m_explained[i].clear();
        m_waiting[i].clear();
    }
    m_toolTip = {};
    hideExplanation();
    for (RichTextBox *pane : m_descriptions.keys())
        describeCursorLine(pane);
}

std::optional<ExplanationTips::Line> ExplanationTips::explainableLine(RichTextBox *pane,
                                                                      int position) const
{
    if (!m_valid || m_comparing() || !m_descriptions.contains(pane))
        return std::nullopt;
    if (position < 0 || position > pane->textLength())
        return std::nullopt;
    const int lineNumber = pane->lineAt(position);
    Line line {documentOf(pane), pane->lineText(lineNumber), {}};
    if (isFullText(pane) && m_rules && m_rules->lastRun()) {
        const Rules::RunRules &run = *m_rules->lastRun();
        const int rule = run.filter().ruleFor(line.text);
        if (rule >= 0) {
            line.ignored = RunExplanations::ignoredExplanation(run.rules(), rule);
            return line;
        }
    }
    if (isFullText(pane) ? !RedRuns::touches(*pane, lineNumber)
                         : lineNumber + 1 == pane->lineCount())
        return std::nullopt;
    return line;
}

QString ExplanationTips::explanationAt(RichTextBox *pane, int position)
{
    const std::optional<Line> line = explainableLine(pane, position);
    if (!line)
        return {};
    if (!line->ignored.isEmpty())
        return line->ignored;
    const auto known = m_explained[line->document - 1].constFind(line->text);
    if (known != m_explained[line->document - 1].cend())
        return *known;
    QString explanation;
    if (m_run->answeredAtOnce) {
        explanation = m_run->explain(line->text, line->document);
    } else {
        // On the worker, which alone uses a large run's indexes: next after the index.
        std::promise<QString> promise;
        std::future<QString> answer = promise.get_future();
        m_worker.start(
            [&promise, run = m_run, line = *line] {
                promise.set_value(run->explain(line.text, line.document));
            },
            std::numeric_limits<int>::max() - 1);
        explanation = answer.get();
    }
    deliver(*line, explanation);
    return explanation;
}

bool ExplanationTips::requestExplanation(RichTextBox *pane, int position, Explained done)
{
    const std::optional<Line> line = explainableLine(pane, position);
    if (!line) {
        done({});
        return true;
    }
    if (!line->ignored.isEmpty()) {
        done(line->ignored);
        return true;
    }
    const auto known = m_explained[line->document - 1].constFind(line->text);
    if (known != m_explained[line->document - 1].cend()) {
        done(*known);
        return true;
    }
    if (m_run->answeredAtOnce) {
        const QString explanation = m_run->explain(line->text, line->document);
        deliver(*line, explanation);
        done(explanation);
        return true;
    }
    std::vector<Explained> &waiting = m_waiting[line->document - 1][line->text];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1)
        return false;
    // The latest request first: a reader who holds F8 or sweeps the pointer over many lines waits
    // only for the line where they stopped.
    m_order = m_order == std::numeric_limits<int>::max() - 2 ? 0 : m_order + 1;
    m_worker.start(
        [this, run = m_run, line = *line] {
            yieldToTheWindow();
            const QString explanation = run->explain(line.text, line.document);
            QMetaObject::invokeMethod(
                this,
                [this, run, line, explanation] {
                    // Unless the run's explanations have been withdrawn in the meantime.
                    if (m_valid && run == m_run)
                        deliver(line, explanation);
                },
                Qt::QueuedConnection);
        },
        m_order);
    return false;
}

void ExplanationTips::deliver(const Line &line, const QString &explanation)
{
    QHash<QString, QString> &explained = m_explained[line.document - 1];
    if (explained.size() >= kCachedExplanations)
        explained.clear();
    explained.insert(line.text, explanation);
    const std::vector<Explained> waiting = m_waiting[line.document - 1].take(line.text);
    for (const Explained &done : waiting)
        done(explanation);
}

void ExplanationTips::setDescription(RichTextBox *pane, const QString &explanation)
{
    const QString wanted = explanation.isEmpty() ? m_descriptions.value(pane) : explanation;
    if (pane->accessibleDescription() != wanted)
        pane->setAccessibleDescription(wanted);
}

void ExplanationTips::describeCursorLine(RichTextBox *pane)
{
    const int line = pane->lineAt(pane->caretPosition());
    const QPointer<RichTextBox> target(pane);
    const bool atOnce = requestExplanation(
        pane, pane->caretPosition(), [this, target, line](const QString &explanation) {
            // Unless the cursor has moved on, and asked for its new line itself.
            if (target && target->lineAt(target->caretPosition()) == line)
                setDescription(target, explanation);
        });
    // Meanwhile the pane says what it is, not what the line before was.
    if (!atOnce)
        setDescription(pane, QString());
}

bool ExplanationTips::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Leave || type == QEvent::MouseMove) {
        withdrawToolTip(watched, event);
        return QObject::eventFilter(watched, event);
    }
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

void ExplanationTips::withdrawToolTip(QObject *viewport, QEvent *event)
{
    // A tip still being worked out is not shown once the pointer has left its line.
    if (!m_toolTip.request || !m_toolTip.pane || viewport != m_toolTip.pane->viewport())
        return;
    if (event->type() == QEvent::Leave
        || !m_toolTip.rows.contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
        m_toolTip.request = 0;
}

bool ExplanationTips::showToolTip(RichTextBox *pane, QEvent *event)
{
    const auto *help = static_cast<QHelpEvent *>(event);
    QWidget *viewport = pane->viewport();
    const int under = pane->positionAt(help->pos());
    const int line = pane->lineAt(under);
    // Only over the line's own rows, not in the empty room below the last line.
    const int top = pane->positionRect(pane->lineStart(line)).top();
    const int bottom = pane->positionRect(pane->lineEnd(line)).bottom();
    const bool onLine = help->pos().y() >= top && help->pos().y() <= bottom;
    m_toolTip = {};
    if (!onLine || !explainableLine(pane, under)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const int request = ++m_requests;
    m_toolTip
        = {pane, help->globalPos(), QRect(0, top, viewport->width(), bottom - top + 1), request};
    requestExplanation(pane, under, [this, request](const QString &explanation) {
        if (m_toolTip.request != request || !m_toolTip.pane)
            return;
        m_toolTip.request = 0;
        if (explanation.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(m_toolTip.globalPos, toolTipText(explanation),
                               m_toolTip.pane->viewport(), m_toolTip.rows);
    });
    return true;
}

bool ExplanationTips::showMenu(RichTextBox *pane, QEvent *event)
{
    // Only where the pane has its edit menu (start-up turns it on).
    if (pane->contextMenuPolicy() != Qt::DefaultContextMenu)
        return false;
    const auto *request = static_cast<QContextMenuEvent *>(event);
    QWidget *viewport = pane->viewport();
    int position = pane->caretPosition();
    QPoint at = pane->positionRect(position).bottomLeft();
    if (request->reason() == QContextMenuEvent::Mouse) {
        at = viewport->mapFromGlobal(request->globalPos());
        position = pane->positionAt(at);
    }
    QMenu *menu = pane->createEditMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addActions(m_moreActions);
    if (m_editRules)
        menu->addAction(m_editRules);
    QAction *why = menu->addAction(QString::fromLatin1(kMenuEntry));
    why->setEnabled(explainableLine(pane, position).has_value());
    const QPointer<RichTextBox> target(pane);
    connect(why, &QAction::triggered, menu, [this, menu, target, at, position] {
        // Once the menu has gone and given the focus back, which would close the tip at once.
        connect(menu, &QObject::destroyed, target, [this, target, at, position] {
            QTimer::singleShot(0, target, [this, target, at, position] {
                requestExplanation(target, position, [target, at](const QString &explanation) {
                    if (!target || explanation.isEmpty())
                        return;
                    target->setAccessibleDescription(explanation);
                    QToolTip::showText(target->viewport()->mapToGlobal(at),
                                       toolTipText(explanation), target->viewport());
                });
            });
        });
        // Chosen through the accessibility bus, the entry leaves its menu open.
        menu->close();
    });
    menu->popup(request->globalPos());
    return true;
}
