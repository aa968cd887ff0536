/*
 * Presents a text pane to screen readers and other assistive tools through Qt's text and editable
 * text interfaces. Each call reads from or acts on the pane, and offsets are positions in the
 * pane's text with the end excluded. boundsAt() finds the character, word, sentence or line around
 * an offset, and the three text...Offset() methods build on it. Changes to the text all go through
 * the pane's replaceText().
 */
#include "platform/store_accessible.h"

#include "platform/rich_text_box.h"
#include "platform/store_layout.h"

#include <QMap>
#include <QTextBoundaryFinder>

StoreAccessible::StoreAccessible(RichTextBox *pane)
    : QAccessibleWidget(pane, QAccessible::EditableText)
{ }

// The cast holds because the constructor accepts nothing but a RichTextBox as the widget.
RichTextBox *StoreAccessible::pane() const { return static_cast<RichTextBox *>(widget()); }

// The caller casts the bare pointer straight back to the interface it asked for. Each base may lie
// at a different address in the object, so the static_cast to that exact base is needed.
void *StoreAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State StoreAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !pane()->isReadOnly();
    state.readOnly = pane()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void StoreAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // The pane has one selection at most, so index 0 is the only valid one; otherwise both offsets
    // stay 0.
    if (selectionIndex != 0 || pane()->SelLength() == 0)
        return;
    *startOffset = pane()->SelStart();
    *endOffset = pane()->SelStart() + pane()->SelLength();
}

int StoreAccessible::selectionCount() const { return pane()->SelLength() > 0 ? 1 : 0; }

// With a single selection there is nothing to add to: the new range takes the place of the old
// one.
void StoreAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void StoreAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        pane()->setSelStart(pane()->caretPosition());
}

// The pane takes a start and a length, so offsets 3 and 8 become start 3 and length 5.
void StoreAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    pane()->setSelStart(startOffset);
    pane()->setSelLength(endOffset - startOffset);
}

int StoreAccessible::cursorPosition() const { return pane()->caretPosition(); }

void StoreAccessible::setCursorPosition(int position) { pane()->moveCaret(position); }

QString StoreAccessible::text(int startOffset, int endOffset) const
{
    // Offsets outside the text give nothing, as Qt's editor gives nothing for them.
    const int length = pane()->textLength();
    // An empty range within the text passes this test and gives an empty string as well.
    if (startOffset < 0 || endOffset > length || startOffset > endOffset)
        return {};
    // As Qt's editor gives its document's text: paragraph ends as line feeds, and the line
    // separators and stand-ins that the document holds.
    return StoreLayout::displayForm(pane()->Text().mid(startOffset, endOffset - startOffset))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

int StoreAccessible::characterCount() const { return pane()->textLength(); }

// Sets the half-open range of the unit that holds the offset, after bringing the offset into the
// text. In "ab\rcd" a line boundary at offset 1 gives 0 to 3, carriage return included; at offset
// 4 it gives 3 to 5, as the last line has none.
void StoreAccessible::boundsAt(int offset, QAccessible::TextBoundaryType boundaryType, int *start,
                               int *end) const
{
    RichTextBox *box = pane();
    const int length = box->textLength();
    offset = qBound(0, offset, length);
    const int line = box->lineAt(offset);
    const int lineStart = box->lineStart(line);
    const int lineEnd = box->lineEnd(line);
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        *start = offset;
        *end = qMin(offset + 1, length);
        return;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        // A line with its carriage return, as a screen reader reads a paragraph.
        *start = lineStart;
        *end = qMin(lineEnd + 1, length);
        return;
    case QAccessible::NoBoundary:
        *start = 0;
        *end = length;
        return;
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        break;
    }
    // Words and sentences are looked for within one line, so the finder works with positions
    // relative to the line's start, and these are shifted back at the end.
    const QString text = box->lineText(line);
    QTextBoundaryFinder finder(boundaryType == QAccessible::WordBoundary
                                   ? QTextBoundaryFinder::Word
                                   : QTextBoundaryFinder::Sentence,
                               text);
    finder.setPosition(offset - lineStart);
    // Remembered because toPreviousBoundary() moves the finder, and the search forward must begin
    // at the same place. For "one two" on a line that starts at 10, offset 15 is position 5: the
    // boundaries 4 and 7 give the range 14 to 17.
    const qsizetype at = finder.position();
    const qsizetype before = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    finder.setPosition(at);
    // This is -1 when no boundary follows, and the range then ends with the line.
    const qsizetype after = finder.toNextBoundary();
    *start = lineStart + int(qMax<qsizetype>(before, 0));
    *end = after < 0 ? lineEnd : lineStart + int(after);
}

QString StoreAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                      int *startOffset, int *endOffset) const
{
    boundsAt(offset, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString StoreAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int *startOffset, int *endOffset) const
{
    int start = 0;
    int end = 0;
    boundsAt(offset, boundaryType, &start, &end);
    // Nothing comes before a unit that starts the text; offsets of -1 with an empty string say so.
    if (start == 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    boundsAt(start - 1, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString StoreAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int *startOffset, int *endOffset) const
{
    int start = 0;
    int end = 0;
    boundsAt(offset, boundaryType, &start, &end);
    if (end >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // The end is excluded from the unit, so it is already the first offset of the next one.
    boundsAt(end, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QRect StoreAccessible::characterRect(int offset) const
{
    // The pane answers in viewport coordinates while accessibility clients expect screen
    // coordinates; offsetAtPoint() converts the other way.
    const QRect rect = pane()->positionRect(offset);
    return QRect(pane()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int StoreAccessible::offsetAtPoint(const QPoint &point) const
{
    return pane()->positionAt(pane()->viewport()->mapFromGlobal(point));
}

// Works by moving the caret to the start of the range, so the caret does not stay where it was.
void StoreAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex);
    pane()->moveCaret(startIndex);
}

// Returns the attributes as "name:value;" pairs and sets the range around the offset over which
// they hold. The range never reaches beyond the offset's line and its carriage return.
QString StoreAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // The attributes that Qt's editor tells of a plain pane: its font, and the colour of the run
    // that holds the offset.
    RichTextBox *box = pane();
    const int length = box->textLength();
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > length)
        return {};
    const int line = box->lineAt(offset);
    const int lineEnd = box->lineEnd(line);
    int start = box->lineStart(line);
    int end = lineEnd;
    QColor colour;
    if (offset >= lineEnd) {
        // A line's carriage return belongs to no run of characters: it has the default format.
        start = lineEnd;
        end = qMin(lineEnd + 1, length);
    } else {
        // Narrows the line to the run that holds the offset, or to the gap between runs; this
        // relies on the runs coming in ascending order. On a line from 0 to 20 with runs 3 to 6
        // and 10 to 12, offset 4 gives 3 to 6 with its colour, and offset 8 gives 6 to 10 with
        // none.
        for (const TextStore::ColourRun &run : box->colourRuns(start, lineEnd)) {
            if (run.end <= offset) {
                start = run.end;
            } else if (run.start <= offset) {
                start = run.start;
                end = run.end;
                colour = run.colour;
                break;
            } else {
                end = run.start;
                break;
            }
        }
    }
    *startOffset = start;
    *endOffset = qMax(end, qMin(offset + 1, length));
    QMap<QString, QString> attributes;
    const QFont font = box->font();
    const QString family = font.families().value(0);
    if (!family.isEmpty())
        attributes[QStringLiteral("font-family")] = QStringLiteral("\"%1\"").arg(family);
    if (const int size = int(font.pointSize()))
        attributes[QStringLiteral("font-size")] = QStringLiteral("%1pt").arg(size);
    attributes[QStringLiteral("font-weight")]
        = QLatin1String(font.weight() > QFont::Normal ? "bold" : "normal");
    attributes[QStringLiteral("font-style")]
        = QLatin1String(font.style() == QFont::StyleItalic        ? "italic"
                            : font.style() == QFont::StyleOblique ? "oblique"
                                                                  : "normal");
    attributes[QStringLiteral("text-position")] = QStringLiteral("baseline");
    attributes[QStringLiteral("text-align")] = QStringLiteral("left");
    // The colour stays invalid outside a run, and the attribute is then left out.
    if (colour.isValid())
        attributes[QStringLiteral("color")] = QStringLiteral("rgb(%1,%2,%3)")
                                                  .arg(colour.red())
                                                  .arg(colour.green())
                                                  .arg(colour.blue());
    // The map is sorted by key, so the same attributes give the same string each time.
    QString result;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        result += it.key() + QLatin1Char(':') + it.value() + QLatin1Char(';');
    return result;
}

// The pane's replaceText() takes a position and a count: deleting 3 to 8 replaces five characters
// with nothing, and insertText() replaces none.
void StoreAccessible::deleteText(int startOffset, int endOffset)
{
    pane()->replaceText(startOffset, endOffset - startOffset, QString());
}

void StoreAccessible::insertText(int offset, const QString &text)
{
    pane()->replaceText(offset, 0, text);
}

void StoreAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    pane()->replaceText(startOffset, endOffset - startOffset, text);
}
