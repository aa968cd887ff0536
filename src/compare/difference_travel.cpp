/*
 * Moves the caret from one difference to the next on F8 and Shift+F8. An event filter on the four
 * panes catches the key, and target() picks the search: red runs in a full-text pane, line starts
 * in the others. A position found goes to showWholeLine(); where there is none, the press only
 * records the pane and direction, and the key's release shows the tip. travel() runs the same
 * search without a key, so it can show the tip at once.
 */
#include "compare/difference_travel.h"

#include "compare/red_runs.h"
#include "platform/rich_text_box.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>

DifferenceTravel::DifferenceTravel(QObject *parent, const std::array<RichTextBox *, 2> &fullText,
                                   const std::array<RichTextBox *, 2> &differences)
    : QObject(parent)
    , m_fullText(fullText)
{
    for (int i = 0; i < 2; ++i) {
        fullText[std::size_t(i)]->installEventFilter(this);
        differences[std::size_t(i)]->installEventFilter(this);
    }
}

int DifferenceTravel::nextRedRun(const RichTextBox &pane, int position)
{
    // The caret's own line is searched too, as a further run may start on it: from 3, with runs at
    // 3 and 9, the answer is 9. Only the line lookup is clamped, so position -1 still finds a run
    // at 0.
    for (int line = pane.lineAt(qMax(position, 0)); line < pane.lineCount(); ++line) {
        for (const int start : RedRuns::startsIn(pane, line)) {
            if (start > position)
                return start;
        }
    }
    return -1;
}

int DifferenceTravel::previousRedRun(const RichTextBox &pane, int position)
{
    for (int line = pane.lineAt(qMax(position, 0)); line >= 0; --line) {
        const std::vector<int> starts = RedRuns::startsIn(pane, line);
        // Backwards, so that the nearest run comes first; this relies on startsIn() giving
        // ascending positions.
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            if (*it < position)
                return *it;
        }
    }
    return -1;
}

int DifferenceTravel::nextListedLine(const RichTextBox &pane, int position)
{
    const int next = pane.lineAt(qMax(position, 0)) + 1;
    return next + 1 < pane.lineCount() ? pane.lineStart(next) : -1;
}

int DifferenceTravel::previousListedLine(const RichTextBox &pane, int position)
{
    int line = pane.lineAt(qMax(position, 0));
    if (line + 1 == pane.lineCount())
        --line; // the empty line after the last carriage return
    for (; line >= 0; --line) {
        // From the middle of a line this is that line's own start; from its start, the line
        // before.
        if (pane.lineStart(line) < position)
            return pane.lineStart(line);
    }
    return -1;
}

QString DifferenceTravel::endText(bool forward)
{
    return forward ? QStringLiteral("No more differences below.")
                   : QStringLiteral("No more differences above.");
}

void DifferenceTravel::showWholeLine(RichTextBox &pane, int position)
{
    pane.moveCaret(position);
    // The caret's own row is in view now; the rows of its line below it come up one at a time,
    // as long as the line's start stays in view. Both storages count the scroll bar in rows. The
    // caret moves once, so that assistive technology hears one move.
    const int line = pane.lineAt(position);
    const int start = pane.lineStart(line);
    const int end = pane.lineEnd(line);
    const int height = pane.viewport()->height();
    QScrollBar *bar = pane.verticalScrollBar();
    // The rectangles move with each scroll step, so they are read again on every pass.
    while (bar->value() < bar->maximum() && pane.positionRect(end).bottom() >= height) {
        const QRect first = pane.positionRect(start);
        // One more row would push the line's start out of view: with rows 16 high, a top of 10
        // stops here and a top of 16 still scrolls.
        if (first.top() - first.height() < 0)
            break;
        bar->setValue(bar->value() + 1);
    }
}

bool DifferenceTravel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag does not count as a modifier; Ctrl or Alt with F8 is passed on.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() != Qt::Key_F8 || (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier))
        return QObject::eventFilter(watched, event);
    auto *pane = qobject_cast<RichTextBox *>(watched);
    if (!pane)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyRelease) {
        // A tip shown at the press would go at this release.
        if (pane == m_endReached && !key->isAutoRepeat()) {
            // Cleared first, so one press at the end gives one tip. A held key's repeated releases
            // do not get here.
            m_endReached = nullptr;
            showEnd(*pane, m_endForward);
        }
        return true;
    }
    const bool forward = modifiers == Qt::NoModifier;
    const int to = target(*pane, forward);
    if (to >= 0) {
        // A move that succeeds cancels a tip still waiting for the release.
        m_endReached = nullptr;
        showWholeLine(*pane, to);
    } else {
        m_endReached = pane;
        m_endForward = forward;
    }
    return true;
}

int DifferenceTravel::target(const RichTextBox &pane, bool forward) const
{
    const bool fullText = &pane == m_fullText[0] || &pane == m_fullText[1];
    const int from = pane.caretPosition();
    return fullText ? (forward ? nextRedRun(pane, from) : previousRedRun(pane, from))
                    : (forward ? nextListedLine(pane, from) : previousListedLine(pane, from));
}

void DifferenceTravel::showEnd(RichTextBox &pane, bool forward)
{
    const QRect caret = pane.positionRect(pane.caretPosition());
    QToolTip::showText(pane.viewport()->mapToGlobal(caret.bottomLeft()), endText(forward),
                       pane.viewport());
}

void DifferenceTravel::travel(RichTextBox &pane, bool forward)
{
    // Otherwise a later release of F8 could show a second tip.
    m_endReached = nullptr;
    const int to = target(pane, forward);
    if (to >= 0)
        showWholeLine(pane, to);
    else
        showEnd(pane, forward);
}
