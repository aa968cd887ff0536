/*
 * Shows and edits a text held in a TextStore inside the viewport of a QPlainTextEdit, laid out in
 * units through StoreLayout. A text change goes to the store first, then to the layout, then to
 * the caret, the top of the screen and the scroll bars, and is announced last, so that listeners
 * find these in step. The top of the screen is a unit and a line within it, while the scroll bar
 * counts lines through the whole text; setTop, scrolled and syncScrollBars keep the two together.
 * Keys, mouse, input methods, clipboard and drops end in setCaret, insertTyped or removeRange.
 * Painting and hit testing walk from the top unit, so their cost follows the screen and not the
 * length of the text.
 */
#include "platform/store_view.h"

#include "platform/pane_accessible.h"
#include "platform/store_clipboard.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A unit this far or further from the top of the screen is not laid out to find its place.
constexpr int kReachInScreens = 2;
// The top that unitTop gives for a unit out of reach. Callers need just the side it lies on, and
// the value still fits an int when positionRect rounds it to whole pixels.
constexpr qreal kFar = 1e9;

// What Qt's text cursor takes as a character that ends a word when it selects one.
bool separatesWords(QChar c)
{
    // An underscore is not in the list, so foo_bar is one word while foo-bar is two. Blanks are
    // not listed either; wordAt tests them with isSpace.
    switch (c.unicode()) {
    case '.':
    case ',':
    case '?':
    case '!':
    case '@':
    case '#':
    case '$':
    case ':':
    case ';':
    case '-':
    case '<':
    case '>':
    case '[':
    case ']':
    case '(':
    case ')':
    case '{':
    case '}':
    case '=':
    case '/':
    case '+':
    case '%':
    case '&':
    case '^':
    case '*':
    case '\'':
    case '"':
    case '`':
    case '~':
    case '|':
    case '\\':
        return true;
    default:
        return false;
    }
}

// Text typed or pasted as Qt's text cursor inserts it: every kind of line end, a paragraph
// separator and the two frame marks start a new paragraph (a carriage return in pane text); a
// line separator is a line feed.
QString asPaneText(const QString &typed)
{
    QString text;
    // A typed character gives at most one character of pane text, so this size is enough.
    text.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        // Without this a Windows line end would start two paragraphs: the four characters a, CR,
        // LF, b become the three characters a, CR, b.
        if (c == QLatin1Char('\r') && i + 1 < typed.size() && typed.at(i + 1) == QLatin1Char('\n'))
            continue; // the line feed that follows ends the paragraph
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator
            || c == QChar(0xFDD0) || c == QChar(0xFDD1))
            text += QLatin1Char('\r');
        else if (c == QChar::LineSeparator)
            text += QLatin1Char('\n');
        else
            text += c;
    }
    return text;
}

// Whether a key gives text to insert, as Qt's editors judge it.
bool isTextInput(const QKeyEvent *event)
{
    // The first character, or the surrogate pair at the start, decides for the whole text of the
    // key.
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    // Format characters, such as a zero width joiner, come before the modifier test because they
    // may be typed with Ctrl+Shift held.
    if (c.category() == QChar::Other_Format)
        return true;
    // The modifiers are compared whole, not tested bit by bit: Ctrl+Alt, which is how AltGr can
    // arrive, passes on to the tests below and can still type a character.
    if (event->modifiers() == Qt::ControlModifier
        || event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse)
        return true;
    // Half of a surrogate pair does not count as printable on its own, so a character beyond the
    // 16-bit range needs this test of both halves.
    if (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return true;
    // Tab is a control character and fails isPrint, yet it is text here. The other control
    // characters give none; Return and Backspace have their own branches in keyPress.
    return c == QLatin1Char('\t');
}

} // namespace

// The pane becomes the QObject parent and so deletes the view with itself. The layout is built on
// the view's own store, and gets its first format here before a unit is asked for. The pane may
// already have the focus, so the caret's state is set up at once and does not wait for a focus
// event.
StoreView::StoreView(QPlainTextEdit &pane, int longestWord)
    : QObject(&pane)
    , m_pane(pane)
    , m_longestWord(longestWord)
    , m_layout(m_store)
{
    updateFormat();
    focusChanged(pane.hasFocus());
}

StoreView::~StoreView() = default;

// Hands the pane's present font, wrapping, width and margin to the layout. Methods that lay out or
// measure call it first, so that a change in the pane cannot leave them working with old line
// breaks.
void StoreView::updateFormat()
{
    QTextOption option = m_pane.document()->defaultTextOption();
    // The order of the cases matters: a pane that does not wrap stays so even with an overlong
    // word, and wrapping anywhere comes before the pane's own word wrap mode.
    option.setWrapMode(m_pane.lineWrapMode() == QPlainTextEdit::NoWrap ? QTextOption::NoWrap
                           : m_wrapsAnywhere                           ? QTextOption::WrapAnywhere
                                                                       : m_pane.wordWrapMode());
    m_layout.setFormat(m_pane.font(), option, m_pane.viewport()->width(),
                       m_pane.document()->documentMargin(), m_pane.viewport());
}

// Switches between the pane's wrap mode and wrapping at any character. It returns early when
// nothing changes, which is why setText and setContent turn the flag over before they call it.
void StoreView::setWrapsAnywhere(bool anywhere)
{
    if (anywhere == m_wrapsAnywhere)
        return;
    m_wrapsAnywhere = anywhere;
    updateFormat();
    // The lines of the top unit break elsewhere now, so the old line number in it means nothing.
    // The unit itself stays at the top.
    m_topLine = 0;
    scheduleScrollSync();
    m_pane.viewport()->update();
}

// Replaces the whole text and puts caret and top back to the start. Caret and anchor are set
// directly and not through setCaret, which could scroll and send signals before the layout and the
// scroll bars match the new text.
void StoreView::setText(TextStore::Prepared prepared)
{
    const int removed = m_store.length();
    const int oldPosition = m_position;
    // Read before the store takes over the prepared text by move.
    const bool longWord = prepared.holdsLongWord;
    m_store.setText(std::move(prepared));
    m_layout.textChanged();
    m_wrapsAnywhere = !longWord; // so that the change below lays out afresh
    setWrapsAnywhere(longWord);
    m_anchor = m_position = 0;
    // A colour that is set but invalid means the default colour, so what is typed next does not
    // take the colour of its neighbours. An empty m_typingColour, as setContent leaves it, means
    // the opposite.
    m_typingColour = QColor();
    m_xValid = false;
    m_topUnit = m_topLine = 0;
    syncScrollBars();
    m_pane.viewport()->update();
    sendAccessibleChange(0, removed, m_store.text());
    emit contentsChange(0, removed, m_store.length());
    // The caret now stands at 0, so it has moved just when it stood elsewhere before.
    if (oldPosition != 0)
        emit cursorPositionChanged();
}

// Takes a copy of a whole store, colours included. The caller says whether to wrap anywhere; the
// text is not searched for a long word.
void StoreView::setContent(const TextStore &store, bool wrapsAnywhere)
{
    const int removed = m_store.length();
    m_store = store;
    m_layout.textChanged();
    m_anchor = m_position = 0;
    m_typingColour.reset();
    m_xValid = false;
    m_topUnit = m_topLine = 0;
    m_wrapsAnywhere = !wrapsAnywhere; // so that the change below lays out afresh
    setWrapsAnywhere(wrapsAnywhere);
    syncScrollBars();
    m_pane.viewport()->update();
    sendAccessibleChange(0, removed, m_store.text());
    emit contentsChange(0, removed, m_store.length());
}

// Every edit of a part of the text comes through here, typed or not. Numbers of units from before
// the edit mean nothing after it, so the places are read first, as text positions or as old unit
// numbers, and the top is looked up again at the end.
void StoreView::replace(int position, int removed, QStringView inserted, const QColor &colour)
{
    // With a length of 10, position 8 and 5 to remove, the 5 becomes 2; the edit never reaches
    // past the end.
    position = std::clamp(position, 0, m_store.length());
    removed = std::clamp(removed, 0, m_store.length() - position);
    const int added = int(inserted.size());
    const int topStart = m_layout.unit(m_topUnit).start;
    const int oldPosition = m_position;
    // These two are numbers from before the edit. The layout gets them together with the end of
    // the inserted text counted after the edit.
    const int firstUnit = m_layout.unitAt(position);
    const int lastUnit = m_layout.unitAt(position + removed);
    m_store.replace(position, removed, inserted, colour);
    m_layout.textEdited(firstUnit, lastUnit, position + added);
    adaptWrapping(position, position + added);
    // The caret and the anchor move as the cursors of Qt's document do: a removal pulls what it
    // held to its start, and an insertion pushes what stands at its place or after it.
    auto follow = [&](int at) {
        // With position 4, 3 removed and 5 added: 3 stays 3, 5 becomes 4 + 5 = 9, and 10 becomes
        // 10 - 3 + 5 = 12.
        if (at < position)
            return at;
        return (at < position + removed ? position : at - removed) + added;
    };
    m_anchor = follow(m_anchor);
    m_position = follow(m_position);
    // The top line stays where it was, as in Qt's editor.
    m_topUnit = m_layout.unitAt(follow(topStart));
    // The unit now at the top may have fewer lines than the one before it had.
    m_topLine = std::clamp(m_topLine, 0, m_layout.linesOf(m_topUnit) - 1);
    m_xValid = false;
    syncScrollBars();
    m_pane.viewport()->update();
    // The inserted text is read once more here, after the store has changed, so the view passed in
    // must stay valid throughout and must not point into the store's own text.
    sendAccessibleChange(position, removed, inserted.toString());
    emit contentsChange(position, removed, added);
    if (m_position != oldPosition)
        emit cursorPositionChanged();
}

// Appends to the text. The argument is the whole new text and not the added tail, so it has to
// begin with the text already held. Positions before the old end do not move, and the top unit
// keeps its number.
void StoreView::extend(const QString &whole)
{
    const int from = m_store.length();
    const int oldPosition = m_position;
    // The end of the old text may run on in the same paragraph, so the unit that was last is laid
    // out again along with what follows it.
    const int lastUnit = m_layout.unitCount() - 1;
    m_store.extend(whole);
    m_layout.textEdited(lastUnit, lastUnit, m_store.length());
    const int added = m_store.length() - from;
    // What stands at the end moves on with the text, as the cursors of Qt's document do.
    if (m_position >= from)
        m_position += added;
    // The two ends move independently. When 10 characters grow to 14, a selection from 3 to 10
    // becomes 3 to 14, while one from 10 back to 3 has its anchor moved to 14.
    if (m_anchor >= from)
        m_anchor += added;
    adaptWrapping(from, m_store.length());
    syncScrollBars();
    m_pane.viewport()->update();
    sendAccessibleChange(from, 0, whole.mid(from));
    emit contentsChange(from, 0, added);
    if (m_position != oldPosition)
        emit cursorPositionChanged();
}

void StoreView::adaptWrapping(int from, int to)
{
    // As the pane does with its document: wrapping anywhere from the first word too long to lay
    // out quickly, until the text is emptied.
    if (m_store.length() == 0) {
        setWrapsAnywhere(false);
        return;
    }
    // Once on, wrapping anywhere stays on even if the long word is deleted, until the text is
    // empty or set anew.
    if (m_wrapsAnywhere)
        return;
    // Whole paragraphs are searched and not just the changed part, because an edit can join two
    // short words into one that is too long.
    const int last = m_store.paragraphAt(to);
    for (int paragraph = m_store.paragraphAt(from); paragraph <= last; ++paragraph) {
        const int start = m_store.paragraphStart(paragraph);
        const int end = m_store.paragraphEnd(paragraph);
        // The length test comes first because it is cheap: a paragraph no longer than the limit
        // cannot hold a word beyond it, and its characters need not be read.
        if (end - start > m_longestWord
            && TextStore::holdsWordLongerThan(QStringView(m_store.text()).mid(start, end - start),
                                              m_longestWord)) {
            setWrapsAnywhere(true);
            return;
        }
    }
}

// Puts the unit that holds the position at the top, from that unit's first line. The scroll bars
// are synced first because setTop holds the top within the bar's range, which may still be that of
// an earlier text.
void StoreView::showFrom(int position)
{
    syncScrollBars();
    setTop(m_layout.unitAt(std::clamp(position, 0, m_store.length())), 0);
}

// Colours change no line breaks, so a repaint is enough and the layout is not told. One
// contentsChange covers the span of all ranges: a range at 5 of length 3 and one at 20 of length 2
// give the span 5 to 22, sent as 17 characters replaced by 17.
void StoreView::colour(std::vector<TextRange> ranges, const QColor &colour)
{
    // Starting with the span turned inside out makes a list that is empty, or holds just empty
    // ranges, end in the early return below.
    int from = m_store.length();
    int to = 0;
    for (const TextRange &range : ranges) {
        if (range.length <= 0)
            continue;
        from = std::min(from, std::max(range.start, 0));
        to = std::max(to, std::min(range.start + range.length, m_store.length()));
    }
    if (from >= to)
        return;
    m_store.colour(std::move(ranges), colour);
    m_pane.viewport()->update();
    emit contentsChange(from, to - from, to - from);
}

// The distance from the top of a unit to the top of one of its lines, taken as the bottom of the
// line before. At the very start of the text it is minus the margin, so with a margin of 4 the
// first line is painted 4 pixels down; anywhere else the top line touches the edge of the
// viewport.
qreal StoreView::verticalOffset(int unit, int line)
{
    qreal offset = 0;
    if (line > 0)
        offset = m_layout.layout(unit).lineAt(line - 1).naturalTextRect().bottom();
    if (unit == 0 && line == 0)
        offset -= m_layout.margin();
    return offset;
}

qreal StoreView::verticalOffset() { return verticalOffset(m_topUnit, m_topLine); }

// The top of a unit counted from the top of the top unit, not from the edge of the viewport: 0 for
// the top unit, negative above it. Heights need a layout, so the walk gives up after the reach.
// With a viewport of 600 the reach is 1200, and among units 500 high the second below the top unit
// gives 1000 and the third kFar.
qreal StoreView::unitTop(int unit)
{
    // A viewport without height still gives a reach above zero.
    const qreal reach = kReachInScreens * qreal(std::max(m_pane.viewport()->height(), 1));
    qreal top = 0;
    if (unit >= m_topUnit) {
        for (int u = m_topUnit; u < unit; ++u) {
            top += m_layout.height(u);
            if (top > reach)
                return kFar;
        }
        return top;
    }
    for (int u = m_topUnit - 1; u >= unit; --u) {
        top -= m_layout.height(u);
        if (top < -reach)
            return -kFar;
    }
    return top;
}

// Splits a text position into its unit and the offset in it, which is how the layout of a unit
// counts.
std::pair<int, int> StoreView::locate(int position) const
{
    const int unit = m_layout.unitAt(position);
    return {unit, position - m_layout.unit(unit).start};
}

// The line returned refers to the layout of its unit, so it can be used just as long as that
// layout exists and is not laid out again.
QTextLine StoreView::lineAt(int position, int *unit)
{
    const auto [u, relative] = locate(position);
    if (unit)
        *unit = u;
    return m_layout.layout(u).lineForTextPosition(relative);
}

// Makes a line of a unit the top of the screen, or the last line the scroll bar allows if that
// comes first. Both the bar and the pair of unit and line are set here, so they agree on return.
void StoreView::setTop(int unit, int line)
{
    // Qt's editor keeps its scroll bar's range up to date with every paragraph laid out, and
    // holds the top within it.
    if (m_layout.takeCountsChanged())
        syncScrollBars();
    unit = std::clamp(unit, 0, m_layout.unitCount() - 1);
    line = std::max(line, 0);
    int topLine = m_layout.firstLine(unit) + line;
    QScrollBar *bar = m_pane.verticalScrollBar();
    // The top asked for lies in the last screenful. It moves back to the bar's end, and unit and
    // line are worked out again from that line number.
    if (topLine > bar->maximum()) {
        topLine = bar->maximum();
        unit = m_layout.unitOfLine(topLine);
        line = topLine - m_layout.firstLine(unit);
    }
    m_topUnit = unit;
    m_topLine = std::clamp(line, 0, std::max(m_layout.linesOf(unit) - 1, 0));
    // scrolled returns at once while this is set, so the bar's new value does not overwrite the
    // top just chosen.
    m_syncing = true;
    bar->setValue(topLine);
    m_syncing = false;
    m_pane.viewport()->update();
}

void StoreView::scrolled()
{
    if (m_syncing)
        return;
    const int line = m_pane.verticalScrollBar()->value();
    const int unit = m_layout.unitOfLine(line);
    m_topUnit = unit;
    m_topLine = std::clamp(line - m_layout.firstLine(unit), 0, m_layout.linesOf(unit) - 1);
    m_pane.viewport()->update();
}

// Puts the sync off until control is back in the event loop, and joins all requests made before
// then into one. paint needs this, as the bars should not change while the viewport is being
// painted.
void StoreView::scheduleScrollSync()
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    // With the view as context object, the call is dropped if the view is destroyed first. The
    // flag is cleared before the sync, so a request made during it is not lost.
    QTimer::singleShot(0, this, [this] {
        m_syncScheduled = false;
        syncScrollBars();
    });
}

// Sets range and page of the scroll bar so that at its end the last line of the text stands at the
// bottom of the screen: of 100 lines with 20 in the last screenful, the maximum is 80 and the page
// 20. A top beyond the new maximum is pulled back.
void StoreView::syncScrollBars()
{
    updateFormat();
    m_layout.trim();
    QScrollBar *bar = m_pane.verticalScrollBar();
    const qreal margin = m_layout.margin();
    int maximum = 0;
    int page = 0;
    // Just a visible pane pays for laying out its last screenful.
    if (m_pane.isVisible()) {
        // As Qt's editor counts the lines of the last screenful.
        const qreal visible = m_pane.viewport()->rect().height() - margin - 1;
        qreal y = 0;
        int fromBottom = 0;
        for (int unit = m_layout.unitCount() - 1; unit >= 0; --unit) {
            y += m_layout.height(unit);
            const QTextLayout &laid = m_layout.layout(unit);
            const int lines = laid.lineCount();
            if (y > visible) {
                // The unit reaches above the screen, so just its lower lines count. With 100
                // visible and y at 130, lines whose top is less than 30 are left out: of tops 0,
                // 20 and 40 the third is the first that counts.
                int line = 0;
                while (line < lines && laid.lineAt(line).naturalTextRect().top() < y - visible)
                    ++line;
                fromBottom += lines - line;
                break;
            }
            fromBottom += lines;
        }
        maximum = std::max(0, m_layout.lineCount() - fromBottom);
        page = fromBottom;
    } else {
        // A hidden pane may not have its final size yet. The range runs to the last line, and the
        // page is estimated from the font, with a guard against a line spacing of zero.
        maximum = std::max(0, m_layout.lineCount() - 1);
        const int spacing = m_pane.fontMetrics().lineSpacing();
        page = spacing != 0 ? m_pane.viewport()->height() / spacing : 0;
    }
    // Changing the range can also change the bar's value, so the flag covers it as well.
    m_syncing = true;
    bar->setRange(0, maximum);
    bar->setPageStep(page);
    int top = m_layout.firstLine(m_topUnit) + m_topLine;
    if (top > maximum) {
        top = maximum;
        m_topUnit = m_layout.unitOfLine(top);
        m_topLine = top - m_layout.firstLine(m_topUnit);
    }
    bar->setValue(top);
    // The view has no horizontal scrolling, whatever the wrap mode.
    m_pane.horizontalScrollBar()->setRange(0, 0);
    m_syncing = false;
    // Laying out the last screenful may itself have changed the line counts. The range already
    // holds them, so the mark is cleared here and does not cause another sync.
    m_layout.takeCountsChanged();
    m_pane.viewport()->update();
}

void StoreView::resized()
{
    updateFormat();
    syncScrollBars();
}

// The sync is put off so that several changes in a row, such as font and wrap mode, cost one sync.
void StoreView::formatChanged()
{
    updateFormat();
    scheduleScrollSync();
    m_pane.viewport()->update();
}

// Draws units from the top one down until the viewport is full, each with its colours, then the
// selection, then the caret. Laying out may find line counts that differ from those the scroll bar
// was set for, hence the request for a sync at the end.
void StoreView::paint(QPaintEvent *event)
{
    updateFormat();
    m_layout.trim();
    QPainter painter(m_pane.viewport());
    const QPalette &palette = m_pane.palette();
    QRect exposed = event->rect();
    const QRect viewport = m_pane.viewport()->rect();
    // The right margin stays clean of a full-width selection, as in Qt's editor.
    exposed.setRight(std::min(exposed.right(),
                              int(viewport.width() - m_layout.margin() + m_pane.cursorWidth())));
    painter.setClipRect(exposed);
    // Text outside the colour runs and the selection is drawn with this pen.
    painter.setPen(palette.text().color());

    QTextCharFormat selected;
    const bool focused = m_pane.hasFocus();
    const QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;
    selected.setBackground(palette.brush(group, QPalette::Highlight));
    selected.setForeground(palette.brush(group, QPalette::HighlightedText));
    QStyleOption option;
    option.initFrom(&m_pane);
    if (m_pane.style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, &m_pane))
        selected.setProperty(QTextFormat::FullWidthSelection, true);

    // The top of the top unit, above the viewport when its first lines are scrolled away.
    qreal y = -verticalOffset();
    for (int unit = m_topUnit; unit < m_layout.unitCount(); ++unit) {
        QTextLayout &laid = m_layout.layout(unit);
        const qreal height = m_layout.height(unit);
        // A unit outside the exposed area is skipped here, but its height is still needed to place
        // the next one.
        if (y + height >= exposed.top() && y <= exposed.bottom()) {
            const StoreLayout::Unit part = m_layout.unit(unit);
            // A paragraph's carriage return counts as one more character of its last unit.
            const int end
                = part.lastOfParagraph && part.end < m_store.length() ? part.end + 1 : part.end;
            QList<QTextLayout::FormatRange> formats;
            // The store counts runs from the start of the text, the layout of a unit from the
            // unit's start.
            for (const TextStore::ColourRun &run : m_store.runs(part.start, part.end)) {
                QTextLayout::FormatRange range;
                range.start = run.start - part.start;
                range.length = run.end - run.start;
                range.format.setForeground(run.colour);
                formats.append(range);
            }
            // The end used here includes the carriage return. For a unit from 10 to 20 and a
            // selection from 15 to 21 the range starts at 5 with length 6, one past the text, so
            // the line end shows as selected too.
            if (selectionStart() < end && selectionEnd() > part.start
                && selectionEnd() > selectionStart()) {
                QTextLayout::FormatRange range;
                range.start = std::max(selectionStart(), part.start) - part.start;
                range.length = std::min(selectionEnd(), end) - part.start - range.start;
                range.format = selected;
                // Appended after the colour runs, so that the selection is drawn over them.
                formats.append(range);
            }
            laid.draw(&painter, QPointF(0, y), formats, exposed);
            // A position between two units of one paragraph is the end of one and the start of the
            // next. It belongs to the next, or the caret would be drawn twice.
            const bool caretHere = m_position >= part.start
                && (m_position < part.end || (m_position == part.end && part.lastOfParagraph));
            if (m_caretOn && focused && caretHere)
                laid.drawCursor(&painter, QPointF(0, y), m_position - part.start,
                                m_pane.cursorWidth());
        }
        y += height;
        if (y > viewport.height())
            break;
    }
    if (m_layout.takeCountsChanged())
        scheduleScrollSync();
}

// Turns a point of the viewport into a text position. The point may lie outside, as in a drag: the
// walk then goes on to units below or above the screen. A point above all text gives the start of
// the text, one below it the end.
int StoreView::positionAt(const QPoint &point)
{
    updateFormat();
    m_layout.trim();
    const qreal y = point.y() + verticalOffset();
    int unit = m_topUnit;
    qreal top = 0;
    qreal height = m_layout.height(unit);
    while (unit + 1 < m_layout.unitCount() && top + height <= y) {
        top += height;
        ++unit;
        height = m_layout.height(unit);
    }
    while (unit > 0 && top > y) {
        --unit;
        height = m_layout.height(unit);
        top -= height;
    }
    const QTextLayout &laid = m_layout.layout(unit);
    int offset = 0;
    // Just a line that the point's height falls in looks at x. Lines above the point push the
    // offset to their end and lines below hold it at their start, so a gap between two lines gives
    // the place where they meet.
    for (int i = 0; i < laid.lineCount(); ++i) {
        const QTextLine line = laid.lineAt(i);
        const QRectF rect = line.naturalTextRect();
        if (rect.top() > y - top) {
            offset = std::min(offset, line.textStart());
        } else if (rect.bottom() <= y - top) {
            offset = std::max(offset, line.textStart() + line.textLength());
        } else {
            offset = line.xToCursor(point.x());
            break;
        }
    }
    return m_layout.unit(unit).start + offset;
}

// The caret's rectangle at a position, in viewport coordinates. A position out of unitTop's reach
// gives a rectangle far off the screen on the right side, not its exact place.
QRect StoreView::positionRect(int position)
{
    updateFormat();
    m_layout.trim();
    position = std::clamp(position, 0, m_store.length());
    const auto [unit, relative] = locate(position);
    const qreal top = unitTop(unit);
    const QTextLine line = m_layout.layout(unit).lineForTextPosition(relative);
    // Stands in when the layout has no line at the position, so that callers still get a rectangle
    // of some height.
    QRectF rect(0, top, m_pane.cursorWidth(), 10);
    if (line.isValid())
        rect
            = QRectF(line.cursorToX(relative), top + line.y(), m_pane.cursorWidth(), line.height());
    return rect.toRect().translated(0, -int(verticalOffset()));
}

// Scrolls just as far as needed to show the line at a position: a line below the screen comes to
// the bottom, one above it to the top.
void StoreView::ensureVisible(int position)
{
    updateFormat();
    m_layout.trim();
    // Counted from the top of the top unit, the same origin that unitTop uses.
    const QRectF visible(0, verticalOffset(), m_pane.viewport()->width(),
                         m_pane.viewport()->height());
    int unit = 0;
    const QTextLine line = lineAt(position, &unit);
    if (!line.isValid())
        return;
    const qreal top = unitTop(unit);
    const QRectF rect = line.naturalTextRect().translated(0, top);
    if (rect.bottom() >= visible.bottom()) {
        // The line goes to the bottom of the screen.
        const qreal height = visible.height();
        // From here the count runs upwards from the line's bottom until a screen is full, so an
        // inexact kFar for the unit does no harm.
        qreal h = line.naturalTextRect().bottom();
        int previous = unit;
        while (h < height && unit > 0) {
            previous = unit;
            --unit;
            h += m_layout.height(unit);
        }
        const QTextLayout &laid = m_layout.layout(unit);
        const qreal offset = verticalOffset(unit, 0);
        int first = 0;
        while (first < laid.lineCount()
               && h - offset - laid.lineAt(first).naturalTextRect().top() > height)
            ++first;
        // Not even the last line of this unit fits, so the screen starts with the unit below.
        if (first >= laid.lineCount()) {
            unit = previous;
            first = 0;
        }
        setTop(unit, first);
    } else if (rect.top() < visible.top()) {
        setTop(unit, line.lineNumber());
    }
    // What was laid out to find the place counts its lines now, as in Qt's editor.
    if (m_layout.takeCountsChanged())
        syncScrollBars();
}

// The layout of the unit decides how far a step goes, so a letter with its combining marks is
// passed in one step. A step stops at the end of the unit at the latest.
int StoreView::nextCursorPosition(int position, bool words)
{
    if (position >= m_store.length())
        return m_store.length();
    const auto [unit, relative] = locate(position);
    const StoreLayout::Unit part = m_layout.unit(unit);
    if (position == part.end)
        return position + 1; // over the carriage return
    return part.start
        + m_layout.layout(unit).nextCursorPosition(
            relative, words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
}

int StoreView::previousCursorPosition(int position, bool words)
{
    if (position <= 0)
        return 0;
    const auto [unit, relative] = locate(position);
    const QTextLayout::CursorMode mode
        = words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    if (relative > 0)
        return m_layout.unit(unit).start
            + m_layout.layout(unit).previousCursorPosition(relative, mode);
    const StoreLayout::Unit part = m_layout.unit(unit);
    if (part.start == m_store.paragraphStart(part.paragraph))
        return position - 1; // back over the carriage return
    // The position starts a unit in the middle of a paragraph, so the step is taken from the end
    // of the unit before. With units 0 to 100 and 100 to 180, one character back from 100 is
    // looked up at offset 100 of the first.
    const StoreLayout::Unit before = m_layout.unit(unit - 1);
    return before.start
        + m_layout.layout(unit - 1).previousCursorPosition(before.end - before.start, mode);
}

// Works out where a move leads without moving the caret; Up and Down may note the caret's column
// on the way. A move with nowhere to go returns the position it was given, which keyPress and
// pageUpDown use to notice the first and last line.
int StoreView::moved(int position, Move move)
{
    switch (move) {
    case Move::NextCharacter:
        return nextCursorPosition(position, false);
    case Move::PreviousCharacter:
        return previousCursorPosition(position, false);
    case Move::NextWord:
        return nextCursorPosition(position, true);
    case Move::PreviousWord:
        return previousCursorPosition(position, true);
    case Move::StartOfBlock:
        return m_store.paragraphStart(m_store.paragraphAt(position));
    case Move::EndOfBlock:
        return m_store.paragraphEnd(m_store.paragraphAt(position));
    case Move::Start:
        return 0;
    case Move::End:
        return m_store.length();
    case Move::StartOfLine:
    case Move::EndOfLine: {
        int unit = 0;
        const QTextLine line = lineAt(position, &unit);
        const StoreLayout::Unit part = m_layout.unit(unit);
        if (move == Move::StartOfLine)
            return line.isValid() ? part.start + line.textStart() : part.start;
        if (!line.isValid() || line.textLength() == 0)
            return part.end;
        // For a unit at 100 and a line from offset 40 of length 20 that ends in a blank, this is
        // 160 and the result 159. Position 160 would already stand on the next line.
        int end = part.start + line.textStart() + line.textLength();
        // A line that wraps ends before the blank where it wraps.
        if (line.lineNumber() < m_layout.layout(unit).lineCount() - 1
            && m_store.text().at(end - 1).isSpace())
            --end;
        return end;
    }
    case Move::Up:
    case Move::Down: {
        int unit = 0;
        const QTextLine line = lineAt(position, &unit);
        // The column is a distance in pixels, kept while vertical moves follow one another.
        // Passing a short line therefore does not pull the caret to the left for good.
        if (!m_xValid)
            rememberX();
        int number = line.lineNumber() + (move == Move::Down ? 1 : -1);
        // Above the first line comes the last line of the unit before, and below the last line the
        // first line of the next, whether or not a new paragraph starts there.
        if (number < 0) {
            if (unit == 0)
                return position;
            --unit;
            number = m_layout.layout(unit).lineCount() - 1;
        } else if (number >= m_layout.layout(unit).lineCount()) {
            if (unit + 1 >= m_layout.unitCount())
                return position;
            ++unit;
            number = 0;
        }
        const QTextLayout &laid = m_layout.layout(unit);
        if (laid.lineCount() == 0)
            return m_layout.unit(unit).start;
        return m_layout.unit(unit).start + laid.lineAt(number).xToCursor(m_x);
    }
    }
    return position;
}

void StoreView::rememberX()
{
    int unit = 0;
    const QTextLine line = lineAt(m_position, &unit);
    m_x = line.isValid() ? line.cursorToX(m_position - m_layout.unit(unit).start) : 0;
    m_xValid = true;
}

// Sets caret and selection, and reports what changed. Positions out of range are clamped. The
// typing colour, the height kept for paging and, unless asked otherwise, the column are forgotten,
// so a caller that wants to keep the first two has to put them back afterwards.
void StoreView::setCaret(int anchor, int position, bool show, bool keepX)
{
    const int oldAnchor = m_anchor;
    const int oldPosition = m_position;
    m_anchor = std::clamp(anchor, 0, m_store.length());
    m_position = std::clamp(position, 0, m_store.length());
    m_typingColour.reset();
    m_pageCaretY.reset();
    if (!keepX)
        m_xValid = false;
    // Shown at once rather than at the next blink, so that the caret can be followed while it
    // moves.
    m_caretOn = m_pane.hasFocus();
    if (show)
        ensureVisible(m_position);
    m_pane.viewport()->update();
    if (m_position != oldPosition) {
        if (QAccessible::isActive()) {
            QAccessibleTextCursorEvent moved(&m_pane, m_position);
            QAccessible::updateAccessibility(&moved);
        }
        emit cursorPositionChanged();
    }
    const bool hadSelection = oldAnchor != oldPosition;
    // Reported when there was a selection or is one now, and an end has moved. Going from 5 to 6
    // without a selection reports just the caret; dropping a selection with anchor 3 and caret 5
    // to a bare caret at 5 reports just the selection.
    if ((hadSelection || m_anchor != m_position)
        && (oldAnchor != m_anchor || oldPosition != m_position)) {
        if (QAccessible::isActive()) {
            QAccessibleTextSelectionEvent selection(&m_pane, m_anchor, m_position);
            QAccessible::updateAccessibility(&selection);
        }
        emit selectionChanged();
    }
    if (m_pane.hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void StoreView::setSelection(int anchor, int position) { setCaret(anchor, position, true, false); }

// The move starts at the caret even when a selection is dropped: with anchor 3 and caret 8, a step
// right goes to 9.
bool StoreView::moveCaret(Move move, bool keepAnchor)
{
    const int target = moved(m_position, move);
    const bool vertical = move == Move::Up || move == Move::Down;
    setCaret(keepAnchor ? m_anchor : target, target, true, vertical);
    return true;
}

// Moves the screen by a page and, if asked, the caret with it. First the new top line is found,
// then the caret steps line by line until it is back at its old height on the screen.
void StoreView::pageUpDown(bool down, bool keepAnchor, bool moveCaret)
{
    updateFormat();
    if (moveCaret)
        ensureVisible(m_position);
    // A height kept from the page move before wins over the present one. Lines rarely match up
    // from page to page, and the caret would otherwise drift.
    qreal lastY = m_pageCaretY.value_or(positionRect(m_position).top());
    const qreal height = m_pane.viewport()->height();
    // The screen moves by its height, on whole lines, as in Qt's editor; from here on heights
    // count from the top unit's top.
    const qreal offset = verticalOffset();
    if (down) {
        const qreal bottom = offset + height;
        qreal h = 0;
        int unit = m_topUnit;
        bool atEnd = false;
        // Looks for the unit that crosses the bottom of the present screen; h is the top of the
        // unit reached.
        while (h + m_layout.height(unit) <= bottom) {
            if (unit + 1 == m_layout.unitCount()) {
                atEnd = true;
                lastY = std::numeric_limits<qreal>::max(); // the caret goes to the last line
                break;
            }
            h += m_layout.height(unit);
            ++unit;
        }
        if (!atEnd) {
            const QTextLayout &laid = m_layout.layout(unit);
            int line = 0;
            // The first line not wholly seen becomes the top. With offset 0, height 100 and lines
            // of 30, the bottoms 30, 60 and 90 fit, so the fourth line, cut off at 120, is next.
            while (line < laid.lineCount() - 1
                   && laid.lineAt(line).naturalTextRect().bottom() <= bottom - h)
                ++line;
            setTop(unit, line);
        }
    } else {
        const qreal top = offset - height;
        qreal h = 0;
        int unit = m_topUnit;
        while (h >= top) {
            if (unit == 0) {
                // The text already stands at its start, so the screen cannot move and the caret
                // goes up to the first line instead.
                if (m_topUnit == 0 && m_topLine == 0)
                    lastY = std::numeric_limits<qreal>::lowest(); // to the first line
                break;
            }
            --unit;
            h -= m_layout.height(unit);
        }
        const QTextLayout &laid = m_layout.layout(unit);
        int line = 0;
        // The first line that starts no more than one screen above the present top. For a unit 150
        // high just above it and a height of 100, lines that start less than 50 into the unit are
        // passed over.
        while (line < laid.lineCount() && laid.lineAt(line).naturalTextRect().top() < top - h)
            ++line;
        if (line == laid.lineCount()) {
            // Every line of the unit starts too high, so the next unit is taken, unless that is
            // the present top. Then the last line of this unit is used, or the screen would not
            // move at all.
            if (unit + 1 < m_layout.unitCount() && unit + 1 != m_topUnit) {
                ++unit;
                line = 0;
            } else {
                --line;
            }
        }
        setTop(unit, std::max(line, 0));
    }
    if (!moveCaret)
        return;
    // The caret keeps its place on the screen, and its column.
    if (!m_xValid)
        rememberX();
    int position = m_position;
    // positionRect already counts from the new top here. The loop also ends at the first or last
    // line, where moved gives back the same position.
    for (;;) {
        const int next = moved(position, down ? Move::Down : Move::Up);
        if (next == position)
            break;
        position = next;
        const int y = positionRect(position).top();
        if (down ? y >= lastY : y <= lastY)
            break;
    }
    const qreal kept = m_pageCaretY.value_or(lastY);
    // The caret is set without scrolling, since the top has just been chosen. setCaret forgets the
    // kept height, so it is stored again after the call and not before.
    setCaret(keepAnchor ? m_anchor : position, position, false, true);
    m_pageCaretY = kept;
}

int StoreView::formatPosition(int position) const
{
    // As a text cursor takes its format: at the start of a paragraph that holds characters,
    // from the character after it; elsewhere from the character before it.
    const int paragraph = m_store.paragraphAt(position);
    if (position == m_store.paragraphStart(paragraph) && m_store.paragraphEnd(paragraph) > position)
        return position;
    // In the text ab, carriage return, cd: position 2 gives 1, but position 3, the start of the
    // second paragraph, gives 3. Position 0 before an empty first paragraph gives -1, which
    // insertionColour turns into the default colour.
    return position - 1;
}

QColor StoreView::insertionColour(int position) const
{
    const int at = formatPosition(std::clamp(position, 0, m_store.length()));
    return at >= 0 ? m_store.colourAt(at) : QColor();
}

// Three cases: a colour that was set, an invalid colour that was set and means the default, and
// nothing set, where the text around the caret decides.
QColor StoreView::typingColour() const
{
    return m_typingColour ? *m_typingColour : insertionColour(m_position);
}

// Replaces the selection, if there is one, with typed text and leaves the caret behind it.
void StoreView::insertTyped(const QString &text)
{
    const QString inserted = asPaneText(text);
    // Read before the edit, which may remove the very character the colour comes from. The setting
    // itself is saved too, because setCaret clears it, and put back so that the next key follows
    // the same rule.
    const QColor colour = typingColour();
    const std::optional<QColor> kept = m_typingColour;
    const int start = selectionStart();
    replace(start, selectionEnd() - start, inserted, colour);
    // Counted from the converted text, which is shorter than the typed one when it held pairs of
    // carriage return and line feed.
    setCaret(start + int(inserted.size()), start + int(inserted.size()), true, false);
    m_typingColour = kept;
}

// An empty range does nothing, so callers can pass a selection without testing it.
void StoreView::removeRange(int from, int to)
{
    if (from >= to)
        return;
    replace(from, to - from, {});
    setCaret(from, from, true, false);
}

void StoreView::deletePreviousCharacter()
{
    if (m_anchor != m_position)
        return removeRange(selectionStart(), selectionEnd());
    if (m_position < 1)
        return;
    // Backspace goes by single characters of the string, not by what is shown as one: of an e
    // followed by a combining accent just the accent goes, while deleteNextCharacter in front of
    // the e takes both.
    int from = m_position - 1;
    const QString &text = m_store.text();
    // Both halves of a surrogate pair go at once.
    if (from > 0 && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
        --from;
    removeRange(from, m_position);
}

void StoreView::deleteNextCharacter()
{
    if (m_anchor != m_position)
        return removeRange(selectionStart(), selectionEnd());
    // At the end of a paragraph this takes the carriage return and so joins two paragraphs; at the
    // end of the text the range is empty.
    removeRange(m_position, nextCursorPosition(m_position, false));
}

// Handles a key in three stages: moving, selecting and copying, which work in a read-only pane
// too; then edits; then what is left, which is ignored so that the event can go on to a parent.
void StoreView::keyPress(QKeyEvent *event)
{
    const bool selectPage = event->matches(QKeySequence::SelectPreviousPage)
        || event->matches(QKeySequence::SelectNextPage);
    if (selectPage || event->matches(QKeySequence::MoveToPreviousPage)
        || event->matches(QKeySequence::MoveToNextPage)) {
        event->accept();
        pageUpDown(event->matches(QKeySequence::SelectNextPage)
                       || event->matches(QKeySequence::MoveToNextPage),
                   selectPage, true);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        event->accept();
        selectAll();
        setClipboardSelection();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        copy();
        return;
    }
    struct Binding
    {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
    // The first entry that matches wins, and the rest of the table is not looked at.
    static const Binding bindings[] = {
        {QKeySequence::MoveToNextChar, Move::NextCharacter, false},
        {QKeySequence::MoveToPreviousChar, Move::PreviousCharacter, false},
        {QKeySequence::SelectNextChar, Move::NextCharacter, true},
        {QKeySequence::SelectPreviousChar, Move::PreviousCharacter, true},
        {QKeySequence::SelectNextWord, Move::NextWord, true},
        {QKeySequence::SelectPreviousWord, Move::PreviousWord, true},
        {QKeySequence::SelectStartOfLine, Move::StartOfLine, true},
        {QKeySequence::SelectEndOfLine, Move::EndOfLine, true},
        {QKeySequence::SelectStartOfBlock, Move::StartOfBlock, true},
        {QKeySequence::SelectEndOfBlock, Move::EndOfBlock, true},
        {QKeySequence::SelectStartOfDocument, Move::Start, true},
        {QKeySequence::SelectEndOfDocument, Move::End, true},
        {QKeySequence::SelectPreviousLine, Move::Up, true},
        {QKeySequence::SelectNextLine, Move::Down, true},
        {QKeySequence::MoveToNextWord, Move::NextWord, false},
        {QKeySequence::MoveToPreviousWord, Move::PreviousWord, false},
        {QKeySequence::MoveToEndOfBlock, Move::EndOfBlock, false},
        {QKeySequence::MoveToStartOfBlock, Move::StartOfBlock, false},
        {QKeySequence::MoveToNextLine, Move::Down, false},
        {QKeySequence::MoveToPreviousLine, Move::Up, false},
        {QKeySequence::MoveToStartOfLine, Move::StartOfLine, false},
        {QKeySequence::MoveToEndOfLine, Move::EndOfLine, false},
        {QKeySequence::MoveToStartOfDocument, Move::Start, false},
        {QKeySequence::MoveToEndOfDocument, Move::End, false},
    };
    for (const Binding &binding : bindings) {
        if (!event->matches(binding.key))
            continue;
        Move move = binding.move;
        // Selecting up from the first line, or down from the last, reaches the end.
        if (binding.select && move == Move::Up && moved(m_position, Move::Up) == m_position)
            move = Move::Start;
        if (binding.select && move == Move::Down && moved(m_position, Move::Down) == m_position)
            move = Move::End;
        moveCaret(move, binding.select);
        if (binding.select)
            setClipboardSelection();
        event->accept();
        return;
    }
    // From here on keys change the text.
    if (m_pane.isReadOnly()) {
        event->ignore();
        return;
    }
    // Backspace with no modifier but Shift is tested by key. With Ctrl held it goes on to the
    // bindings below, where it can mean deleting a word.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        deletePreviousCharacter();
    } else if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        insertTyped(QStringLiteral("\r"));
    } else if (event->matches(QKeySequence::InsertLineSeparator)) {
        insertTyped(QString(QChar::LineSeparator));
    } else if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        // A text in the store keeps no undo history; its edit menu shows Undo and Redo disabled.
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        // Where the platform has a selection clipboard, Ctrl+Shift+Insert pastes from it; the
        // other paste keys use the ordinary one.
        const bool selection = QGuiApplication::clipboard()->supportsSelection()
            && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)
            && event->key() == Qt::Key_Insert;
        paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
    } else if (event->matches(QKeySequence::Delete)) {
        deleteNextCharacter();
    } else if (event->matches(QKeySequence::Backspace)) {
        deletePreviousCharacter();
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        // Without a selection, the caret is moved to stretch one to the word's end, which is then
        // removed. A selection that is already there is removed as it is.
        if (m_anchor == m_position)
            m_position = moved(m_position, Move::NextWord);
        removeRange(selectionStart(), selectionEnd());
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        if (m_anchor == m_position)
            m_position = moved(m_position, Move::PreviousWord);
        removeRange(selectionStart(), selectionEnd());
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        // The end of the paragraph counts, not the end of the line on the screen. At that end the
        // carriage return goes, so pressing the key again joins the next paragraph.
        const int end = m_store.paragraphEnd(m_store.paragraphAt(m_position));
        m_position = m_position == end ? nextCursorPosition(m_position, false) : end;
        removeRange(selectionStart(), selectionEnd());
    } else if (isTextInput(event)) {
        insertTyped(event->text());
    } else {
        event->ignore();
        return;
    }
    // Reached by every edit key that was handled, and by Undo and Redo, which change nothing but
    // are still accepted.
    setClipboardSelection();
    event->accept();
    restartBlinking();
    ensureVisible(m_position);
}

void StoreView::wordAt(int position, int &start, int &end)
{
    // As a text cursor selects the word under it.
    const int paragraph = m_store.paragraphAt(position);
    const int paragraphEnd = m_store.paragraphEnd(paragraph);
    const QString &text = m_store.text();
    start = position;
    // Steps back a word from one character further on, so that a position at the start of a word
    // finds that word: in foo bar, position 4 looks back from 5 and stays at 4, where looking back
    // from 4 would find foo. At the end of a paragraph after a blank or a separator the start
    // stays put, and the word is empty.
    if (position > m_store.paragraphStart(paragraph)
        && !(position == paragraphEnd
             && (text.at(position - 1).isSpace() || separatesWords(text.at(position - 1)))))
        start = previousCursorPosition(position < paragraphEnd ? position + 1 : position, true);
    end = start;
    // A run of separators counts as a word of its own, such as the -> in a->b.
    if (end < paragraphEnd && separatesWords(text.at(end))) {
        for (++end; end < paragraphEnd && separatesWords(text.at(end)); ++end) { }
    } else {
        while (end < paragraphEnd && !text.at(end).isSpace() && !separatesWords(text.at(end)))
            ++end;
    }
}

// Starts a selection. The middle button pastes the selection clipboard at the click; the left
// button sets the caret, stretches the selection with Shift, or takes a paragraph on a third
// click.
void StoreView::mousePress(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()
        && !m_pane.isReadOnly()) {
        const int at = positionAt(point);
        // Setting the caret first drops the old selection, so the paste inserts at the click and
        // replaces nothing.
        setCaret(at, at, false, false);
        paste(QClipboard::Selection);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int at = positionAt(point);
    // mouseDoubleClick starts this timer. A third press counts while it runs and the pointer has
    // hardly moved.
    if (m_tripleClick.isActive()
        && (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // A third click selects the paragraph with its carriage return.
        const int paragraph = m_store.paragraphAt(at);
        m_grabStart = m_store.paragraphStart(paragraph);
        // A paragraph from 10 to 20 is selected as 10 to 21. The last paragraph has no carriage
        // return, so the text's length is the limit.
        m_grabEnd = std::min(m_store.paragraphEnd(paragraph) + 1, m_store.length());
        m_grabParagraphs = true;
        m_tripleClick.stop();
        setCaret(m_grabStart, m_grabEnd, false, false);
    } else {
        // A negative start tells extendSelectionTo that the drag goes by characters, not by words
        // or paragraphs.
        m_grabStart = m_grabEnd = -1;
        const bool extend = event->modifiers() & Qt::ShiftModifier;
        setCaret(extend ? m_anchor : at, at, false, false);
    }
    m_selecting = true;
    restartBlinking();
    event->accept();
}

// Moves the end of a drag. After a double or triple click the word or paragraph first taken stays
// selected, and the selection grows by whole words or paragraphs.
void StoreView::extendSelectionTo(int position)
{
    if (m_grabStart < 0)
        return setCaret(m_anchor, position, false, false);
    if (position >= m_grabStart && position <= m_grabEnd)
        return setCaret(m_grabStart, m_grabEnd, false, false);
    if (m_grabParagraphs) {
        const int paragraph = m_store.paragraphAt(position);
        if (position < m_grabStart)
            return setCaret(m_grabEnd, m_store.paragraphStart(paragraph), false, false);
        return setCaret(m_grabStart,
                        std::min(m_store.paragraphEnd(paragraph) + 1, m_store.length()), false,
                        false);
    }
    int start = 0;
    int end = 0;
    wordAt(position, start, end);
    // The anchor goes to the far end of the first word. With 10 to 15 taken first, a drag into a
    // word from 20 to 25 gives 10 to 25, and one into a word from 2 to 6 gives anchor 15 and caret
    // 2.
    if (position < m_grabStart)
        setCaret(m_grabEnd, start, false, false);
    else
        setCaret(m_grabStart, end, false, false);
}

void StoreView::mouseMove(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    extendSelectionTo(positionAt(point));
    // A pointer held still outside the viewport sends no moves, so a timer goes on scrolling and
    // selecting until it comes back or the button is let go. A running timer is not started again,
    // or quick moves would keep putting off its next turn.
    if (m_pane.viewport()->rect().contains(point))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(100, this);
}

// The selection goes to the selection clipboard once, when the drag is over, and not at each move.
// Just now is the caret scrolled into view, as the drag itself does not do so.
void StoreView::mouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    m_autoScroll.stop();
    setClipboardSelection();
    ensureVisible(m_position);
}

void StoreView::mouseDoubleClick(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int start = 0;
    int end = 0;
    wordAt(positionAt(event->position().toPoint()), start, end);
    // Kept for a drag that follows the double click, so that extendSelectionTo can grow by words.
    m_grabStart = start;
    m_grabEnd = end;
    m_grabParagraphs = false;
    setCaret(start, end, false, false);
    m_selecting = true;
    m_tripleClickPoint = event->position().toPoint();
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    setClipboardSelection();
}

void StoreView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretOn = !m_caretOn;
        // With text selected, the caret shows just if the style blinks it then.
        if (m_anchor != m_position)
            m_caretOn &= m_pane.style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected) != 0;
        // Repaints just the surroundings of the caret, not the whole viewport at every blink.
        m_pane.viewport()->update(positionRect(m_position).adjusted(-4, -4, 4, 4));
    } else if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else if (event->timerId() == m_autoScroll.timerId()) {
        const QPoint point = m_pane.viewport()->mapFromGlobal(QCursor::pos());
        const QRect visible = m_pane.viewport()->rect();
        QScrollBar *bar = m_pane.verticalScrollBar();
        // Scrolls before the position is taken, so that the selection reaches into the line that
        // has just come into view.
        if (point.y() < visible.top())
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (point.y() > visible.bottom())
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        extendSelectionTo(positionAt(point));
    }
}

void StoreView::restartBlinking()
{
    // Starts the blink cycle again with the caret shown, so it stays visible while typing. Without
    // focus there is neither caret nor timer.
    m_blink.stop();
    m_caretOn = m_pane.hasFocus();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one phase shown and one hidden: 1000 ms toggles every 500 ms. Below 2
    // half of it would be a timer of 0 ms, so the caret stays on without blinking.
    if (m_caretOn && flash >= 2)
        m_blink.start(flash / 2, this);
    m_pane.viewport()->update();
}

void StoreView::focusChanged(bool focused)
{
    // restartBlinking asks the pane itself, so the pane's focus must already have changed when
    // this is called.
    Q_UNUSED(focused);
    restartBlinking();
}

void StoreView::inputMethod(QInputMethodEvent *event)
{
    if (m_pane.isReadOnly()) {
        event->ignore();
        return;
    }
    // An event with neither a replacement nor a commit leaves text and caret as they are.
    if (event->replacementLength() > 0 || !event->commitString().isEmpty()) {
        int start = selectionStart();
        int end = selectionEnd();
        if (event->replacementLength() > 0) {
            // The start counts from the caret and may be negative: with the caret at 20, start -3
            // and length 3 replace 17 to 20.
            start = std::clamp(m_position + event->replacementStart(), 0, m_store.length());
            end = std::clamp(start + event->replacementLength(), start, m_store.length());
        }
        // Selecting the range makes insertTyped replace it.
        setCaret(start, end, false, false);
        if (event->commitString().isEmpty())
            removeRange(start, end);
        else
            insertTyped(event->commitString());
    }
    event->accept();
    ensureVisible(m_position);
}

QVariant StoreView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Finding a rectangle can lay out units, which a const method may not do on its own members.
    auto *self = const_cast<StoreView *>(this);
    const int paragraph = m_store.paragraphAt(m_position);
    const int start = m_store.paragraphStart(paragraph);
    // Around the caret: its unit, never a whole huge paragraph.
    const StoreLayout::Unit part = m_layout.unit(m_layout.unitAt(m_position));
    switch (query) {
    case Qt::ImCursorRectangle:
        return self->positionRect(m_position);
    case Qt::ImAnchorRectangle:
        return self->positionRect(m_anchor);
    case Qt::ImFont:
        return m_pane.font();
    case Qt::ImCursorPosition:
        // Cursor, anchor and surrounding text are all counted from the start of the unit and have
        // to stay so together; an anchor in another unit is clamped to the edge of this one.
        return m_position - part.start;
    case Qt::ImAnchorPosition:
        return std::clamp(m_anchor, part.start, part.end) - part.start;
    case Qt::ImSurroundingText:
        return m_store.text().mid(part.start, part.end - part.start);
    case Qt::ImCurrentSelection:
        // At most 65536 characters are handed over, however much is selected.
        return m_store.text().mid(selectionStart(),
                                  std::min(selectionEnd() - selectionStart(), 1 << 16));
    case Qt::ImAbsolutePosition:
        return m_position;
    case Qt::ImTextBeforeCursor:
        // Up to 1000 characters, but not beyond the paragraph: with the paragraph starting at 500
        // and the caret at 700 it is 200.
        return m_store.text().mid(std::max(start, m_position - 1000),
                                  m_position - std::max(start, m_position - 1000));
    case Qt::ImTextAfterCursor:
        return m_store.text().mid(m_position,
                                  std::min(1000, m_store.paragraphEnd(paragraph) - m_position));
    default:
        return {};
    }
}

QPoint StoreView::menuPoint()
{
    // Scrolled first, or the rectangle could lie off the screen and the menu with it.
    ensureVisible(m_position);
    return positionRect(m_position).center();
}

// The caret goes to the end of the text, but the screen stays where it is.
void StoreView::selectAll() { setCaret(0, m_store.length(), false, false); }

void StoreView::deleteSelection()
{
    if (!m_pane.isReadOnly())
        removeRange(selectionStart(), selectionEnd());
}

QMimeData *StoreView::selectionMimeData(bool ahead) const
{
    return StoreClipboard::mimeData(m_store, selectionStart(), selectionEnd(), ahead);
}

void StoreView::setClipboardSelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // An empty selection leaves the clipboard alone, so a plain click does not wipe what was
    // selected before.
    if (m_anchor == m_position || !clipboard->supportsSelection())
        return;
    // The clipboard takes ownership of the data.
    clipboard->setMimeData(selectionMimeData(), QClipboard::Selection);
}

void StoreView::copy()
{
    if (m_anchor == m_position)
        return;
    QGuiApplication::clipboard()->setMimeData(selectionMimeData(true));
}

void StoreView::cut()
{
    if (m_pane.isReadOnly() || m_anchor == m_position)
        return;
    // Copied first, since the data is made from the selection that the next line removes.
    copy();
    removeRange(selectionStart(), selectionEnd());
}

void StoreView::paste(QClipboard::Mode mode)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    if (!data || m_pane.isReadOnly())
        return;
    const QString text = data->text();
    // Data without text changes nothing, and the selection stays.
    if (text.isNull())
        return;
    // Pasted text comes as a fragment of plain text, in the default colour.
    m_typingColour = QColor();
    insertTyped(text);
    // insertTyped puts the default colour back as the typing colour, so it is cleared here; text
    // typed after the paste follows its neighbours again.
    m_typingColour.reset();
}

bool StoreView::canDrop(const QMimeData *data) const
{
    return data && data->hasText() && !m_pane.isReadOnly();
}

void StoreView::drop(QDropEvent *event)
{
    if (!canDrop(event->mimeData()))
        return;
    const int at = positionAt(event->position().toPoint());
    // The old selection is dropped first, so dropped text is inserted at the pointer and does not
    // replace what was selected.
    setCaret(at, at, false, false);
    m_typingColour = QColor();
    insertTyped(event->mimeData()->text());
    m_typingColour.reset();
    event->acceptProposedAction();
}

QMenu *StoreView::createEditMenu(QWidget *parent)
{
    // The entries, names and icons of Qt's own edit menu for an editable plain text editor.
    auto *menu = new QMenu(parent);
    // What is enabled is settled when the menu is made, so a menu serves for one opening and is
    // not kept for later.
    const bool selection = m_anchor != m_position;
    const bool editable = !m_pane.isReadOnly();
    auto entry = [&](const char *text, QKeySequence::StandardKey key, const char *name,
                     const char *icon, bool enabled, auto slot) {
        // Looked up in the context of Qt's own text control, so that Qt's translations of these
        // entries apply.
        QString caption = QCoreApplication::translate("QWidgetTextControl", text);
        // Text after a tab is shown in the menu's shortcut column. The action gets no shortcut of
        // its own; the keys are handled in keyPress.
        if (key != QKeySequence::UnknownKey
            && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
            caption += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
        QAction *action = menu->addAction(caption, this, slot);
        action->setEnabled(enabled);
        action->setObjectName(QLatin1String(name));
        if (QIcon::hasThemeIcon(QLatin1String(icon)))
            action->setIcon(QIcon::fromTheme(QLatin1String(icon)));
        return action;
    };
    if (editable) {
        entry("&Undo", QKeySequence::Undo, "edit-undo", "edit-undo", false, [] {});
        entry("&Redo", QKeySequence::Redo, "edit-redo", "edit-redo", false, [] {});
        menu->addSeparator();
        entry("Cu&t", QKeySequence::Cut, "edit-cut", "edit-cut", selection, [this] { cut(); });
    }
    entry("&Copy", QKeySequence::Copy, "edit-copy", "edit-copy", selection, [this] { copy(); });
    if (editable) {
        const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
        entry("&Paste", QKeySequence::Paste, "edit-paste", "edit-paste",
              clipboard && clipboard->hasText(), [this] { paste(); });
        entry("Delete", QKeySequence::UnknownKey, "edit-delete", "edit-delete", selection,
              [this] { deleteSelection(); });
    }
    menu->addSeparator();
    entry("Select All", QKeySequence::SelectAll, "select-all", "edit-select-all",
          m_store.length() > 0, [this] { selectAll(); });
    return menu;
}

// Text changes are announced to assistive tools once store, layout and caret agree, just before
// contentsChange is emitted. A mere change of colour is not announced.
void StoreView::sendAccessibleChange(int position, int removed, const QString &inserted)
{
    PaneAccessible::announceChange(&m_pane, position, removed, inserted);
}
