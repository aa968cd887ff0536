#include "compare/difference_travel.h"

#include "compare/red_runs.h"
#include "platform/rich_text_box.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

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

int DifferenceTravel::nextRedRun(const QTextDocument &document, int position)
{
    for (QTextBlock block = document.findBlock(qMax(position, 0)); block.isValid();
         block = block.next()) {
        for (const int start : RedRuns::startsIn(block)) {
            if (start > position)
                return start;
        }
    }
    return -1;
}

int DifferenceTravel::previousRedRun(const QTextDocument &document, int position)
{
    for (QTextBlock block = document.findBlock(qMax(position, 0)); block.isValid();
         block = block.previous()) {
        const std::vector<int> starts = RedRuns::startsIn(block);
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            if (*it < position)
                return *it;
        }
    }
    return -1;
}

int DifferenceTravel::nextListedLine(const QTextDocument &document, int position)
{
    const QTextBlock next = document.findBlock(qMax(position, 0)).next();
    return next.isValid() && next.next().isValid() ? next.position() : -1;
}

int DifferenceTravel::previousListedLine(const QTextDocument &document, int position)
{
    QTextBlock block = document.findBlock(qMax(position, 0));
    if (block.isValid() && !block.next().isValid())
        block = block.previous(); // the empty line after the last carriage return
    for (; block.isValid(); block = block.previous()) {
        if (block.position() < position)
            return block.position();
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
    const QTextDocument &document = *pane->document();
    const int from = pane->textCursor().position();
    const int target = fullText
        ? (forward ? nextRedRun(document, from) : previousRedRun(document, from))
        : (forward ? nextListedLine(document, from) : previousListedLine(document, from));
    if (target >= 0) {
        QTextCursor cursor(pane->document());
        cursor.setPosition(target);
        pane->setTextCursor(cursor);
        pane->ensureCursorVisible();
    }
    return true;
}
