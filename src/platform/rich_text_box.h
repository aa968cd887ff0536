#pragma once

#include "platform/text_range.h"
#include "platform/text_store.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QString>

#include <memory>
#include <vector>

class QMenu;
class StoreView;
class QTextDocument;

// The rich text pane. Its text is one string in which a carriage return (13) ends a paragraph; a
// line feed written into Text is kept as a line break inside its paragraph, so Text gives back
// exactly what was written. Positions count UTF-16 units of that string. U+FDD0 and U+FDD1 are
// ordinary characters here; the document holds them as U+FDEE and U+FDEF, so that those two
// noncharacters, should a text hold them, read back as U+FDD0 and U+FDD1.
//
// A pane keeps a small text, and any rich text format file, in Qt's text document, shown by Qt's
// plain text editor. A large text goes to a text store of the pane's own, shown and edited in the
// same viewport by a view that lays out only what is on screen: filling Qt's document takes about
// 6 microseconds a paragraph, and its editor lays out a paragraph whole, so a million lines took
// seconds and a line of a million characters held the window. The two behave alike: the same
// text, positions, selection, colours, editing, edit menu and clipboard contents.
class RichTextBox : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichTextBox)

public:
    // Files larger than this are refused instead of exhausting memory.
    static constexpr qint64 kMaxLoadBytes = qint64(1) << 30;

    // A pane wraps its lines at word boundaries, and a word longer than a line anywhere, as long
    // as no word in it is longer than this; from then on, until its text is emptied, it wraps
    // anywhere. Qt lays out a word that does not fit a line in time that grows with the square of
    // its length, which froze the window on a long unbroken line (a data blob, a minified script);
    // wrapping anywhere takes time in proportion to the length.
    static constexpr int kLongestWordWrapped = 4096;

    // The largest text that Qt's document holds: beyond any of these a text goes to the store.
    static constexpr int kDocumentCharacters = 1 << 18;
    static constexpr int kDocumentLines = 8192;
    static constexpr int kDocumentLineLength = 1 << 15;

    // Where the pane keeps a plain text: as its size says, or always in one of the two places
    // (tests compare the two, and benchmarks time them).
    enum class Storage { Automatic, Document, Store };

    explicit RichTextBox(QWidget *parent = nullptr);
    ~RichTextBox() override;

    QString Text() const;
    // Replaces the whole content; the new text takes no colour. When the new text only extends
    // the old one, the old characters keep their colours.
    void setText(const QString &text);
    // Adds text at the end, in the plain format.
    void appendText(const QString &text);
    // An edit as a text cursor on the document makes it: `removed` characters at `position` give
    // way to the pane text given, which takes the colour of the character that a text cursor at
    // the end of the removed characters takes its format from.
    void replaceText(int position, int removed, const QString &text);
    int textLength() const;

    // Replaces the whole content with a file's: rich text format files formatted, any other file
    // as plain text (UTF-8, or Windows-1252 where the bytes are not UTF-8). Throws Failure when
    // the file cannot be read. A large file is read and decoded on a thread of its own while the
    // event loop turns, and the pane takes the text in one step at the end.
    void LoadFile(const QString &path);
    // The text that LoadFile gives a pane for a file of these bytes, worked out without a pane:
    // what Text reads afterwards. Throws Failure as LoadFile does; the path names the file.
    static QString TextOfFile(const QByteArray &bytes, const QString &path);
    // A plain text prepared elsewhere (see TextStore::prepare) as the whole content, as setText.
    void setPreparedText(TextStore::Prepared prepared);

    // What the pane holds, to be put back whole later: text, colours, formats and selection.
    struct Content;
    std::shared_ptr<const Content> content() const;
    void restoreContent(const std::shared_ptr<const Content> &content);

    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    void setSelLength(int length);
    // Colours the selected characters; the value is the run time's colour (255 is red).
    void setSelColor(int colourValue);
    void setSelColor(const QColor &colour);
    // Colours many ranges in one edit.
    void colourRanges(const std::vector<TextRange> &ranges, const QColor &colour);
    // Gives every character of this colour the default colour again, in one edit.
    void uncolour(const QColor &colour);
    // True while colourRanges runs: the changes the document reports then leave the text as it is.
    bool colouring() const { return m_colouring; }
    // The colour of the character at a position; invalid for the default colour.
    QColor colourAt(int position) const;
    // The coloured runs that reach into [from, to), cut to it, in order.
    std::vector<TextStore::ColourRun> colourRuns(int from, int to) const;

    // The lines of the pane text (the paragraphs): a text with k carriage returns has k + 1.
    int lineCount() const;
    int lineAt(int position) const;
    int lineStart(int line) const;
    // Where a line's own characters end: at its carriage return, or at the end of the text.
    int lineEnd(int line) const;
    QString lineText(int line) const;

    // The caret, and the place of positions in the viewport.
    int caretPosition() const;
    // Puts the caret at a position, with nothing selected, and scrolls it into view.
    void moveCaret(int position);
    int positionAt(const QPoint &viewportPoint) const;
    QRect positionRect(int position) const;
    // The pane's standard edit menu, whichever storage holds the text.
    QMenu *createEditMenu();

    Storage storage() const { return m_storage; }
    void setStorage(Storage storage);
    // Whether the text is in the pane's own store now.
    bool holdsStore() const { return m_view != nullptr; }

    bool Visible() const { return !isHidden(); }
    void setVisible(bool visible) override { QPlainTextEdit::setVisible(visible); }

    // Place and size inside the container, in twips.
    int Left() const { return m_twips.x(); }
    int Top() const { return m_twips.y(); }
    int Width() const { return m_twips.width(); }
    int Height() const { return m_twips.height(); }
    void setLeft(int twips);
    void setTop(int twips);
    void setWidth(int twips);
    void setHeight(int twips);
    void setTwipsGeometry(int left, int top, int width, int height);

    // The pane's own copy command: puts the current selection on the clipboard.
    void copySelection();

    // The standard right-click edit menu, off until start-up turns it on.
    bool autoVerbMenu() const { return contextMenuPolicy() == Qt::DefaultContextMenu; }
    void setAutoVerbMenu(bool on);

    // Converts pane text to the document's own separators and back.
    static QString toDocumentText(QString text);
    static QString fromDocumentText(QString text);

signals:
    // A change of the text, as Qt's text document reports one (a change of colour reports its
    // range as removed and added again), whichever storage holds the text.
    void contentsChange(int position, int removed, int added);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // The copy offers plain text and HTML (Qt's document adds OpenDocument text), which all keep
    // a page's text as text. It offers no Markdown: a reader that renders Markdown takes text such
    // as "<img src=...>" or "[a](b)" for markup, and Markdown has no escape that every reader
    // keeps.
    QMimeData *createMimeDataFromSelection() const override;

private:
    void applyTwipsGeometry();
    // Chooses the wrap mode after a change of the text from `position` on.
    void adaptWrapping(int position, int added);
    // Whether a text of this shape goes to the store.
    bool belongsInStore(const TextStore::Prepared &prepared) const;
    // Puts a text in the store, or in the document, as a whole new content.
    void takeIntoStore(TextStore::Prepared prepared);
    void setDocumentText(const QString &text);
    // Moves the document's text, colours and caret into a new store (a text that grew too large).
    void moveIntoStore(const QString &appended);
    void leaveStore();
    void createView();

    QRect m_twips;
    bool m_wrapsAnywhere = false;
    bool m_colouring = false;
    Storage m_storage = Storage::Automatic;
    StoreView *m_view = nullptr;
    // While the text moves between the two storages, their own reports are not passed on.
    bool m_moving = false;
};

// The run time's colour value for red.
inline constexpr int kVbRed = 255;
// A colour value (0x00BBGGRR) as a QColor.
QColor colourFromVb(int colourValue);
