#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QString>

#include <vector>

// A range of pane text: a 0-based start and a length, in characters of Text().
struct TextRange
{
    int start = 0;
    int length = 0;
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

// The rich text pane. Its text is one string in which a carriage return (13) ends a paragraph; a
// line feed written into Text is kept as a line break inside its paragraph, so Text gives back
// exactly what was written. Positions count UTF-16 units of that string. U+FDD0 and U+FDD1 are
// ordinary characters here; the document holds them as U+FDEE and U+FDEF, so that those two
// noncharacters, should a text hold them, read back as U+FDD0 and U+FDD1.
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

    explicit RichTextBox(QWidget *parent = nullptr);

    QString Text() const;
    // Replaces the whole content; the new text takes no colour. When the new text only extends
    // the old one, the old characters keep their colours.
    void setText(const QString &text);
    // Adds text at the end, in the plain format.
    void appendText(const QString &text);
    int textLength() const;

    // Replaces the whole content with a file's: rich text format files formatted, any other file
    // as plain text (UTF-8, or Windows-1252 where the bytes are not UTF-8). Throws Failure when
    // the file cannot be read.
    void LoadFile(const QString &path);
    // The text that LoadFile gives a pane for a file of these bytes, worked out without a pane:
    // what Text reads afterwards. Throws Failure as LoadFile does; the path names the file.
    static QString TextOfFile(const QByteArray &bytes, const QString &path);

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
    void copySelection() { copy(); }

    // The standard right-click edit menu, off until start-up turns it on.
    bool autoVerbMenu() const { return contextMenuPolicy() == Qt::DefaultContextMenu; }
    void setAutoVerbMenu(bool on);

    // Converts pane text to the document's own separators and back.
    static QString toDocumentText(QString text);
    static QString fromDocumentText(QString text);

protected:
    // The copy offers plain text, HTML and OpenDocument text, which all keep a page's text as
    // text. It offers no Markdown: a reader that renders Markdown takes text such as
    // "<img src=...>" or "[a](b)" for markup, and Markdown has no escape that every reader keeps.
    QMimeData *createMimeDataFromSelection() const override;

private:
    void applyTwipsGeometry();
    // Chooses the wrap mode after a change of the text from `position` on.
    void adaptWrapping(int position, int added);

    QRect m_twips;
    bool m_wrapsAnywhere = false;
    bool m_colouring = false;
};

// The run time's colour value for red.
inline constexpr int kVbRed = 255;
// A colour value (0x00BBGGRR) as a QColor.
QColor colourFromVb(int colourValue);
