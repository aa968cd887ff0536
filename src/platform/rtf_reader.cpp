#include "platform/rtf_reader.h"

#include "platform/rtf_codepages.h"
#include "platform/rtf_tokenizer.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace RtfReader {

namespace {

constexpr QChar kParagraphEnd(0x2029);

// Groups nested deeper than this share the state of the deepest kept group, so that a file of
// endless braces costs neither stack nor unbounded memory. Real documents stay far below it.
constexpr std::size_t kMaxGroupDepth = 1024;
// Text goes to the document in chunks of about this many characters: each chunk in one insert
// of plain text, then its formatted runs in one format change each. Unformatted text, most of a
// document, thus costs the document nothing per run, and no second copy of a huge text is held.
constexpr qsizetype kChunkLength = qsizetype(1) << 20;
// Tables grow with the file only up to these sizes; entries beyond them are ignored.
constexpr qsizetype kMaxColours = 1 << 16;
constexpr qsizetype kMaxFonts = 1 << 16;

// How the text of a group is used.
enum class Destination : unsigned char { Text, FontTable, ColourTable };

// The character formatting that the panes show.
struct RunFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QRgb colour = 0;
    bool hasColour = false;
    friend bool operator==(const RunFormat &, const RunFormat &) = default;

    QTextCharFormat toCharFormat() const
    {
        // Only what the file sets is stored, so that unformatted text has the same empty
        // format as text loaded from a plain file.
        QTextCharFormat format;
        if (bold)
            format.setFontWeight(QFont::Bold);
        if (italic)
            format.setFontItalic(true);
        if (underline)
            format.setFontUnderline(true);
        if (strikeOut)
            format.setFontStrikeOut(true);
        if (hasColour)
            format.setForeground(QColor::fromRgb(colour));
        return format;
    }
};

struct GroupState
{
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool hidden = false;
    bool inTable = false;
    int colourIndex = 0;
    int font = -1; // -1: the document's default font
    int unicodeFallback = 1; // \ucN: characters that follow each \uN for other readers

    void resetCharacterFormat()
    {
        bold = italic = underline = strikeOut = hidden = false;
        colourIndex = 0;
        font = -1;
    }
};

// The control words that this reader acts on; every other word changes nothing it shows.
enum class Word : unsigned char {
    Unknown,
    Character, // a word that stands for one character
    Paragraph, // \par, \line, \sect: see read()
    ParagraphDefaults,
    InTable,
    Unicode,
    Cell,
    Row,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    StrikeOut,
    Hidden,
    Colour,
    Font,
    Plain,
    UnicodeFallback,
    FontTable,
    ColourTable,
    SkippedDestination,
    AnsiCodePage,
    Ansi,
    Mac,
    Pc,
    Pca,
    DefaultFont,
    Charset,
    FontCodePage,
    Red,
    Green,
    Blue,
};

struct WordInfo
{
    Word word = Word::Unknown;
    char16_t character = 0;
};

WordInfo lookUp(QByteArrayView name)
{
    static const QHash<QByteArrayView, WordInfo> words = [] {
        QHash<QByteArrayView, WordInfo> table;
        const auto add = [&table](std::initializer_list<QByteArrayView> names, Word word,
                                  char16_t character = 0) {
            for (const QByteArrayView name : names)
                table.insert(name, {word, character});
        };
        add({"par", "line", "sect"}, Word::Paragraph);
        add({"pard"}, Word::ParagraphDefaults);
        add({"intbl"}, Word::InTable);
        add({"tab"}, Word::Character, u'\t');
        add({"emdash"}, Word::Character, 0x2014);
        add({"endash"}, Word::Character, 0x2013);
        add({"bullet"}, Word::Character, 0x2022);
        add({"lquote"}, Word::Character, 0x2018);
        add({"rquote"}, Word::Character, 0x2019);
        add({"ldblquote"}, Word::Character, 0x201C);
        add({"rdblquote"}, Word::Character, 0x201D);
        add({"emspace"}, Word::Character, 0x2003);
        add({"enspace"}, Word::Character, 0x2002);
        add({"qmspace"}, Word::Character, 0x2005);
        add({"zwj"}, Word::Character, 0x200D);
        add({"zwnj"}, Word::Character, 0x200C);
        add({"ltrmark"}, Word::Character, 0x200E);
        add({"rtlmark"}, Word::Character, 0x200F);
        add({"u"}, Word::Unicode);
        add({"cell", "nestcell"}, Word::Cell);
        add({"row", "nestrow"}, Word::Row);
        add({"b"}, Word::Bold);
        add({"i"}, Word::Italic);
        add({"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth",
             "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",
             "ulwave"},
            Word::Underline);
        add({"ulnone"}, Word::UnderlineNone);
        add({"strike", "striked"}, Word::StrikeOut);
        add({"v"}, Word::Hidden);
        add({"cf"}, Word::Colour);
        add({"f"}, Word::Font);
        add({"plain"}, Word::Plain);
        add({"uc"}, Word::UnicodeFallback);
        add({"fonttbl"}, Word::FontTable);
        add({"colortbl"}, Word::ColourTable);
        // Groups whose content is not document text: tables of the file's own, metadata,
        // pictures and objects, page furniture, notes and comments, field instructions.
        add({"aftncn",    "aftnsep",   "aftnsepc",   "annotation",   "atnauthor",
             "atndate",   "atnicn",    "atnid",      "atnparent",    "atnref",
             "atntime",   "atrfend",   "atrfstart",  "author",       "bkmkend",
             "bkmkstart", "buptim",    "category",   "comment",      "company",
             "creatim",   "datastore", "do",         "doccomm",      "falt",
             "filetbl",   "fldinst",   "footer",     "footerf",      "footerl",
             "footerr",   "footnote",  "ftncn",      "ftnsep",       "ftnsepc",
             "generator", "header",    "headerf",    "headerl",      "headerr",
             "hlinkbase", "info",      "keywords",   "latentstyles", "listoverridetable",
             "listtable", "manager",   "nonshppict", "objclass",     "objdata",
             "objname",   "operator",  "pict",       "pn",           "pntxta",
             "pntxtb",    "printim",   "private",    "revtbl",       "revtim",
             "rsidtbl",   "rxe",       "stylesheet", "subject",      "tc",
             "template",  "themedata", "title",      "txe",          "xe",
             "xmlnstbl"},
            Word::SkippedDestination);
        add({"ansicpg"}, Word::AnsiCodePage);
        add({"ansi"}, Word::Ansi);
        add({"mac"}, Word::Mac);
        add({"pc"}, Word::Pc);
        add({"pca"}, Word::Pca);
        add({"deff"}, Word::DefaultFont);
        add({"fcharset"}, Word::Charset);
        add({"cpg"}, Word::FontCodePage);
        add({"red"}, Word::Red);
        add({"green"}, Word::Green);
        add({"blue"}, Word::Blue);
        return table;
    }();
    return words.value(name);
}

class Reader
{
public:
    Reader(QByteArrayView bytes, QTextDocument &document)
        : m_tokens(bytes)
        , m_cursor(&document)
    {
        m_cursor.movePosition(QTextCursor::End);
    }

    void run();

private:
    void openGroup();
    void closeGroup();
    void controlWord(const RtfTokenizer::Token &token);
    void documentWord(WordInfo info, bool hasParameter, int parameter);
    void fontTableWord(Word word, int parameter);
    void colourTableWord(Word word, int parameter);
    void controlSymbol(char symbol);
    void text(QByteArrayView bytes);
    void hexByte(unsigned char byte);
    void startSkipping() { m_skipNesting = 1; }

    GroupState &state() { return m_stack.back(); }
    bool frozen() const { return m_overflow > 0; }
    bool takesText() const
    {
        return m_stack.back().destination == Destination::Text && !m_stack.back().hidden;
    }
    // Consumes one character of the fallback that follows a \uN; true when it was one.
    bool skipFallback()
    {
        if (m_fallbackLeft <= 0)
            return false;
        --m_fallbackLeft;
        return true;
    }

    int currentCodePage() const;
    RunFormat currentFormat() const;
    void prepareAppend();
    void appendBytes(QByteArrayView bytes);
    void appendChar(QChar c);
    void paragraphEnd();
    void flushBytes();
    void closeRun();
    void flushChunk();
    void flushChunkWhenLong();

    RtfTokenizer m_tokens;
    QTextCursor m_cursor;
    RtfCodePages::Decoder m_decoder;

    std::vector<GroupState> m_stack;
    qint64 m_overflow = 0; // groups opened beyond kMaxGroupDepth and not closed yet
    qint64 m_skipNesting = 0; // > 0 while inside a skipped group: its depth
    int m_fallbackLeft = 0;
    bool m_done = false;

    int m_documentCodePage = 1252;
    int m_defaultFont = -1;
    QHash<int, int> m_fontCodePages;
    int m_fontBeingDefined = -1;
    QList<QColor> m_colours;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourGiven = false;

    // Breaks inside a table wait for what follows them: a cell's last paragraph end is the cell
    // break, and the break after a row's last cell is the row's end.
    int m_pendingCellBreaks = 0;
    bool m_cellParagraphPending = false;
    QByteArray m_bytes;
    int m_bytesCodePage = 1252;
    // The text read but not yet in the document, and where in it each formatted run lies.
    struct Span
    {
        qsizetype start = 0;
        qsizetype length = 0;
        RunFormat format;
    };
    QString m_chunk;
    std::vector<Span> m_spans;
    qsizetype m_runStart = 0;
    RunFormat m_runFormat;
};

void Reader::run()
{
    m_cursor.beginEditBlock();
    while (!m_done) {
        const RtfTokenizer::Token token = m_tokens.next();
        using Kind = RtfTokenizer::Kind;
        if (token.kind == Kind::End)
            break;
        if (m_skipNesting > 0) {
            // Only braces and binary data matter inside a skipped group.
            if (token.kind == Kind::GroupOpen) {
                ++m_skipNesting;
            } else if (token.kind == Kind::GroupClose) {
                if (--m_skipNesting == 0)
                    closeGroup();
            } else if (token.kind == Kind::ControlWord && token.name == "bin") {
                m_tokens.skipBytes(token.parameter);
            }
            continue;
        }
        switch (token.kind) {
        case Kind::GroupOpen:
            m_fallbackLeft = 0;
            openGroup();
            break;
        case Kind::GroupClose:
            m_fallbackLeft = 0;
            closeGroup();
            break;
        case Kind::ControlWord:
            controlWord(token);
            break;
        case Kind::ControlSymbol:
            if (!skipFallback())
                controlSymbol(token.symbol);
            break;
        case Kind::HexByte:
            if (!skipFallback())
                hexByte(token.byte);
            break;
        case Kind::Text:
            text(token.text);
            break;
        case Kind::End:
            break;
        }
    }
    if (m_cellParagraphPending) {
        flushBytes();
        m_chunk.append(kParagraphEnd);
    }
    flushChunk();
    m_cursor.endEditBlock();
}

void Reader::openGroup()
{
    if (m_stack.empty()) {
        m_stack.emplace_back();
    } else if (m_stack.size() < kMaxGroupDepth && !frozen()) {
        m_stack.push_back(m_stack.back());
    } else {
        ++m_overflow;
    }
}

void Reader::closeGroup()
{
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (!m_stack.empty())
        m_stack.pop_back();
    // The document ends where its outermost group does; what follows is not part of it.
    if (m_stack.empty())
        m_done = true;
}

void Reader::controlWord(const RtfTokenizer::Token &token)
{
    if (token.name == "bin") {
        // Binary data is never text, not even a fallback character.
        m_tokens.skipBytes(token.parameter);
        return;
    }
    if (m_stack.empty() || skipFallback())
        return;
    const WordInfo info = lookUp(token.name);
    if (info.word == Word::Unknown)
        return;
    switch (state().destination) {
    case Destination::Text:
        documentWord(info, token.hasParameter, token.parameter);
        break;
    case Destination::FontTable:
        fontTableWord(info.word, token.parameter);
        break;
    case Destination::ColourTable:
        colourTableWord(info.word, token.parameter);
        break;
    }
}

void Reader::documentWord(WordInfo info, bool hasParameter, int parameter)
{
    // Past the depth limit a group has no state of its own, so nothing may change the shared
    // one; text, breaks and skipped destinations are still read as usual.
    if (frozen()) {
        switch (info.word) {
        case Word::Character:
        case Word::Paragraph:
        case Word::Unicode:
        case Word::Cell:
        case Word::Row:
            break;
        case Word::FontTable:
        case Word::ColourTable:
        case Word::SkippedDestination:
            startSkipping();
            return;
        default:
            return;
        }
    }
    GroupState &s = state();
    const bool on = !hasParameter || parameter != 0;
    switch (info.word) {
    case Word::Unknown:
        break;
    case Word::Character:
        appendChar(QChar(info.character));
        break;
    case Word::Paragraph:
        if (s.inTable && takesText())
            m_cellParagraphPending = true;
        else
            paragraphEnd();
        break;
    case Word::ParagraphDefaults:
        s.inTable = false;
        break;
    case Word::InTable:
        s.inTable = true;
        break;
    case Word::Unicode:
        // The parameter is a signed 16-bit UTF-16 unit: \u-3913 is U+F0B7.
        appendChar(QChar(static_cast<char16_t>(parameter & 0xFFFF)));
        m_fallbackLeft = s.unicodeFallback;
        break;
    case Word::Cell:
        // Cells are separated by a tab.
        if (takesText()) {
            m_cellParagraphPending = false;
            ++m_pendingCellBreaks;
        }
        break;
    case Word::Row:
        m_pendingCellBreaks = 0;
        m_cellParagraphPending = false;
        paragraphEnd();
        break;
    case Word::Bold:
        s.bold = on;
        break;
    case Word::Italic:
        s.italic = on;
        break;
    case Word::Underline:
        s.underline = on;
        break;
    case Word::UnderlineNone:
        s.underline = false;
        break;
    case Word::StrikeOut:
        s.strikeOut = on;
        break;
    case Word::Hidden:
        s.hidden = on;
        break;
    case Word::Colour:
        s.colourIndex = parameter;
        break;
    case Word::Font:
        s.font = parameter;
        break;
    case Word::Plain:
        s.resetCharacterFormat();
        break;
    case Word::UnicodeFallback:
        s.unicodeFallback = qMax(0, parameter);
        break;
    case Word::FontTable:
        s.destination = Destination::FontTable;
        break;
    case Word::ColourTable:
        s.destination = Destination::ColourTable;
        m_colours.clear();
        m_colourGiven = false;
        break;
    case Word::SkippedDestination:
        startSkipping();
        break;
    case Word::AnsiCodePage:
        m_documentCodePage = parameter;
        break;
    case Word::Ansi:
        m_documentCodePage = 1252;
        break;
    case Word::Mac:
        m_documentCodePage = 10000;
        break;
    case Word::Pc:
        m_documentCodePage = 437;
        break;
    case Word::Pca:
        m_documentCodePage = 850;
        break;
    case Word::DefaultFont:
        m_defaultFont = parameter;
        break;
    case Word::Charset:
    case Word::FontCodePage:
    case Word::Red:
    case Word::Green:
    case Word::Blue:
        break;
    }
}

void Reader::fontTableWord(Word word, int parameter)
{
    switch (word) {
    case Word::Font:
        m_fontBeingDefined = parameter;
        break;
    case Word::Charset:
    case Word::FontCodePage: {
        if (m_fontBeingDefined < 0
            || (!m_fontCodePages.contains(m_fontBeingDefined)
                && m_fontCodePages.size() >= kMaxFonts))
            return;
        // An explicit code page wins over the one that the character set implies.
        if (word == Word::FontCodePage)
            m_fontCodePages.insert(m_fontBeingDefined, parameter);
        else if (!m_fontCodePages.contains(m_fontBeingDefined))
            m_fontCodePages.insert(m_fontBeingDefined, RtfCodePages::fromCharset(parameter));
        break;
    }
    case Word::SkippedDestination:
        startSkipping();
        break;
    default:
        break;
    }
}

void Reader::colourTableWord(Word word, int parameter)
{
    const int component = qBound(0, parameter, 255);
    switch (word) {
    case Word::Red:
        m_red = component;
        break;
    case Word::Green:
        m_green = component;
        break;
    case Word::Blue:
        m_blue = component;
        break;
    default:
        return;
    }
    m_colourGiven = true;
}

void Reader::controlSymbol(char symbol)
{
    if (m_stack.empty())
        return;
    switch (symbol) {
    case '*':
        // An optional destination: nothing this reader shows is written as one.
        startSkipping();
        break;
    case '\\':
    case '{':
    case '}':
        if (takesText())
            appendChar(QLatin1Char(symbol));
        break;
    case '~':
        appendChar(QChar(0x00A0));
        break;
    case '-':
        appendChar(QChar(0x00AD));
        break;
    case '_':
        appendChar(QChar(0x2011));
        break;
    case '\t':
        appendChar(QLatin1Char('\t'));
        break;
    case '\n':
    case '\r':
        paragraphEnd();
        break;
    default:
        break;
    }
}

void Reader::text(QByteArrayView bytes)
{
    if (m_stack.empty())
        return;
    if (m_fallbackLeft > 0) {
        const qsizetype skipped = qMin<qsizetype>(m_fallbackLeft, bytes.size());
        m_fallbackLeft -= static_cast<int>(skipped);
        bytes = bytes.sliced(skipped);
        if (bytes.isEmpty())
            return;
    }
    switch (state().destination) {
    case Destination::Text:
        if (!state().hidden)
            appendBytes(bytes);
        break;
    case Destination::FontTable:
        // Font names are not needed; a ';' ends the font being defined.
        if (bytes.contains(';'))
            m_fontBeingDefined = -1;
        break;
    case Destination::ColourTable:
        for (const char c : bytes) {
            if (c != ';')
                continue;
            if (m_colours.size() < kMaxColours)
                m_colours.append(m_colourGiven ? QColor(m_red, m_green, m_blue) : QColor());
            m_red = m_green = m_blue = 0;
            m_colourGiven = false;
        }
        break;
    }
}

void Reader::hexByte(unsigned char byte)
{
    if (m_stack.empty() || !takesText())
        return;
    const char c = static_cast<char>(byte);
    appendBytes(QByteArrayView(&c, 1));
}

int Reader::currentCodePage() const
{
    const GroupState &s = m_stack.back();
    const int font = s.font >= 0 ? s.font : m_defaultFont;
    const int codePage = m_fontCodePages.value(font, RtfCodePages::kDocument);
    return codePage == RtfCodePages::kDocument ? m_documentCodePage : codePage;
}

RunFormat Reader::currentFormat() const
{
    const GroupState &s = m_stack.back();
    RunFormat format {
        .bold = s.bold, .italic = s.italic, .underline = s.underline, .strikeOut = s.strikeOut};
    if (s.colourIndex >= 0 && s.colourIndex < m_colours.size()) {
        const QColor colour = m_colours.at(s.colourIndex);
        if (colour.isValid()) {
            format.colour = colour.rgb();
            format.hasColour = true;
        }
    }
    return format;
}

// Makes the pending run take text in the current format.
void Reader::prepareAppend()
{
    const RunFormat format = currentFormat();
    if (!(format == m_runFormat)) {
        closeRun();
        m_runFormat = format;
    }
    if (m_cellParagraphPending) {
        flushBytes();
        m_chunk.append(kParagraphEnd);
        m_cellParagraphPending = false;
    }
    if (m_pendingCellBreaks > 0) {
        flushBytes();
        m_chunk.append(QString(m_pendingCellBreaks, QLatin1Char('\t')));
        m_pendingCellBreaks = 0;
    }
}

void Reader::appendBytes(QByteArrayView bytes)
{
    prepareAppend();
    const int codePage = currentCodePage();
    // A byte below 0x80 is never the first half of a double-byte character, so a long byte
    // run is decoded there without cutting a character in two.
    if (!m_bytes.isEmpty()
        && (codePage != m_bytesCodePage
            || (m_bytes.size() >= kChunkLength && static_cast<uchar>(m_bytes.back()) < 0x80)))
        flushBytes();
    m_bytesCodePage = codePage;
    m_bytes.append(bytes);
}

void Reader::appendChar(QChar c)
{
    if (!takesText())
        return;
    prepareAppend();
    flushBytes();
    m_chunk.append(c);
    flushChunkWhenLong();
}

void Reader::paragraphEnd()
{
    if (!takesText())
        return;
    prepareAppend();
    flushBytes();
    m_chunk.append(kParagraphEnd);
    flushChunkWhenLong();
}

void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    m_chunk.append(m_decoder.decode(m_bytesCodePage, m_bytes));
    m_bytes.resize(0);
    flushChunkWhenLong();
}

void Reader::flushChunkWhenLong()
{
    // Never between the two halves of a UTF-16 pair that \u writes one by one.
    if (m_chunk.size() >= kChunkLength && !m_chunk.back().isHighSurrogate())
        flushChunk();
}

// Keeps what \uN and \'hh can write from reaching the document as anything but text: a half of
// a UTF-16 pair on its own is no character, control characters (C0, DEL, C1) other than the tab
// show nothing, the document's own frame markers are not text, and a line separator is a line
// end like \line. Works on the text from position start on, in place.
void sanitise(QString &text, qsizetype start)
{
    if (start >= text.size())
        return;
    QChar *out = text.data() + start;
    const QChar *in = out;
    const QChar *end = text.constData() + text.size();
    for (; in != end; ++in) {
        const QChar c = *in;
        const char16_t u = c.unicode();
        if ((u >= 0xA0 && u < 0x2028) || (u >= 0x2030 && u < 0xD800) || (u >= 0x20 && u < 0x7F)) {
            *out++ = c; // the common case, decided at once
        } else if (c.isHighSurrogate() && in + 1 != end && (in + 1)->isLowSurrogate()) {
            *out++ = c;
            *out++ = *++in;
        } else if (c.isSurrogate()) {
            *out++ = QChar::ReplacementCharacter;
        } else if ((c.category() == QChar::Other_Control && u != u'\t') || u == 0xFDD0
                   || u == 0xFDD1) {
            continue;
        } else if (c == QChar::LineSeparator) {
            *out++ = kParagraphEnd;
        } else {
            *out++ = c;
        }
    }
    text.truncate(out - text.constData());
}

// Ends the run of the current format at the end of the pending text.
void Reader::closeRun()
{
    flushBytes();
    sanitise(m_chunk, m_runStart);
    const qsizetype length = m_chunk.size() - m_runStart;
    if (length > 0 && !(m_runFormat == RunFormat {}))
        m_spans.push_back({m_runStart, length, m_runFormat});
    m_runStart = m_chunk.size();
}

void Reader::flushChunk()
{
    closeRun();
    if (m_chunk.isEmpty())
        return;
    const int base = m_cursor.position();
    m_cursor.insertText(m_chunk, QTextCharFormat());
    QTextCursor formatter(m_cursor.document());
    RunFormat last;
    QTextCharFormat charFormat;
    for (const Span &span : m_spans) {
        if (!(span.format == last)) {
            last = span.format;
            charFormat = span.format.toCharFormat();
        }
        formatter.setPosition(base + int(span.start));
        formatter.setPosition(base + int(span.start + span.length), QTextCursor::KeepAnchor);
        formatter.setCharFormat(charFormat);
    }
    m_chunk.resize(0);
    m_spans.clear();
    m_runStart = 0;
}

} // namespace

bool isRtf(const QByteArray &bytes)
{
    // "{\rtf" must be the control word rtf itself (normally \rtf1), not the start of a longer
    // word: "{\rtfm..." is some other text that happens to start with a brace.
    static constexpr QByteArrayView kStart("{\\rtf");
    if (!bytes.startsWith(kStart))
        return false;
    if (bytes.size() == kStart.size())
        return true;
    const char next = bytes.at(kStart.size());
    return !((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'));
}

void read(const QByteArray &bytes, QTextDocument &document)
{
    Reader reader(bytes, document);
    reader.run();
}

} // namespace RtfReader
