/*
 * Shows and edits a text that lives in one of two places: the document of QPlainTextEdit, or, for
 * a text too large for it, a TextStore shown by a StoreView. A non-null m_view means that the
 * store holds the text and the document is empty; the accessors and event handlers branch on it.
 * New text is brought into the pane's form, indexed by TextStore::prepare unless it is short, and
 * sent by belongsInStore to takeIntoStore or setDocumentText. Both storages count positions alike,
 * one per character with a carriage return between lines, so selections, colours and line numbers
 * mean the same in either. While text moves between them, m_moving silences the inner signals, and
 * one contentsChange describing the whole move is emitted afterwards.
 */
#include "platform/rich_text_box.h"

#include "platform/background_work.h"
#include "platform/failure.h"
#include "platform/memory_budget.h"
#include "platform/pane_accessible.h"
#include "platform/rtf_reader.h"
#include "platform/store_view.h"
#include "platform/text_decoding.h"
#include "platform/twips.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>

namespace {

// QTextDocument keeps these two characters where a pane's text has a carriage return (a new block)
// and a line feed (a break inside a block).
constexpr QChar kParagraphSeparator(0x2029);
constexpr QChar kLineSeparator(0x2028);
// Qt's text document takes these two noncharacters as the start and end of a frame, and so as a
// paragraph end, wherever they are inserted. The document holds two other noncharacters in their
// place, so that a page's line that holds one stays one line.
constexpr QChar kFrameStart(0xFDD0);
constexpr QChar kFrameEnd(0xFDD1);
constexpr QChar kFrameStartStandIn(0xFDEE);
constexpr QChar kFrameEndStandIn(0xFDEF);

// A file up to this size is read and decoded at once; a larger one on a thread of its own.
constexpr qint64 kReadAtOnce = qint64(1) << 20;
// A text this short goes to the document without being looked at further: it cannot hold more
// lines than the document takes.
constexpr qsizetype kSurelySmall = RichTextBox::kDocumentLines - 1;

// A plain text file's text with every line end a carriage return; binary data fails.
QString plainTextOf(const QByteArray &bytes, const QString &path)
{
    const std::optional<QString> text = TextDecoding::decode(bytes);
    // No value means that the bytes could not be taken as text; an empty file's text is a value
    // like another.
    if (!text)
        throw Failure::refusal(
            QStringLiteral("%1 is not a text file: it holds binary data").arg(path));
    return TextDecoding::toCarriageReturns(*text);
}

// The characters that a pane gives back as something else than themselves: the document's
// paragraph and line separators, its frame marks and their stand-ins.
bool holdsDocumentMarks(QStringView text)
{
    // All of them are at U+2028 or above, which a text of most scripts never reaches: a first
    // pass over the whole text costs little.
    bool high = false;
    for (const QChar c : text)
        high |= c.unicode() >= 0x2028;
    if (!high)
        return false;
    // Only a text with some high character gets here, and it is searched for the six marks
    // themselves, since a high character may as well be an ordinary one, such as a Chinese
    // ideograph.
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
    // Takes ownership of the copy, which has to live as long as this object because its data is
    // fetched only on request.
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
        // Both tests are needed: the wrapped copy would still say yes to Markdown.
        return mimeType != markdown() && m_copy->hasFormat(mimeType);
    }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
    {
        // A program may ask for a flavour that was not offered to it; Markdown asked for by name
        // gives an empty value here too.
        if (!hasFormat(mimeType))
            return {};
        return m_copy->data(mimeType);
    }

private:
    static QString markdown() { return QStringLiteral("text/markdown"); }

    std::unique_ptr<QMimeData> m_copy;
};

// A text as a pane gives it back: what Qt's document makes of it, without the document.
QString asPaneText(QString text)
{
    return holdsDocumentMarks(text) ? RichTextBox::fromDocumentText(std::move(text)) : text;
}

// Whether more than `limit` lines, or a line longer than `longest`, are in the text.
bool outgrowsDocument(QStringView text, int limit, int longest)
{
    // A text without a carriage return is already one line, so the count starts at 1. With a limit
    // of 2, "a\rb\rc" reaches 2 at the first return and 3 at the second, where the search ends.
    int lines = 1;
    qsizetype start = 0;
    for (qsizetype end; (end = text.indexOf(QLatin1Char('\r'), start)) >= 0; start = end + 1) {
        if (++lines > limit || end - start > longest)
            return true;
    }
    // The last line has no carriage return after it, so the loop has not measured it.
    return text.size() - start > longest;
}

// A plain text file read, decoded and indexed, giving up when `stop` is set.
TextStore::Prepared readPlainFile(const QString &path, const std::atomic<bool> &stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure::refusal(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    // The buffer is left unfilled because the reads overwrite it; whatever they do not reach is
    // cut off by the truncate below.
    QByteArray bytes(file.size(), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        if (stop)
            return {};
        // At most 16 MB are read at a time, so that `stop` is looked at between the pieces of a
        // large file.
        const qint64 got = file.read(bytes.data() + done,
                                     std::min<qint64>(bytes.size() - done, qint64(1) << 24));
        if (got < 0)
            throw Failure::refusal(
                QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        // The file has become shorter since its size was taken; what was read up to here is used.
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    bool stopped = false;
    std::optional<QString> text = TextDecoding::decode(bytes, stop, &stopped);
    // Tested before the missing text is, so that a decoding given up halfway is not reported as
    // binary data. The empty result returned on a stop is not a file's content.
    if (stopped)
        return {};
    if (!text)
        throw Failure::refusal(
            QStringLiteral("%1 is not a text file: it holds binary data").arg(path));
    // The raw bytes are let go before the index is built, so that they do not add to the memory
    // needed at that point.
    bytes = QByteArray();
    return TextStore::prepare(asPaneText(TextDecoding::toCarriageReturns(std::move(*text))),
                              RichTextBox::kLongestWordWrapped);
}

QAccessibleInterface *accessiblePane(const QString &className, QObject *object)
{
    // Qt asks its accessibility factories about many classes; a null answer lets it go on to
    // another factory or to a base class. A match hands Qt a new PaneAccessible, which reads the
    // pane whichever storage is in use.
    if (className != QLatin1String("RichTextBox"))
        return nullptr;
    auto *pane = qobject_cast<RichTextBox *>(object);
    return pane ? new PaneAccessible(pane) : nullptr;
}

// The program's own change of a pane's document: a load, a colouring, a restored content. It is
// kept out of the undo history, which it ends: undo then takes back only the user's edits made
// after it, never a load (which would empty the pane) nor a colouring of a possibly large text,
// whose history would cost more memory than the text itself.
class ProgramEdit
{
public:
    // Switching undo off clears the document's history, which is how the edit ends it. The earlier
    // setting is remembered rather than assumed, so edits nest: when setStorage calls
    // takeIntoStore, the inner edit finds undo off and leaves it off, and the outer one turns it
    // on again.
    explicit ProgramEdit(QTextDocument *document)
        : m_document(document)
        , m_undoing(document->isUndoRedoEnabled())
    {
        m_document->setUndoRedoEnabled(false);
    }
    ~ProgramEdit() { m_document->setUndoRedoEnabled(m_undoing); }
    ProgramEdit(const ProgramEdit &) = delete;
    ProgramEdit &operator=(const ProgramEdit &) = delete;

private:
    QTextDocument *m_document;
    bool m_undoing;
};

} // namespace

// A snapshot of a pane made by content() and put back by restoreContent(). inStore tells which
// half is filled: the store and its wrapping, or the document's fragment with its formats. anchor
// and position are set in both cases, and are kept apart so that a selection made backwards comes
// back as such.
struct RichTextBox::Content
{
    bool inStore = false;
    TextStore store;
    bool wrapsAnywhere = false;
    QTextDocumentFragment fragment;
    int anchor = 0;
    int position = 0;
};

QColor colourFromVb(int colourValue)
{
    // Red is in the lowest byte and blue in the third: 0x0000FF gives (255, 0, 0) and 0xFF0000
    // gives (0, 0, 255). Bits above the third byte are masked off.
    return QColor(colourValue & 0xFF, (colourValue >> 8) & 0xFF, (colourValue >> 16) & 0xFF);
}

RichTextBox::RichTextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // The initialiser of a function's static runs once, so the factory is installed with the first
    // pane and not again for later ones.
    static const bool factoryInstalled = (QAccessible::installFactory(accessiblePane), true);
    Q_UNUSED(factoryInstalled);
    // Undo takes back the user's own edits since the program last set the text or its colours;
    // the program's changes are kept out of the history (see ProgramEdit).
    setUndoRedoEnabled(true);
    // Tab moves on to the next control: a tab typed into a page's text would make a difference
    // of its own at the next run.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // No menu until setAutoVerbMenu(true) asks for one.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                // The document is being emptied for a move to or from the store. Its change is no
                // change of the pane's text; the function making the move emits contentsChange
                // itself.
                if (m_moving)
                    return;
                // The wrapping is settled before listeners hear of the change, so that they find
                // the pane in its new mode.
                adaptWrapping(position, added);
                emit contentsChange(position, removed, added);
            });
}

RichTextBox::~RichTextBox() = default;

namespace {

// Whether the text holds more than `limit` characters in a row with no blank between them.
bool hasWordLongerThan(const QString &text, int limit)
{
    return TextStore::holdsWordLongerThan(text, limit);
}

} // namespace

// Word wrapping gives way to wrapping anywhere as soon as a changed paragraph holds a word longer
// than kLongestWordWrapped. The switch is one-way while there is text: deleting the long word does
// not bring word wrapping back, only an empty document does, which spares a search of the whole
// text at each deletion.
void RichTextBox::adaptWrapping(int position, int added)
{
    // A colouring also arrives as a change of contents, but it alters no characters, so no word
    // can have grown.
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
    // The walk covers the blocks from the start of the change to the one holding its end, so the
    // cost follows the size of the change and not of the document.
    for (QTextBlock block = document()->findBlock(position); block.isValid();
         block = block.next()) {
        // The block's length is known without building its text, and it counts the separator too,
        // so it is never less than the text's. The dearer search for a word runs only where it
        // could succeed.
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

// Replaces characters one for one, so a position in the pane's text is the same position in the
// document. "a\rb\nc" becomes two blocks, "a" and "b", a line separator and "c"; the line feed
// does not start a new line as lineCount() counts them.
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

QString RichTextBox::Text() const
{
    // The raw text is used because toPlainText() would turn non-breaking spaces into ordinary
    // ones, and the pane would give back other characters than it was given.
    return m_view ? m_view->store().text() : fromDocumentText(document()->toRawText());
}

int RichTextBox::textLength() const
{
    // characterCount() includes the separator that ends the last block: an empty document has 1
    // character, and the pane's length is 0.
    return m_view ? m_view->store().length() : document()->characterCount() - 1;
}

bool RichTextBox::belongsInStore(const TextStore::Prepared &prepared) const
{
    // A storage chosen by setStorage overrides the limits, whatever the text's size.
    if (m_storage != Storage::Automatic)
        return m_storage == Storage::Store;
    const std::vector<int> &starts = prepared.paragraphStarts;
    if (prepared.text.size() > kDocumentCharacters || int(starts.size()) > kDocumentLines)
        return true;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // A line ends just before the carriage return that precedes the next start. For "ab\rcde"
        // the starts are 0 and 3, so the lines measure 2 - 0 = 2 and 6 - 3 = 3 characters.
        const int end = i + 1 < starts.size() ? starts[i + 1] - 1 : int(prepared.text.size());
        if (end - starts[i] > kDocumentLineLength)
            return true;
    }
    return false;
}

// A text that begins with the whole present text is treated as an addition, and only the rest is
// put in, without clearing what stands. Any other text, even one equal to the present one,
// replaces the content.
void RichTextBox::setText(const QString &text)
{
    const int oldLength = textLength();
    if (oldLength > 0 && text.size() > oldLength) {
        const QStringView head = QStringView(text).left(oldLength);
        // The store's text is compared in place, while Text() would build a converted copy of the
        // document's.
        if (m_view ? head == QStringView(m_view->store().text()) : head == Text()) {
            // The store may take over the caller's string only if the added part has no document
            // marks; otherwise the string differs from the pane's form and the tail goes through
            // appendText, which converts it.
            if (m_view && !holdsDocumentMarks(QStringView(text).mid(oldLength))) {
                // The store takes the caller's string as it is: nothing is copied.
                m_view->extend(text);
                return;
            }
            appendText(text.mid(oldLength));
            return;
        }
    }
    if (m_storage == Storage::Document
        || (m_storage == Storage::Automatic && text.size() <= kSurelySmall)) {
        setDocumentText(text);
        return;
    }
    setPreparedText(TextStore::prepare(asPaneText(text), kLongestWordWrapped));
}

// Expects a text already in the pane's form. Unlike setText, it makes no test for an extension,
// which is why file loads come through here.
void RichTextBox::setPreparedText(TextStore::Prepared prepared)
{
    if (belongsInStore(prepared))
        takeIntoStore(std::move(prepared));
    else
        setDocumentText(prepared.text);
}

std::shared_ptr<const RichTextBox::Content> RichTextBox::content() const
{
    auto kept = std::make_shared<Content>();
    kept->inStore = m_view != nullptr;
    if (m_view) {
        // The store's text is shared, not copied, until one of the two changes.
        kept->store = m_view->store();
        kept->wrapsAnywhere = m_view->wrapsAnywhere();
        kept->anchor = m_view->anchor();
        kept->position = m_view->position();
    } else {
        // The fragment copies the document's text with its character formats, so colours and RTF
        // fonts survive a restore.
        kept->fragment = QTextDocumentFragment(document());
        kept->anchor = textCursor().anchor();
        kept->position = textCursor().position();
    }
    return kept;
}

// The content returns to the kind of storage it was taken from; the limits and the storage setting
// are not consulted.
void RichTextBox::restoreContent(const std::shared_ptr<const Content> &content)
{
    const ProgramEdit edit(document());
    if (content->inStore) {
        // Measured before the view changes, as the signal below has to tell how much text went
        // away.
        const int oldLength = textLength();
        {
            const QScopedValueRollback moving(m_moving, true);
            if (!m_view) {
                document()->clear();
                createView();
            }
            m_view->setContent(content->store, content->wrapsAnywhere);
            m_view->setSelection(content->anchor, content->position);
        }
        // Emitted once the rollback has cleared m_moving, when the new text and selection are in
        // place, so a listener that reads the pane sees the final state.
        emit contentsChange(0, oldLength, textLength());
        emit textChanged();
        return;
    }
    if (m_view)
        leaveStore();
    document()->clear();
    QTextCursor(document()).insertFragment(content->fragment);
    QTextCursor caret(document());
    // The anchor is set first and the caret then moved with KeepAnchor; the other order would lose
    // the direction of the selection. Both are held within the text, since setPosition refuses a
    // place outside the document.
    caret.setPosition(qBound(0, content->anchor, textLength()));
    caret.setPosition(qBound(0, content->position, textLength()), QTextCursor::KeepAnchor);
    setTextCursor(caret);
}

// Puts the text in the document without formats and the caret at its start. It applies no limit of
// its own: callers have decided that the document is the place.
void RichTextBox::setDocumentText(const QString &text)
{
    const ProgramEdit edit(document());
    // The view goes first, because textLength(), the caret and the handlers read the store as long
    // as m_view is set.
    if (m_view)
        leaveStore();
    document()->clear();
    QTextCursor cursor(document());
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(toDocumentText(text), QTextCharFormat());
    QTextCursor caret(document());
    setTextCursor(caret);
    // Without this, a colour set for typing could carry over from the old content to the user's
    // next characters.
    setCurrentCharFormat(QTextCharFormat());
}

void RichTextBox::takeIntoStore(TextStore::Prepared prepared)
{
    const ProgramEdit edit(document());
    const int oldLength = textLength();
    // Taken now, because the text is moved into the view below and `prepared` cannot be asked
    // afterwards.
    const int newLength = int(prepared.text.size());
    {
        const QScopedValueRollback moving(m_moving, true);
        // An existing view is kept and given the new text; only the first text for the store
        // empties the document and makes a view.
        if (!m_view) {
            document()->clear();
            createView();
        }
        m_view->setText(std::move(prepared));
    }
    emit contentsChange(0, oldLength, newLength);
    emit textChanged();
}

void RichTextBox::appendText(const QString &text)
{
    const ProgramEdit edit(document());
    if (text.isEmpty())
        return;
    if (m_view) {
        m_view->replace(textLength(), 0, asPaneText(text));
        return;
    }
    const int length = textLength();
    // Decides from the cheapest test up. Of the present lines only the last can grow, so it is
    // joined to the new text and the earlier ones are not looked at again. It is counted in both
    // parts, hence the + 1: were the limit 100 and the pane at 98 lines, the joined text might
    // hold 100 - 98 + 1 = 3 lines, for 97 + 3 = 100 in all. A total of at most kSurelySmall
    // characters skips the line search.
    const bool outgrows = m_storage == Storage::Store
        || (m_storage == Storage::Automatic
            && (length + text.size() > kDocumentCharacters
                || (length + text.size() > kSurelySmall
                    && outgrowsDocument(QString(lineText(lineCount() - 1) + text),
                                        kDocumentLines - lineCount() + 1, kDocumentLineLength))));
    if (outgrows) {
        moveIntoStore(text);
        return;
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The explicit default format keeps the addition from taking on the colour of the text before
    // it.
    cursor.insertText(toDocumentText(text), QTextCharFormat());
}

void RichTextBox::replaceText(int position, int removed, const QString &text)
{
    const ProgramEdit edit(document());
    // Out-of-range values are cut to the text: with 10 characters, position 8 and 5 removed, 2 are
    // removed. A negative count removes nothing. The position has to be bounded first, as the
    // second bound depends on it.
    position = qBound(0, position, textLength());
    removed = qBound(0, removed, textLength() - position);
    if (m_view) {
        m_view->replace(position, removed, asPaneText(text),
                        m_view->insertionColour(position + removed));
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
    // No format is given, so the text takes the one at the cursor and blends in with its
    // surroundings, where appendText insists on the default.
    cursor.insertText(toDocumentText(text));
}

// Carries a document that outgrew its limits into a new view, together with the added text.
// Everything to be kept is read first, because clearing the document loses it: text, colours,
// selection, first visible position and wrapping. Positions stay valid, since the old text stands
// unchanged at the head of the new one.
void RichTextBox::moveIntoStore(const QString &appended)
{
    const ProgramEdit edit(document());
    const int oldLength = textLength();
    TextStore::Prepared prepared
        = TextStore::prepare(Text() + asPaneText(appended), kLongestWordWrapped);
    const std::vector<TextStore::ColourRun> runs = colourRuns(0, oldLength);
    const int anchor = textCursor().anchor();
    const int caret = textCursor().position();
    const int top = firstVisibleBlock().position();
    // Wrapping anywhere stays on if the document had it, even when its long word has gone since; a
    // long word in the joined text turns it on too.
    const bool anywhere = m_wrapsAnywhere || prepared.holdsLongWord;
    {
        const QScopedValueRollback moving(m_moving, true);
        document()->clear();
        // The document is empty now, but m_moving kept adaptWrapping from seeing that, so its
        // reset is made here by hand.
        m_wrapsAnywhere = false;
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        createView();
        m_view->setText(std::move(prepared));
        m_view->setWrapsAnywhere(anywhere);
        for (const TextStore::ColourRun &run : runs)
            m_view->colour({{run.start, run.end - run.start}}, run.colour);
        m_view->setSelection(anchor, caret);
        m_view->showFrom(top);
    }
    // For listeners the move is a plain addition: 900 characters with 200 appended are told as
    // (900, 0, 200), not as a replacement of everything.
    emit contentsChange(oldLength, 0, textLength() - oldLength);
    emit textChanged();
}

// Makes the view and passes its signals on as the pane's own. Callers check that m_view is null
// and empty the document first; leaveStore is the counterpart that deletes the view.
void RichTextBox::createView()
{
    m_view = new StoreView(*this, kLongestWordWrapped);
    connect(m_view, &StoreView::contentsChange, this, [this](int position, int removed, int added) {
        if (m_moving)
            return;
        emit contentsChange(position, removed, added);
        // QPlainTextEdit emits textChanged for its document only, so a change in the store has to
        // be announced here.
        emit textChanged();
    });
    connect(m_view, &StoreView::cursorPositionChanged, this,
            &QPlainTextEdit::cursorPositionChanged);
    connect(m_view, &StoreView::selectionChanged, this, &QPlainTextEdit::selectionChanged);
    // Qt's editor would move the scroll bar to its empty document at a click on the bar's track.
    disconnect(verticalScrollBar(), SIGNAL(actionTriggered(int)), this,
               SLOT(_q_verticalScrollbarActionTriggered(int)));
    m_view->resized();
}

// Drops the view and hands the pane back to Qt's editor with an empty document. The store's text
// is not carried over: a caller that wants it must read it beforehand, as setStorage does.
void RichTextBox::leaveStore()
{
    const int oldLength = textLength();
    {
        const QScopedValueRollback moving(m_moving, true);
        // m_view is null before the destructor runs, so whatever that sets off in the pane already
        // takes the document's branch.
        delete std::exchange(m_view, nullptr);
        connect(verticalScrollBar(), SIGNAL(actionTriggered(int)), this,
                SLOT(_q_verticalScrollbarActionTriggered(int)), Qt::UniqueConnection);
        // Qt's editor lays its document out for the viewport as it is now.
        QResizeEvent resize(size(), QSize());
        // The base handler is called directly, because resizes that came while the view existed
        // were kept from it.
        QPlainTextEdit::resizeEvent(&resize);
        viewport()->update();
    }
    // The same accessible object reads the document from now on; the store's text is gone.
    PaneAccessible::announceChange(this, 0, oldLength, QString());
    // By now m_moving is restored and the pane's length is 0, which matches the removal told here.
    // Text that the caller puts in next is announced as a change of its own.
    if (oldLength > 0)
        emit contentsChange(0, oldLength, 0);
}

void RichTextBox::setStorage(Storage storage)
{
    const ProgramEdit edit(document());
    if (storage == m_storage)
        return;
    m_storage = storage;
    // Changing to Automatic moves nothing: the text stays where it is until a later change of
    // content picks a storage by size.
    const bool toStore = storage == Storage::Store && !m_view;
    const bool toDocument = storage == Storage::Document && m_view;
    if (!toStore && !toDocument)
        return;
    // The text moves to the storage chosen, with its colours.
    const QString text = Text();
    // Text and colours are read before either branch, as both of them discard the present
    // storage's content.
    const std::vector<TextStore::ColourRun> runs = colourRuns(0, textLength());
    if (toStore)
        takeIntoStore(TextStore::prepare(text, kLongestWordWrapped));
    else
        setDocumentText(text);
    for (const TextStore::ColourRun &run : runs)
        colourRanges({{run.start, run.end - run.start}}, run.colour);
}

// Replaces the pane's content with a file's. Folders, special files and files above kMaxLoadBytes
// are refused before anything is read. RTF goes into the document; plain text goes where its size
// or the storage setting sends it.
void RichTextBox::LoadFile(const QString &path)
{
    const ProgramEdit edit(document());
    const QFileInfo info(path);
    if (info.isDir())
        throw Failure::refusal(QStringLiteral("%1 is a folder, not a file").arg(path));
    // A pipe or a device would be waited on, or read, for ever.
    if (!info.isFile())
        throw Failure::refusal(QStringLiteral("%1 is not a regular file").arg(path));
    if (info.size() > kMaxLoadBytes)
        throw Failure::refusal(QStringLiteral("%1 is too large to load (%2 MB; the limit is %3 MB)")
                                   .arg(path)
                                   .arg(info.size() >> 20)
                                   .arg(kMaxLoadBytes >> 20));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure::refusal(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));

    // peek() leaves the reading position at the start, so readAll() below still gets the whole
    // file. Large RTF is not sent to the thread, since its reader fills the document itself. The
    // room asked for is three and a quarter times the file: 325 MB for one of 100 MB.
    if (info.size() > kReadAtOnce && !RtfReader::isRtf(file.peek(16))) {
        // The bytes, the text decoded from them and its index are all held for a moment.
        MemoryBudget::ensureRoomFor(info.size() * 3 + info.size() / 4,
                                    QStringLiteral("%1 (%2 MB)").arg(path).arg(info.size() >> 20));
        // The background reader opens the file itself by its path.
        file.close();
        TextStore::Prepared prepared = BackgroundWork::run(
            [path](const std::atomic<bool> &stop) { return readPlainFile(path, stop); });
        // A load replaces the content even when the new text extends the old one.
        setPreparedText(std::move(prepared));
        return;
    }

    const QByteArray bytes = file.readAll();
    // readAll() returns what it has got even when it fails, so only the error state tells a
    // partial read from a whole one.
    if (file.error() != QFileDevice::NoError)
        throw Failure::refusal(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    file.close();

    if (RtfReader::isRtf(bytes)) {
        // RTF carries formats that only the document holds, so the view is given up here even if
        // the storage is set to Store.
        if (m_view)
            leaveStore();
        document()->clear();
        RtfReader::read(bytes, *document());
        setTextCursor(QTextCursor(document()));
        setCurrentCharFormat(QTextCharFormat());
        return;
    }
    const QString text = plainTextOf(bytes, path);
    // A load replaces the content even when the new text extends the old one.
    if (m_view || m_storage == Storage::Store) {
        setPreparedText(TextStore::prepare(asPaneText(text), kLongestWordWrapped));
        return;
    }
    // With the document emptied, setText finds an old length of 0 and cannot take the file for an
    // extension of the former text. It still moves a text beyond the limits into the store.
    document()->clear();
    setText(text);
}

// Gives the text that a pane would return after loading these bytes, without needing a pane: RTF
// passes through a temporary document, other text through asPaneText.
QString RichTextBox::TextOfFile(const QByteArray &bytes, const QString &path)
{
    if (RtfReader::isRtf(bytes)) {
        QTextDocument document;
        RtfReader::read(bytes, document);
        return fromDocumentText(document.toRawText());
    }
    // Any other text comes back from a pane as Qt's document gives it back.
    return asPaneText(plainTextOf(bytes, path));
}

int RichTextBox::SelStart() const
{
    return m_view ? m_view->selectionStart() : textCursor().selectionStart();
}

// Also collapses the selection, so a range is selected by setting the start first and the length
// second; in the other order the length would be lost.
void RichTextBox::setSelStart(int start)
{
    start = qBound(0, start, textLength());
    if (m_view) {
        m_view->setSelection(start, start);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(start);
    setTextCursor(cursor);
}

int RichTextBox::SelLength() const
{
    if (m_view)
        return m_view->selectionEnd() - m_view->selectionStart();
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void RichTextBox::setSelLength(int length)
{
    const int start = SelStart();
    // A negative length counts as 0, and the end stops at the end of the text: start 8 and length
    // 5 in 10 characters select 8 to 10.
    const int end = qBound(start, start + qMax(0, length), textLength());
    if (m_view) {
        m_view->setSelection(start, end);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void RichTextBox::setSelColor(int colourValue) { setSelColor(colourFromVb(colourValue)); }

// Colours the selection if there is one; otherwise sets the colour of what is typed next. Merging
// changes only the foreground, so fonts and other formats stay.
void RichTextBox::setSelColor(const QColor &colour)
{
    const ProgramEdit edit(document());
    if (m_view) {
        if (SelLength() > 0)
            m_view->colour({{SelStart(), SelLength()}}, colour);
        else
            m_view->setTypingColour(colour);
        return;
    }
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
    const ProgramEdit edit(document());
    if (ranges.empty())
        return;
    // Keeps adaptWrapping from searching the coloured paragraphs for long words again.
    const QScopedValueRollback colouring(m_colouring, true);
    if (m_view) {
        m_view->colour(ranges, colour);
        return;
    }
    QTextCharFormat format;
    format.setForeground(colour);
    const int length = textLength();
    QTextCursor cursor(document());
    // One edit block makes the document report and lay out all the ranges together instead of once
    // per range.
    cursor.beginEditBlock();
    for (const TextRange &range : ranges) {
        const int start = qBound(0, range.start, length);
        // The end is computed from the range as given, not from the bounded start, so a range from
        // -2 of length 5 colours 0 to 3 and not 0 to 5. Ranges wholly outside come out empty and
        // are skipped.
        const int end = qBound(start, range.start + range.length, length);
        if (start == end)
            continue;
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
}

// Takes the foreground off the characters that have exactly this colour and leaves the others as
// they are.
void RichTextBox::uncolour(const QColor &colour)
{
    const ProgramEdit edit(document());
    // The fragments are found first: changing formats while walking them would merge them.
    struct Found
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    if (m_view) {
        std::vector<TextRange> ranges;
        for (const TextStore::ColourRun &run : m_view->store().runs(0, textLength())) {
            if (run.colour == colour)
                ranges.push_back({run.start, run.end - run.start});
        }
        if (ranges.empty())
            return;
        const QScopedValueRollback colouring(m_colouring, true);
        // An invalid QColor stands for no colour of its own.
        m_view->colour(std::move(ranges), QColor());
        return;
    }
    std::vector<Found> found;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            // The property has to be tested first: an unset foreground reads as a black brush, so
            // uncoloured text would otherwise match when black is taken off.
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
        // The whole format is set, not merged, because a merge can add or change a property but
        // not remove one. The format found earlier keeps everything except the foreground.
        cursor.setCharFormat(piece.format);
    }
    cursor.endEditBlock();
}

namespace {

QColor foregroundOf(const QTextCharFormat &format)
{
    // An invalid colour tells text without a foreground from text that is explicitly black.
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                            : QColor();
}

} // namespace

QColor RichTextBox::colourAt(int position) const
{
    if (position < 0 || position >= textLength())
        return {};
    if (m_view)
        return m_view->store().colourAt(position);
    const QTextBlock block = document()->findBlock(position);
    // The block's length counts its separator, so this is the separator's place: for "ab" at
    // position 0, 0 + 3 - 1 = 2.
    if (position == block.position() + block.length() - 1) {
        // A paragraph end has no fragment of its own in the public API; the next block's
        // character format is the one stored with it.
        const QTextBlock next = block.next();
        return foregroundOf(next.isValid() ? next.charFormat() : block.charFormat());
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position >= fragment.position() && position < fragment.position() + fragment.length())
            return foregroundOf(fragment.charFormat());
    }
    return {};
}

// Lists the coloured stretches between two positions, in order and cut to that range. Uncoloured
// text appears only as gaps, so copying the runs onto the same text elsewhere restores its
// colours.
std::vector<TextStore::ColourRun> RichTextBox::colourRuns(int from, int to) const
{
    from = qBound(0, from, textLength());
    to = qBound(from, to, textLength());
    if (m_view)
        return m_view->store().runs(from, to);
    std::vector<TextStore::ColourRun> runs;
    auto add = [&](int start, int end, const QColor &colour) {
        start = qMax(start, from);
        end = qMin(end, to);
        if (start >= end || !colour.isValid())
            return;
        // Fragments also break where something other than the colour changes, and at paragraph
        // ends. Touching pieces of one colour are joined: 0 to 2 and 2 to 5 become 0 to 5.
        if (!runs.empty() && runs.back().end == start && runs.back().colour == colour)
            runs.back().end = end;
        else
            runs.push_back({start, end, colour});
    };
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            add(fragment.position(), fragment.position() + fragment.length(),
                foregroundOf(fragment.charFormat()));
        }
        const QTextBlock next = block.next();
        // The separator between two blocks has its colour stored with the next block, as in
        // colourAt. Without it, a colour running over several lines would fall apart at each line
        // end.
        if (next.isValid()) {
            const int end = block.position() + block.length() - 1;
            add(end, end + 1, foregroundOf(next.charFormat()));
        }
    }
    return runs;
}

// Lines here are paragraphs, separated by carriage returns; rows made by wrapping are not counted.
int RichTextBox::lineCount() const
{
    return m_view ? m_view->store().paragraphCount() : document()->blockCount();
}

int RichTextBox::lineAt(int position) const
{
    position = qBound(0, position, textLength());
    return m_view ? m_view->store().paragraphAt(position)
                  : document()->findBlock(position).blockNumber();
}

int RichTextBox::lineStart(int line) const
{
    return m_view ? m_view->store().paragraphStart(line)
                  : document()->findBlockByNumber(line).position();
}

int RichTextBox::lineEnd(int line) const
{
    if (m_view)
        return m_view->store().paragraphEnd(line);
    const QTextBlock block = document()->findBlockByNumber(line);
    return block.position() + block.length() - 1;
}

QString RichTextBox::lineText(int line) const
{
    if (m_view)
        return m_view->store().text().mid(lineStart(line), lineEnd(line) - lineStart(line));
    return fromDocumentText(document()->findBlockByNumber(line).text());
}

// The caret is the moving end of the selection, so after a selection made backwards it equals
// SelStart().
int RichTextBox::caretPosition() const
{
    return m_view ? m_view->position() : textCursor().position();
}

void RichTextBox::moveCaret(int position)
{
    position = qBound(0, position, textLength());
    if (m_view) {
        m_view->setSelection(position, position);
        return;
    }
    // A fresh cursor has no selection, so moving the caret also drops the present one.
    QTextCursor cursor(document());
    cursor.setPosition(position);
    setTextCursor(cursor);
    ensureCursorVisible();
}

int RichTextBox::positionAt(const QPoint &viewportPoint) const
{
    return m_view ? m_view->positionAt(viewportPoint) : cursorForPosition(viewportPoint).position();
}

QRect RichTextBox::positionRect(int position) const
{
    position = qBound(0, position, textLength());
    if (m_view)
        return m_view->positionRect(position);
    QTextCursor cursor(document());
    cursor.setPosition(position);
    return cursorRect(cursor);
}

QMenu *RichTextBox::createEditMenu()
{
    return m_view ? m_view->createEditMenu(this) : createStandardContextMenu();
}

void RichTextBox::copySelection()
{
    if (m_view)
        m_view->copy();
    else
        copy();
}

void RichTextBox::setLeft(int twips)
{
    // moveLeft() shifts the rectangle and keeps its width, where QRect::setLeft() would move only
    // the edge and change the width.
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
    // Pixels are worked out anew from the stored twips at each change, so rounding does not build
    // up and the size set in twips is not lost.
    setGeometry(Twips::toPixels(m_twips.x(), m_twips.y(), m_twips.width(), m_twips.height()));
}

void RichTextBox::setAutoVerbMenu(bool on)
{
    // DefaultContextMenu brings the request to contextMenuEvent; NoContextMenu leaves it to the
    // parent widget.
    setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

// While a store holds the text, the view gets the pane's events; Qt's editor, whose document is
// empty then, gets none of those that would act on its document or its scroll bars.

bool RichTextBox::event(QEvent *event)
{
    if (m_view && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        const QPoint at = m_view->menuPoint();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        menu.setAccepted(event->isAccepted());
        // QPlainTextEdit::event is passed over on purpose: it would put the menu at the caret of
        // its own document, which is empty. The accepted flag is copied in and back out, so the
        // sender sees the outcome on its own event.
        const bool handled = QAbstractScrollArea::event(&menu);
        event->setAccepted(menu.isAccepted());
        return handled;
    }
    return QPlainTextEdit::event(event);
}

void RichTextBox::paintEvent(QPaintEvent *event)
{
    if (m_view)
        m_view->paint(event);
    else
        QPlainTextEdit::paintEvent(event);
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    // Shift+F10 opens the pane's menu at the caret, as the Menu key does.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The pane's own inputMethodQuery answers for either storage, so the caret's place is
        // right in both.
        const QPoint caret = inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, caret, mapToGlobal(caret));
        // Sent to the pane as a real event, so it passes through event() and the context menu
        // policy as one from the Menu key does.
        QCoreApplication::sendEvent(this, &menu);
        event->accept();
        return;
    }
    if (m_view)
        m_view->keyPress(event);
    else
        QPlainTextEdit::keyPressEvent(event);
}

void RichTextBox::mousePressEvent(QMouseEvent *event)
{
    if (m_view)
        m_view->mousePress(event);
    else
        QPlainTextEdit::mousePressEvent(event);
}

void RichTextBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_view)
        m_view->mouseMove(event);
    else
        QPlainTextEdit::mouseMoveEvent(event);
}

void RichTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_view)
        m_view->mouseRelease(event);
    else
        QPlainTextEdit::mouseReleaseEvent(event);
}

void RichTextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_view)
        m_view->mouseDoubleClick(event);
    else
        QPlainTextEdit::mouseDoubleClickEvent(event);
}

void RichTextBox::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_view)
        m_view->inputMethod(event);
    else
        QPlainTextEdit::inputMethodEvent(event);
}

QVariant RichTextBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (!m_view)
        return QPlainTextEdit::inputMethodQuery(query);
    // Questions about the widget itself still suit Qt's editor. Those about the text, the caret or
    // the selection go to the view, as the editor would answer from its empty document.
    switch (query) {
    case Qt::ImEnabled:
    case Qt::ImHints:
    case Qt::ImInputItemClipRectangle:
    case Qt::ImReadOnly:
        return QPlainTextEdit::inputMethodQuery(query);
    default:
        return m_view->inputMethodQuery(query);
    }
}

void RichTextBox::focusInEvent(QFocusEvent *event)
{
    // The editor handles focus in both storages; the view is told afterwards, in addition.
    QPlainTextEdit::focusInEvent(event);
    if (m_view)
        m_view->focusChanged(true);
}

void RichTextBox::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (m_view)
        m_view->focusChanged(false);
}

void RichTextBox::resizeEvent(QResizeEvent *event)
{
    if (!m_view) {
        QPlainTextEdit::resizeEvent(event);
        return;
    }
    // QPlainTextEdit's handler is skipped, as it would lay out the empty document and set the
    // scroll bars for it. leaveStore makes up for this when the document takes over again.
    QAbstractScrollArea::resizeEvent(event);
    m_view->resized();
}

void RichTextBox::showEvent(QShowEvent *event)
{
    if (m_view)
        m_view->resized();
    else
        QPlainTextEdit::showEvent(event);
}

void RichTextBox::changeEvent(QEvent *event)
{
    // The base class comes first, so that it has dealt with the new font, palette or style by the
    // time the view adapts to it.
    QPlainTextEdit::changeEvent(event);
    if (!m_view)
        return;
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        m_view->formatChanged();
        break;
    default:
        break;
    }
}

void RichTextBox::scrollContentsBy(int dx, int dy)
{
    // The distances are not passed on; the view is only told that the bars have moved.
    if (m_view)
        m_view->scrolled();
    else
        QPlainTextEdit::scrollContentsBy(dx, dy);
}

void RichTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_view) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    QMenu *menu = m_view->createEditMenu(this);
    // popup() returns at once, so the menu cannot be deleted here and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void RichTextBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_view) {
        QPlainTextEdit::dragEnterEvent(event);
        return;
    }
    // A drag that the view cannot take is not accepted here.
    if (m_view->canDrop(event->mimeData()))
        event->acceptProposedAction();
}

void RichTextBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_view) {
        QPlainTextEdit::dragMoveEvent(event);
        return;
    }
    if (m_view->canDrop(event->mimeData()))
        event->acceptProposedAction();
}

void RichTextBox::dropEvent(QDropEvent *event)
{
    if (m_view)
        m_view->drop(event);
    else
        QPlainTextEdit::dropEvent(event);
}

QMimeData *RichTextBox::createMimeDataFromSelection() const
{
    if (m_view)
        return m_view->selectionMimeData();
    // The wrapper takes ownership of Qt's copy, and the caller takes ownership of the wrapper.
    // Copying and dragging both get their data here, so Markdown is left out of either.
    return new CopyWithoutMarkdown(QPlainTextEdit::createMimeDataFromSelection());
}
