#pragma once

#include "platform/store_layout.h"
#include "platform/text_store.h"

#include <QBasicTimer>
#include <QClipboard>
#include <QColor>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>

class QContextMenuEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QMouseEvent;
class QPaintEvent;
class QPlainTextEdit;
class QTextLayout;
class QTextLine;

// Shows and edits a pane's text held in a text store, in the pane's own viewport and scroll bars,
// as Qt's plain text editor shows and edits its document: the same layout of paragraphs, margins,
// wrapping, colours, selection and caret, the same keys, mouse gestures and edit menu. Only what
// is on screen is laid out. The pane hands its events here while it holds a store.
class StoreView : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreView)

public:
    // A paragraph with a word longer than `longestWord` wraps anywhere (see RichTextBox).
    StoreView(QPlainTextEdit &pane, int longestWord);
    ~StoreView() override;

    const TextStore &store() const { return m_store; }

    // The whole text anew: no colour, the caret at the start, the view at the top.
    void setText(TextStore::Prepared prepared);
    // An edit: `removed` characters at `position` give way to `inserted` (in pane text, taking
    // the colour given); the selection moves with the text around it.
    void replace(int position, int removed, QStringView inserted, const QColor &colour = {});
    // A store's content as a whole, as it was kept: the caret at the start, the view at the top.
    void setContent(const TextStore &store, bool wrapsAnywhere);
    // The text grows to `whole`, which starts with the text as it is.
    void extend(const QString &whole);
    void colour(std::vector<TextRange> ranges, const QColor &colour);
    void setWrapsAnywhere(bool anywhere);
    bool wrapsAnywhere() const { return m_wrapsAnywhere; }

    int anchor() const { return m_anchor; }
    int position() const { return m_position; }
    int selectionStart() const { return std::min(m_anchor, m_position); }
    int selectionEnd() const { return std::max(m_anchor, m_position); }
    // Moves the caret (keeping the anchor, or with it) and shows it.
    void setSelection(int anchor, int position);
    // The colour that text inserted at a text cursor's position takes, as its format says.
    QColor insertionColour(int position) const;
    // The colour that typed text takes until the caret moves, as a caret's own format does.
    void setTypingColour(const QColor &colour) { m_typingColour = colour; }

    // Geometry, in the viewport's coordinates.
    int positionAt(const QPoint &point);
    QRect positionRect(int position);
    void ensureVisible(int position);
    // Scrolls so that the line of a position is the top line.
    void showFrom(int position);

    // The pane's events.
    void paint(QPaintEvent *event);
    void keyPress(QKeyEvent *event);
    void mousePress(QMouseEvent *event);
    void mouseMove(QMouseEvent *event);
    void mouseRelease(QMouseEvent *event);
    void mouseDoubleClick(QMouseEvent *event);
    void inputMethod(QInputMethodEvent *event);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    void focusChanged(bool focused);
    void resized();
    void scrolled();
    void formatChanged();
    bool canDrop(const QMimeData *data) const;
    void drop(QDropEvent *event);
    // The caret's place for a menu asked for from the keyboard.
    QPoint menuPoint();

    // The pane's edit menu, as Qt's editor builds it.
    QMenu *createEditMenu(QWidget *parent);
    void copy();
    void cut();
    void paste(QClipboard::Mode mode = QClipboard::Clipboard);
    void selectAll();
    void deleteSelection();
    // The selection as the clipboard gets it: plain text, and HTML that keeps the colours; with
    // `ahead`, both are made at once on a thread of their own.
    QMimeData *selectionMimeData(bool ahead = false) const;

signals:
    // As Qt's text document tells of a change: a colour change reports its range as removed and
    // added again.
    void contentsChange(int position, int removed, int added);
    void cursorPositionChanged();
    void selectionChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Move {
        NextCharacter,
        PreviousCharacter,
        NextWord,
        PreviousWord,
        StartOfLine,
        EndOfLine,
        StartOfBlock,
        EndOfBlock,
        Start,
        End,
        Up,
        Down
    };
    void updateFormat();
    qreal verticalOffset();
    qreal verticalOffset(int unit, int line);
    // Where a unit's top is, from the top unit's top, when it lies within reach of the screen;
    // a far unit reports a place far above or below.
    qreal unitTop(int unit);
    void setTop(int unit, int line);
    void syncScrollBars();
    void scheduleScrollSync();
    // The unit that shows a position and the position within it.
    std::pair<int, int> locate(int position) const;
    QTextLine lineAt(int position, int *unit = nullptr);
    int nextCursorPosition(int position, bool words);
    int previousCursorPosition(int position, bool words);
    int moved(int position, Move move);
    bool moveCaret(Move move, bool keepAnchor);
    void pageUpDown(bool down, bool keepAnchor, bool moveCaret);
    void setCaret(int anchor, int position, bool show, bool rememberX);
    void rememberX();
    void insertTyped(const QString &text);
    void removeRange(int from, int to);
    void deletePreviousCharacter();
    void deleteNextCharacter();
    int formatPosition(int position) const;
    QColor typingColour() const;
    void setClipboardSelection();
    void restartBlinking();
    void wordAt(int position, int &start, int &end);
    void extendSelectionTo(int position);
    void sendAccessibleChange(int position, int removed, const QString &inserted);

    void adaptWrapping(int from, int to);

    QPlainTextEdit &m_pane;
    int m_longestWord;
    TextStore m_store;
    StoreLayout m_layout;
    bool m_wrapsAnywhere = false;
    int m_topUnit = 0;
    int m_topLine = 0;
    bool m_syncing = false;
    bool m_syncScheduled = false;

    int m_anchor = 0;
    int m_position = 0;
    qreal m_x = 0;
    bool m_xValid = false;
    std::optional<QColor> m_typingColour;
    bool m_caretOn = false;
    QBasicTimer m_blink;
    QBasicTimer m_tripleClick;
    QBasicTimer m_autoScroll;
    QPoint m_tripleClickPoint;
    bool m_selecting = false;
    // The word or paragraph that a double or triple click selected, which a drag extends.
    int m_grabStart = -1;
    int m_grabEnd = -1;
    bool m_grabParagraphs = false;
    std::optional<qreal> m_pageCaretY;
};
