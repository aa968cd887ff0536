#include "compare/difference_travel.h"

#include "compare/red_runs.h"
#include "platform/rich_text_box.h"

#include <QKeyEvent>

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
        if (pane.lineStart(line) < position)
            return pane.lineStart(line);
    }
    return -1;
}

bool DifferenceTravel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() != Qt::Key_F8 || (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier))
        return QObject::eventFilter(watched, event);
    auto *pane = qobject_cast<RichTextBox *>(watched);
    if (!pane)
        return QObject::eventFilter(watched, event);
    const bool forward = modifiers == Qt::NoModifier;
    const bool fullText = pane == m_fullText[0] || pane == m_fullText[1];
    const int from = pane->caretPosition();
    const int target = fullText
        ? (forward ? nextRedRun(*pane, from) : previousRedRun(*pane, from))
        : (forward ? nextListedLine(*pane, from) : previousListedLine(*pane, from));
    if (target >= 0)
        pane->moveCaret(target);
    return true;
}
