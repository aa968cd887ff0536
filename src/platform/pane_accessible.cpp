#include "platform/pane_accessible.h"

#include "platform/rich_text_box.h"
#include "platform/store_layout.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QMap>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace {

// Changes of more characters than this are not sent to assistive technology as text: a screen
// reader reads the text itself, and a message that size would not pass the accessibility bus.
constexpr int kLongestAnnouncedChange = 1 << 20;
// How far around an offset a character or a word of the store's text is looked for.
constexpr int kStretch = 1 << 12;

} // namespace

PaneAccessible::PaneAccessible(RichTextBox *pane)
    : QAccessibleWidget(pane, QAccessible::EditableText)
{ }

void PaneAccessible::announceChange(QObject *pane, int position, int removed,
                                    const QString &inserted)
{
    if (!QAccessible::isActive() || removed > kLongestAnnouncedChange
        || inserted.size() > kLongestAnnouncedChange || (removed == 0 && inserted.isEmpty()))
        return;
    // The removed characters are gone; their number is told, as Qt's editor tells it.
    const QString old(removed, QLatin1Char(' '));
    if (removed == 0) {
        QAccessibleTextInsertEvent event(pane, position, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(pane, position, old);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(pane, position, old, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

RichTextBox *PaneAccessible::pane() const { return static_cast<RichTextBox *>(widget()); }

void *PaneAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State PaneAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !pane()->isReadOnly();
    state.readOnly = pane()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void PaneAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || pane()->SelLength() == 0)
        return;
    *startOffset = pane()->SelStart();
    *endOffset = pane()->SelStart() + pane()->SelLength();
}

int PaneAccessible::selectionCount() const { return pane()->SelLength() > 0 ? 1 : 0; }

void PaneAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void PaneAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        pane()->setSelStart(pane()->caretPosition());
}

void PaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // A selection made backwards is the same range of characters.
    pane()->setSelStart(std::min(startOffset, endOffset));
    pane()->setSelLength(std::abs(endOffset - startOffset));
}

int PaneAccessible::cursorPosition() const { return pane()->caretPosition(); }

void PaneAccessible::setCursorPosition(int position) { pane()->moveCaret(position); }

QString PaneAccessible::text(int startOffset, int endOffset) const
{
    // Offsets outside the text give nothing, as Qt's editor gives nothing for them.
    RichTextBox *box = pane();
    const int length = box->textLength();
    if (startOffset < 0 || endOffset > length || startOffset > endOffset)
        return {};
    // As Qt's editor gives its document's text: paragraph ends as line feeds, and the line
    // separators and stand-ins that the document holds.
    if (!box->holdsStore()) {
        QTextCursor cursor(box->document());
        cursor.setPosition(startOffset);
        cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
        return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    return StoreLayout::displayForm(box->Text().mid(startOffset, endOffset - startOffset))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

int PaneAccessible::characterCount() const { return pane()->textLength(); }

namespace {

// The piece of a boundary kind around a text cursor's position, as Qt's editor finds it for
// assistive technology: by the cursor's own moves, so that words, characters and lines are those
// of the cursor keys.
std::pair<int, int> boundsAround(const QTextCursor &at, QAccessible::TextBoundaryType boundaryType)
{
    QTextCursor cursor = at;
    std::pair<int, int> bounds;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        bounds.first = cursor.position();
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        bounds.second = cursor.position();
        break;
    case QAccessible::WordBoundary:
        cursor.movePosition(QTextCursor::StartOfWord);
        bounds.first = cursor.position();
        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        bounds.second = cursor.position();
        break;
    case QAccessible::SentenceBoundary: {
        // The cursor has no move by sentence: the sentence is found within the paragraph.
        cursor.movePosition(QTextCursor::StartOfBlock);
        bounds.first = cursor.position();
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        bounds.second = cursor.position();
        const int within = at.position() - bounds.first;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, cursor.selectedText());
        finder.setPosition(within);
        int previous = within;
        if (!(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            previous = int(finder.toPreviousBoundary());
        const int next = int(finder.toNextBoundary());
        if (next != -1)
            bounds.second = bounds.first + next;
        if (previous != -1)
            bounds.first += previous;
        break;
    }
    case QAccessible::LineBoundary:
        cursor.movePosition(QTextCursor::StartOfLine);
        bounds.first = cursor.position();
        cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        bounds.second = cursor.position();
        break;
    case QAccessible::ParagraphBoundary:
        cursor.movePosition(QTextCursor::StartOfBlock);
        bounds.first = cursor.position();
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        bounds.second = cursor.position();
        break;
    case QAccessible::NoBoundary:
        cursor.movePosition(QTextCursor::End);
        bounds = {0, cursor.position()};
        break;
    }
    return bounds;
}

} // namespace

void PaneAccessible::boundsAt(int offset, QAccessible::TextBoundaryType boundaryType, int *start,
                              int *end) const
{
    RichTextBox *box = pane();
    const int length = box->textLength();
    offset = qBound(0, offset, length);
    if (!box->holdsStore()) {
        QTextCursor cursor(box->document());
        cursor.setPosition(offset);
        std::tie(*start, *end) = boundsAround(cursor, boundaryType);
        return;
    }
    if (boundaryType == QAccessible::NoBoundary) {
        *start = 0;
        *end = length;
        return;
    }
    // A line of a wrapped paragraph is taken as the paragraph, which the store lays out only on
    // screen.
    const int line = box->lineAt(offset);
    const int lineStart = box->lineStart(line);
    const int lineEnd = box->lineEnd(line);
    if (boundaryType == QAccessible::LineBoundary
        || boundaryType == QAccessible::ParagraphBoundary) {
        *start = lineStart;
        *end = lineEnd;
        return;
    }
    if (boundaryType == QAccessible::CharBoundary && offset == lineEnd) {
        *start = offset;
        *end = qMin(offset + 1, length);
        return;
    }
    // The stretch of the paragraph around the offset, alone in a document of its own, gives the
    // same moves; a stretch and not the whole, for a paragraph may be a million characters long.
    // A sentence is looked for in the whole paragraph.
    const bool whole = boundaryType == QAccessible::SentenceBoundary;
    const int from = whole ? lineStart : qMax(lineStart, offset - kStretch);
    const int to = whole ? lineEnd : qMin(lineEnd, offset + kStretch);
    QTextDocument stretch;
    stretch.setPlainText(StoreLayout::displayForm(box->Text().mid(from, to - from)));
    QTextCursor cursor(&stretch);
    cursor.setPosition(offset - from);
    const auto [first, second] = boundsAround(cursor, boundaryType);
    *start = from + first;
    *end = from + second;
}

QString PaneAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                     int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const int length = characterCount();
    if (offset == -1)
        offset = length;
    else if (offset == -2)
        offset = cursorPosition();
    if (offset < 0 || offset > length)
        return {};
    // At the end of the text, the piece before it.
    if (offset == length && offset > 0)
        --offset;
    boundsAt(offset, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString PaneAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > characterCount())
        return {};
    int start = 0;
    int end = 0;
    boundsAt(offset, boundaryType, &start, &end);
    if (start == 0)
        return {};
    boundsAt(start - 1, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString PaneAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > characterCount())
        return {};
    int start = 0;
    int end = 0;
    boundsAt(offset, boundaryType, &start, &end);
    if (end >= characterCount())
        return {};
    boundsAt(end, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QRect PaneAccessible::characterRect(int offset) const
{
    // The character's own box: from the caret's place before it, as wide as the character, in
    // the row that shows it, in screen coordinates.
    RichTextBox *box = pane();
    if (offset < 0 || offset >= box->textLength())
        return {};
    const QRect caret = box->positionRect(offset);
    int start = 0;
    int end = 0;
    const QFontMetrics metrics(formatAt(offset, &start, &end).font());
    // A line's end shows nothing; its box is a space wide, so that a point just after a line's
    // last character finds the line's end.
    QString character = text(offset, offset + 1);
    if (character == QLatin1String("\n") || character == QChar(QChar::LineSeparator))
        character = QStringLiteral(" ");
    const QRect rect(caret.x(), caret.y(), metrics.horizontalAdvance(character), caret.height());
    return QRect(box->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int PaneAccessible::offsetAtPoint(const QPoint &point) const
{
    // The character whose box holds the point; none (-1) outside the text's characters.
    RichTextBox *box = pane();
    const QPoint local = box->viewport()->mapFromGlobal(point);
    if (!box->viewport()->rect().contains(local))
        return -1;
    // The caret's place nearest to the point stands before or after the character under it.
    const int nearest = box->positionAt(local);
    for (const int offset : {nearest, nearest - 1}) {
        if (characterRect(offset).contains(point))
            return offset;
    }
    return -1;
}

void PaneAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex);
    pane()->moveCaret(startIndex);
}

QTextCharFormat PaneAccessible::formatAt(int offset, int *startOffset, int *endOffset) const
{
    RichTextBox *box = pane();
    const int length = box->textLength();
    const int line = box->lineAt(offset);
    const int lineEnd = box->lineEnd(line);
    int start = box->lineStart(line);
    int end = lineEnd;
    QTextCharFormat format;
    if (!box->holdsStore()) {
        // The fragment of the document that holds the offset, as Qt's editor tells its format;
        // a paragraph's end has the format of the paragraph.
        const QTextBlock block = box->document()->findBlock(offset);
        format = block.charFormat();
        start = lineEnd;
        end = qMin(lineEnd + 1, length);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.contains(offset)) {
                format = fragment.charFormat();
                start = fragment.position();
                end = fragment.position() + fragment.length();
                break;
            }
        }
        format.setFont(format.font().resolve(box->document()->defaultFont()));
    } else {
        format.setFont(box->font());
        if (offset >= lineEnd) {
            // A line's carriage return belongs to no run of characters: it has the default
            // format.
            start = lineEnd;
            end = qMin(lineEnd + 1, length);
        } else {
            for (const TextStore::ColourRun &run : box->colourRuns(start, lineEnd)) {
                if (run.end <= offset) {
                    start = run.end;
                } else if (run.start <= offset) {
                    start = run.start;
                    end = run.end;
                    format.setForeground(run.colour);
                    break;
                } else {
                    end = run.start;
                    break;
                }
            }
        }
    }
    *startOffset = start;
    *endOffset = qMax(end, qMin(offset + 1, length));
    return format;
}

QString PaneAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // The attributes that Qt's editor tells of a pane: the font and colour of the run that holds
    // the offset, and its paragraph's alignment.
    RichTextBox *box = pane();
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > box->textLength())
        return {};
    const QTextCharFormat format = formatAt(offset, startOffset, endOffset);
    QMap<QString, QString> attributes;
    const QFont font = format.font();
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
    const QTextCharFormat::VerticalAlignment place = format.verticalAlignment();
    attributes[QStringLiteral("text-position")]
        = QLatin1String(place == QTextCharFormat::AlignSubScript         ? "sub"
                            : place == QTextCharFormat::AlignSuperScript ? "super"
                                                                         : "baseline");
    const auto rgb = [](const QColor &colour) {
        return QStringLiteral("rgb(%1,%2,%3)")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue());
    };
    if (format.background().style() == Qt::SolidPattern)
        attributes[QStringLiteral("background-color")] = rgb(format.background().color());
    if (format.foreground().style() == Qt::SolidPattern)
        attributes[QStringLiteral("color")] = rgb(format.foreground().color());
    Qt::Alignment alignment = Qt::AlignLeft;
    if (!box->holdsStore())
        alignment = box->document()->findBlock(offset).blockFormat().alignment();
    attributes[QStringLiteral("text-align")]
        = QLatin1String((alignment & Qt::AlignJustify)       ? "justify"
                            : (alignment & Qt::AlignHCenter) ? "center"
                            : (alignment & Qt::AlignRight)   ? "right"
                                                             : "left");
    QString result;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        result += it.key() + QLatin1Char(':') + it.value() + QLatin1Char(';');
    return result;
}
void PaneAccessible::deleteText(int startOffset, int endOffset)
{
    pane()->replaceText(startOffset, endOffset - startOffset, QString());
}

void PaneAccessible::insertText(int offset, const QString &text)
{
    pane()->replaceText(offset, 0, text);
}

void PaneAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    pane()->replaceText(startOffset, endOffset - startOffset, text);
}
