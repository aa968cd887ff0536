#include "platform/rich_text_box.h"

#include "platform/failure.h"
#include "platform/rtf_reader.h"
#include "platform/text_decoding.h"
#include "platform/twips.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace {

constexpr QChar kParagraphSeparator(0x2029);
constexpr QChar kLineSeparator(0x2028);
// Qt's text document takes these two noncharacters as the start and end of a frame, and so as a
// paragraph end, wherever they are inserted. The document holds two other noncharacters in their
// place, so that a page's line that holds one stays one line.
constexpr QChar kFrameStart(0xFDD0);
constexpr QChar kFrameEnd(0xFDD1);
constexpr QChar kFrameStartStandIn(0xFDEE);
constexpr QChar kFrameEndStandIn(0xFDEF);

// A plain text file's text with every line end a carriage return; binary data fails.
QString plainTextOf(const QByteArray &bytes, const QString &path)
{
    const std::optional<QString> text = TextDecoding::decode(bytes);
    if (!text)
        throw Failure(QStringLiteral("%1 is not a text file: it holds binary data").arg(path));
    return TextDecoding::toCarriageReturns(*text);
}

// The characters that a pane gives back as something else than themselves: the document's
// paragraph and line separators, its frame marks and their stand-ins.
bool holdsDocumentMarks(QStringView text)
{
    for (const QChar c : text) {
        if (c == kParagraphSeparator || c == kLineSeparator || c == kFrameStart || c == kFrameEnd
            || c == kFrameStartStandIn || c == kFrameEndStandIn)
            return true;
    }
    return false;
}

// A pane's copy without its Markdown flavour. The other flavours come from the pane's own copy
// when a program asks for them.
class CopyWithoutMarkdown final : public QMimeData
{
public:
    explicit CopyWithoutMarkdown(QMimeData *copy)
        : m_copy(copy)
    { }

    QStringList formats() const override
    {
        QStringList offered = m_copy->formats();
        offered.removeAll(markdown());
        return offered;
    }
    bool hasFormat(const QString &mimeType) const override
    {
        return mimeType != markdown() && m_copy->hasFormat(mimeType);
    }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
    {
        if (!hasFormat(mimeType))
            return {};
        return m_copy->data(mimeType);
    }

private:
    static QString markdown() { return QStringLiteral("text/markdown"); }

    std::unique_ptr<QMimeData> m_copy;
};

} // namespace

QMimeData *RichTextBox::createMimeDataFromSelection() const
{
    return new CopyWithoutMarkdown(QPlainTextEdit::createMimeDataFromSelection());
}

QColor colourFromVb(int colourValue)
{
    return QColor(colourValue & 0xFF, (colourValue >> 8) & 0xFF, (colourValue >> 16) & 0xFF);
}

RichTextBox::RichTextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // The panes are result views of possibly huge documents: an undo history of every colouring
    // would cost more memory than the text itself.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { adaptWrapping(position, added); });
}

namespace {

// Whether the text holds more than `limit` characters in a row with no blank between them.
bool hasWordLongerThan(const QString &text, int limit)
{
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > limit)
            return true;
    }
    return false;
}

} // namespace

void RichTextBox::adaptWrapping(int position, int added)
{
    if (m_colouring)
        return;
    if (document()->isEmpty()) {
        if (m_wrapsAnywhere) {
            m_wrapsAnywhere = false;
            setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
        return;
    }
    if (m_wrapsAnywhere)
        return;
    // Only a paragraph longer than the limit can hold such a word.
    const QTextBlock last
        = document()->findBlock(qMin(position + added, document()->characterCount() - 1));
    for (QTextBlock block = document()->findBlock(position); block.isValid();
         block = block.next()) {
        if (block.length() > kLongestWordWrapped
            && hasWordLongerThan(block.text(), kLongestWordWrapped)) {
            m_wrapsAnywhere = true;
            setWordWrapMode(QTextOption::WrapAnywhere);
            return;
        }
        if (block == last)
            return;
    }
}

QString RichTextBox::toDocumentText(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\r'))
            c = kParagraphSeparator;
        else if (c == QLatin1Char('\n'))
            c = kLineSeparator;
        else if (c == kFrameStart)
            c = kFrameStartStandIn;
        else if (c == kFrameEnd)
            c = kFrameEndStandIn;
    }
    return text;
}

QString RichTextBox::fromDocumentText(QString text)
{
    for (QChar &c : text) {
        if (c == kParagraphSeparator)
            c = QLatin1Char('\r');
        else if (c == kLineSeparator)
            c = QLatin1Char('\n');
        else if (c == kFrameStartStandIn)
            c = kFrameStart;
        else if (c == kFrameEndStandIn)
            c = kFrameEnd;
    }
    return text;
}

QString RichTextBox::Text() const { return fromDocumentText(document()->toRawText()); }

int RichTextBox::textLength() const { return document()->characterCount() - 1; }

void RichTextBox::setText(const QString &text)
{
    const int oldLength = textLength();
    if (oldLength > 0 && text.size() > oldLength) {
        const QString old = Text();
        if (QStringView(text).left(oldLength) == old) {
            appendText(text.mid(oldLength));
            return;
        }
    }
    document()->clear();
    QTextCursor cursor(document());
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(toDocumentText(text), QTextCharFormat());
    QTextCursor caret(document());
    setTextCursor(caret);
    setCurrentCharFormat(QTextCharFormat());
}

void RichTextBox::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(toDocumentText(text), QTextCharFormat());
}

void RichTextBox::LoadFile(const QString &path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.isDir())
        throw Failure(QStringLiteral("%1 is a folder, not a file").arg(path));
    // A pipe or a device would be waited on, or read, for ever.
    if (!info.isFile())
        throw Failure(QStringLiteral("%1 is not a regular file").arg(path));
    if (info.size() > kMaxLoadBytes)
        throw Failure(QStringLiteral("%1 is too large to load (%2 MB; the limit is %3 MB)")
                          .arg(path)
                          .arg(info.size() >> 20)
                          .arg(kMaxLoadBytes >> 20));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    file.close();

    if (RtfReader::isRtf(bytes)) {
        document()->clear();
        RtfReader::read(bytes, *document());
        setTextCursor(QTextCursor(document()));
        setCurrentCharFormat(QTextCharFormat());
        return;
    }
    const QString text = plainTextOf(bytes, path);
    // A load replaces the content even when the new text extends the old one.
    document()->clear();
    setText(text);
}

QString RichTextBox::TextOfFile(const QByteArray &bytes, const QString &path)
{
    QTextDocument document;
    if (RtfReader::isRtf(bytes)) {
        RtfReader::read(bytes, document);
        return fromDocumentText(document.toRawText());
    }
    const QString text = plainTextOf(bytes, path);
    // Any other text comes back from a pane as it went in; a large document need not be built.
    if (!holdsDocumentMarks(text))
        return text;
    QTextCursor(&document).insertText(toDocumentText(text), QTextCharFormat());
    return fromDocumentText(document.toRawText());
}

int RichTextBox::SelStart() const { return textCursor().selectionStart(); }

void RichTextBox::setSelStart(int start)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(qBound(0, start, textLength()));
    setTextCursor(cursor);
}

int RichTextBox::SelLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void RichTextBox::setSelLength(int length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    cursor.setPosition(start);
    cursor.setPosition(qBound(start, start + qMax(0, length), textLength()),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void RichTextBox::setSelColor(int colourValue) { setSelColor(colourFromVb(colourValue)); }

void RichTextBox::setSelColor(const QColor &colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    else
        mergeCurrentCharFormat(format);
}

void RichTextBox::colourRanges(const std::vector<TextRange> &ranges, const QColor &colour)
{
    if (ranges.empty())
        return;
    QTextCharFormat format;
    format.setForeground(colour);
    const QScopedValueRollback colouring(m_colouring, true);
    const int length = textLength();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (const TextRange &range : ranges) {
        const int start = qBound(0, range.start, length);
        const int end = qBound(start, range.start + range.length, length);
        if (start == end)
            continue;
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
}

void RichTextBox::uncolour(const QColor &colour)
{
    // The fragments are found first: changing formats while walking them would merge them.
    struct Found
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Found> found;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(QTextFormat::ForegroundBrush)
                || format.foreground().color() != colour)
                continue;
            format.clearForeground();
            found.push_back({fragment.position(), fragment.length(), format});
        }
    }
    if (found.empty())
        return;
    const QScopedValueRollback colouring(m_colouring, true);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (const Found &piece : found) {
        cursor.setPosition(piece.position);
        cursor.setPosition(piece.position + piece.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(piece.format);
    }
    cursor.endEditBlock();
}

QColor RichTextBox::colourAt(int position) const
{
    if (position < 0 || position >= textLength())
        return {};
    // The format of a character is read from a one-character selection's fragment.
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    const QTextBlock block = document()->findBlock(position);
    if (position == block.position() + block.length() - 1) {
        // A paragraph end has no fragment of its own in the public API; the next block's
        // character format is the one stored with it.
        const QTextBlock next = block.next();
        const QTextCharFormat format = next.isValid() ? next.charFormat() : block.charFormat();
        return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                : QColor();
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position >= fragment.position() && position < fragment.position() + fragment.length()) {
            const QTextCharFormat format = fragment.charFormat();
            return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                    : QColor();
        }
    }
    return {};
}

void RichTextBox::setLeft(int twips)
{
    m_twips.moveLeft(twips);
    applyTwipsGeometry();
}

void RichTextBox::setTop(int twips)
{
    m_twips.moveTop(twips);
    applyTwipsGeometry();
}

void RichTextBox::setWidth(int twips)
{
    m_twips.setWidth(twips);
    applyTwipsGeometry();
}

void RichTextBox::setHeight(int twips)
{
    m_twips.setHeight(twips);
    applyTwipsGeometry();
}

void RichTextBox::setTwipsGeometry(int left, int top, int width, int height)
{
    m_twips = QRect(left, top, width, height);
    applyTwipsGeometry();
}

void RichTextBox::applyTwipsGeometry()
{
    setGeometry(Twips::toPixels(m_twips.x(), m_twips.y(), m_twips.width(), m_twips.height()));
}

void RichTextBox::setAutoVerbMenu(bool on)
{
    setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}
