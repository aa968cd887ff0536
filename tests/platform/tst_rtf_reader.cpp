/*
 * Checks that RTF bytes become the right text and character formatting, on files from three
 * writers, small hand-written samples and damaged input. Most tests go through paneText, which
 * reads the bytes into a bare document and turns its raw text into the CR form a pane gives;
 * describe then puts the formatting of single characters into words. Others load a file into a
 * RichTextBox, which also covers the choice between RTF and plain text. The last test runs the
 * whole comparison form twice, to show that a document in RTF compares exactly like the same text
 * without formatting.
 */
#include "app/form1.h"
#include "loading/rtb_load.h"
#include "platform/rich_text_box.h"
#include "platform/rtf_reader.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/test_files.h"

#include <QElapsedTimer>
#include <QPlainTextDocumentLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <random>

namespace {

// Generous: these bounds only tell a hang from a slow machine, they measure nothing.
constexpr qint64 kHangGuardMs = 10'000;

// The macro must be a string literal, since it is joined to "/rtf/" at compile time.
QString fixturePath(const char *name)
{
    return QStringLiteral(VANTOREL_TEST_DATA "/rtf/") + QLatin1String(name);
}

// Reads the bytes as a pane's document and gives the text as the pane's Text gives it.
QString paneText(const QByteArray &bytes, QTextDocument &document)
{
    // The layout is set before reading and has the document as its parent, which deletes it.
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    RtfReader::read(bytes, document);
    // Raw text keeps no-break spaces, which toPlainText would turn into ordinary ones, and marks
    // paragraph ends with Qt's own separators, which the conversion turns into CR.
    return RichTextBox::fromDocumentText(document.toRawText());
}

// For tests that look only at the text. The other form leaves the document with the caller, who
// can then ask for its formatting.
QString paneText(const QByteArray &bytes)
{
    QTextDocument document;
    return paneText(bytes, document);
}

// The formatting of one character, in words: "" for none, else e.g. "bold red".
QString describe(const QTextDocument &document, int position)
{
    // A cursor takes only a non-const document; this one does nothing but read.
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    // charFormat describes the character before the cursor, so the one at position 0 is read from
    // position 1.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    // The order is fixed and expected values must follow it: bold, italic, underline, strike, then
    // the colour as #rrggbb. Bold red text gives "bold #ff0000".
    QStringList words;
    if (format.fontWeight() > QFont::Normal)
        words << QStringLiteral("bold");
    if (format.fontItalic())
        words << QStringLiteral("italic");
    if (format.fontUnderline())
        words << QStringLiteral("underline");
    if (format.fontStrikeOut())
        words << QStringLiteral("strike");
    // Asks whether a colour was set at all, because an unset foreground still returns a brush with
    // a colour in it. Text made black on purpose would thus show as "#000000".
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        words << format.foreground().color().name();
    return words.join(QLatin1Char(' '));
}

// Which characters of a pane are red, as '^' and '.'.
QString redMask(const RichTextBox &pane)
{
    // One mark for each character, paragraph ends included, so a position in the mask is the same
    // position in the text.
    QString mask;
    for (int i = 0; i < pane.textLength(); ++i)
        mask += pane.colourAt(i) == QColor(Qt::red) ? QLatin1Char('^') : QLatin1Char('.');
    return mask;
}

// What Find Differences leaves in the four panes.
struct ComparisonResult
{
    // Both lists are in the order of the panes, so index 2 stands for RichTextBox3 in either.
    QStringList texts;
    QStringList redMasks;
};

ComparisonResult findDifferences(const QString &path1, const QString &path2,
                                 std::unique_ptr<Form1> &form)
{
    // The form goes to the caller's pointer, which keeps its panes alive for checks after the
    // result is returned.
    form = std::make_unique<Form1>();
    form->setOptionValue(form->Option1, true);
    // Both documents have to be in place before the click, which compares them.
    RTB::LoadRTB1(*form, path1);
    RTB::LoadRTB2(*form, path2);
    form->PushButton1_Click();
    ComparisonResult result;
    for (RichTextBox *pane :
         {form->RichTextBox1, form->RichTextBox2, form->RichTextBox3, form->RichTextBox4}) {
        result.texts << pane->Text();
        result.redMasks << redMask(*pane);
    }
    return result;
}

QByteArray repeated(const QByteArray &part, int count)
{
    QByteArray bytes;
    // Reserving once avoids regrowing the array; the colour table row asks for a million copies of
    // 8 bytes.
    bytes.reserve(part.size() * count);
    for (int i = 0; i < count; ++i)
        bytes += part;
    return bytes;
}

} // namespace

// A stretch of a fixture's text and the formatting every character of it must show.
struct FormattedRun
{
    // Looked up by its first occurrence in the fixture's text, so it must not appear earlier with
    // other formatting.
    QString text;
    // In the words of describe; empty means no formatting at all.
    QString format;
};
// Lets a QVariant hold the list, which addColumn and QFETCH rely on. It has to follow the complete
// struct and stand outside any namespace.
Q_DECLARE_METATYPE(QList<FormattedRun>)

class tst_RtfReader : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void text_data();
    void text();
    void formats_data();
    void formats();
    void longRunsKeepEveryCharacter();
    void recognisesOnlyTheRtfControlWord_data();
    void recognisesOnlyTheRtfControlWord();
    void notRtfAfterAllLoadsAsPlainText();
    void malformedInputLoads_data();
    void malformedInputLoads();
    void mutatedFixturesLoad();
    void findDifferencesAsOnPlainText();

private:
    // Holds the files written by the tests; the fixtures are read where they are.
    QTemporaryDir m_dir;
};

void tst_RtfReader::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<FormattedRun>>("runs");

    // The common body of the two writers' output from source.html; each adds its own heading.
    const QString body = QStringLiteral("Release notes\r"
                                        "Plain opening line.\r"
                                        "This line has bold words in it.\r"
                                        "This whole line is red.\r"
                                        "Mixed: red part then italic and underlined.\r"
                                        "Greek: Καλημέρα κόσμε\r"
                                        "Russian: Привет, мир\r"
                                        "Chinese: 你好，世界\r"
                                        "Accents and signs: café, naïve, 5 € — “quoted”\r"
                                        "First half\r"
                                        "second half after a line break\r"
                                        "•\tList item one\r"
                                        "•\tList item two\r"
                                        "See the linked page for more.\r"
                                        "Cell A1\tCell B1\r"
                                        "Cell A2\tCell B2\r");
    const QString red = QStringLiteral("#ff0000");

    // Runs with an empty format count as much as the others: " in it." after "bold words" shows
    // that the bold ends where it should.
    QTest::newRow("LibreOffice") << fixturePath("libreoffice.rtf")
                                 << body + QStringLiteral("Closing line.\r")
                                 << QList<FormattedRun> {
                                        {QStringLiteral("Release notes"), QStringLiteral("bold")},
                                        {QStringLiteral("This line has "), {}},
                                        {QStringLiteral("bold words"), QStringLiteral("bold")},
                                        {QStringLiteral(" in it."), {}},
                                        {QStringLiteral("This whole line is red."), red},
                                        {QStringLiteral("Mixed: "), {}},
                                        {QStringLiteral("red part"), red},
                                        {QStringLiteral(" then "), {}},
                                        {QStringLiteral("italic"), QStringLiteral("italic")},
                                        {QStringLiteral("underlined"), QStringLiteral("underline")},
                                        {QStringLiteral("Russian: Привет, мир"), {}}};
    // pandoc writes no colours; its table leaves an empty paragraph of its own after the rows.
    QTest::newRow("pandoc") << fixturePath("pandoc.rtf")
                            << QStringLiteral("Comparison notes\r\r") + body
            + QStringLiteral("\rClosing line.\r")
                            << QList<FormattedRun> {
                                   {QStringLiteral("Release notes"), QStringLiteral("bold")},
                                   {QStringLiteral("bold words"), QStringLiteral("bold")},
                                   {QStringLiteral(" in it."), {}},
                                   {QStringLiteral("This whole line is red."), {}},
                                   {QStringLiteral("italic"), QStringLiteral("italic")},
                                   {QStringLiteral("underlined"), QStringLiteral("underline")}};
    // enscript ends every line with \line and writes its Latin-1 input bytes as they are.
    QTest::newRow("enscript")
        << fixturePath("enscript.rtf")
        << QStringLiteral("/* Checks the café price */\r"
                          "int price(void)\r"
                          "{\r"
                          "    return 5; /* euros */\r"
                          "}\r")
        << QList<FormattedRun> {
               {QStringLiteral("/* Checks the café price */"), QStringLiteral("italic #b22222")},
               {QStringLiteral("int"), QStringLiteral("bold #228b22")},
               {QStringLiteral("("), {}},
               {QStringLiteral("return"), QStringLiteral("bold #a020f0")},
               {QStringLiteral(" 5; "), {}},
               {QStringLiteral("/* euros */"), QStringLiteral("italic #b22222")}};
}

void tst_RtfReader::fixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QList<FormattedRun>, runs);

    RichTextBox pane;
    pane.setText(QStringLiteral("previous content"));
    // Colours "previous", so that the checks of unformatted runs would catch red left from the old
    // content.
    pane.colourRanges({{0, 8}}, Qt::red);
    pane.LoadFile(file);
    QCOMPARE(pane.Text(), text);

    for (const FormattedRun &run : runs) {
        const int start = int(text.indexOf(run.text));
        QVERIFY2(start >= 0, qPrintable(run.text));
        // Checks character by character, so a failure names the exact one and its place in the
        // run.
        for (int i = start; i < start + run.text.size(); ++i)
            QVERIFY2(describe(*pane.document(), i) == run.format,
                     qPrintable(QStringLiteral("'%1' at %2 of '%3' is '%4', expected '%5'")
                                    .arg(text.at(i))
                                    .arg(i - start)
                                    .arg(run.text, describe(*pane.document(), i), run.format)));
    }
    // The pane's own red, the one the comparison paints, reads the file's red.
    if (file.endsWith(QLatin1String("libreoffice.rtf"))) {
        const int red = int(text.indexOf(QLatin1String("red part")));
        QCOMPARE(pane.colourAt(red), QColor(Qt::red));
        // The blank before "red part" has no colour, so the red starts at the right character.
        QVERIFY(!pane.colourAt(red - 1).isValid());
    }
}

void tst_RtfReader::text_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // The space after each of these words belongs to the word, so none of them reaches the text.
    QTest::newRow("par, line, sect and tab")
        << QByteArray(R"({\rtf1 a\par b\line c\sect d\tab e})") << QStringLiteral("a\rb\rc\rd\te");
    // A back-slash before CR LF makes one paragraph end, not two: the CR completes it and the LF
    // is then a raw line end and dropped.
    QTest::newRow("back-slash line end is a paragraph, raw line ends are nothing")
        << QByteArray("{\\rtf1 a\r\nb\\\nc\\\r\nd}") << QStringLiteral("ab\rc\rd");
    // Of the two spaces after \b the first ends the word and the second is text, hence the leading
    // blank in the result.
    QTest::newRow("one space after a word is its delimiter")
        << QByteArray(R"({\rtf1 \b  bold\b0 x\par})") << QStringLiteral(" boldx\r");
    // The last three stand for the no-break space, the soft hyphen and the no-break hyphen.
    QTest::newRow("escaped characters")
        << QByteArray(R"({\rtf1 \\ \{x\} \~\-\_})") << QStringLiteral("\\ {x} \u00A0\u00AD\u2011");
    QTest::newRow("symbol words") << QByteArray(
        R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})")
                                  << QStringLiteral("—–•‘’“”");
    QTest::newRow("hex escapes in Windows-1252")
        << QByteArray(R"({\rtf1\ansi caf\'e9 \'80\'93x\'94})") << QStringLiteral("café €“x”");
    // Bytes above 127 go through the same code page as hex escapes, so 0xE9 alone is é.
    QTest::newRow("raw 8-bit text")
        << QByteArray("{\\rtf1\\ansi caf\xe9}") << QStringLiteral("café");
    // 0x9A is š in Windows-1252 too; it is 0xE8, č here and è there, that proves the right page
    // was used.
    QTest::newRow("ansicpg 1250") << QByteArray(R"({\rtf1\ansi\ansicpg1250 \'9a\'e8})")
                                  << QStringLiteral("šč");
    QTest::newRow("ansicpg 1251") << QByteArray(R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})")
                                  << QStringLiteral("При");
    QTest::newRow("ansicpg 1253") << QByteArray(R"({\rtf1\ansi\ansicpg1253 \'e1\'e2})")
                                  << QStringLiteral("αβ");
    QTest::newRow("ansicpg 1254") << QByteArray(R"({\rtf1\ansi\ansicpg1254 \'fe\'f0})")
                                  << QStringLiteral("şğ");
    QTest::newRow("ansicpg 1255") << QByteArray(R"({\rtf1\ansi\ansicpg1255 \'e0\'e1})")
                                  << QStringLiteral("אב");
    QTest::newRow("ansicpg 1256") << QByteArray(R"({\rtf1\ansi\ansicpg1256 \'c7\'e1})")
                                  << QStringLiteral("ال");
    QTest::newRow("ansicpg 1257") << QByteArray(R"({\rtf1\ansi\ansicpg1257 \'e0\'f0})")
                                  << QStringLiteral("ąš");
    QTest::newRow("ansicpg 1258") << QByteArray(R"({\rtf1\ansi\ansicpg1258 \'80\'d5})")
                                  << QStringLiteral("€Ơ");
    // Each escape gives one byte and each character needs two: 82 A0 is あ and 82 A2 is い. Bytes
    // must therefore be gathered before decoding.
    QTest::newRow("double-byte code page keeps pairs")
        << QByteArray(R"({\rtf1\ansi\ansicpg932 \'82\'a0\'82\'a2 x})") << QStringLiteral("あい x");
    // In \f1 charset 204 makes CF a П. \f0 names no charset, so E9 follows the document's page
    // 1252 as é. In the inner group \f2 is Greek and E1 is α; after its brace \f0 is back and the
    // same byte is á.
    QTest::newRow("font charset overrides the document code page") << QByteArray(
        R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}{\f1\fcharset204 )"
        R"(Arial Cyr;}{\f2\fcharset161 Arial Greek;}}\f1 \'cf\f0 \'e9{\f2 \'e1}\'e1})")
                                                                   << QStringLiteral("Пéαá");
    // \f0 reads E8 as è. \plain goes to font 1, named by \deff1, whose charset 238 reads the same
    // byte as č.
    QTest::newRow("\\plain returns to the default font")
        << QByteArray(R"({\rtf1\ansi\deff1{\fonttbl{\f0 A;}{\f1\fcharset238 B;}}\f0 \'e8\plain )"
                      R"(\'e8})")
        << QStringLiteral("èč");
    QTest::newRow("unicode with one fallback character")
        << QByteArray(R"({\rtf1 caf\u233?s \u8364\'80!})") << QStringLiteral("cafés €!");
    QTest::newRow("\\uc2 skips two, \\uc0 none")
        << QByteArray(R"({\rtf1\uc2 \u8364\'80\'80x\uc0 \u8364 y})") << QStringLiteral("€x€y");
    QTest::newRow("\\uc belongs to its group")
        << QByteArray(R"({\rtf1 {\uc2\u233 xx}\u233 yz})") << QStringLiteral("ééz");
    // Three characters are due, but the closing brace ends the skipping at once and "ab" is kept.
    QTest::newRow("fallback skipping stops at a brace")
        << QByteArray(R"({\rtf1\uc3 {\u233}ab})") << QStringLiteral("éab");
    // The parameter is a signed 16-bit number: -3913 + 65536 = 61623, which is U+F0B7. 55357 and
    // 56832 are the two halves of one emoji and must be joined although a fallback stands between
    // them.
    QTest::newRow("negative unicode and surrogate pairs")
        << QByteArray(R"({\rtf1 \u-3913?\u55357?\u56832?})") << QStringLiteral("\uF0B7😀");
    // A surrogate without its partner becomes U+FFFD. Codes 0, 7 and the escaped 0D vanish, 9
    // stays a tab, and 8232, the Unicode line separator, ends a line.
    QTest::newRow("lone surrogate and control characters")
        << QByteArray(R"({\rtf1\uc0 \u55357 a\u0 b\u7 c\u9 d\'0de\u8232 f})")
        << QStringLiteral("\uFFFDabc\tde\rf");
    QTest::newRow("destinations skipped") << QByteArray(
        R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1;}{\stylesheet{\s0 Normal;}})"
        R"({\info{\title T}{\author A}}{\*\generator G;}{\header H}{\footer F}a)"
        R"({\footnote N}b{\pict\pngblip 0102}c{\*\unknown z{\par}}d{\*\bkmkstart x}e})")
                                          << QStringLiteral("abcde");
    // The instruction with the address goes, while the result stays, even from a nested group.
    QTest::newRow("fields keep their result")
        << QByteArray(R"({\rtf1 see {\field{\*\fldinst HYPERLINK "http://x/"}{\fldrslt )"
                      R"({\ul the page}}} now})")
        << QStringLiteral("see the page now");
    QTest::newRow("list text kept") << QByteArray(R"({\rtf1{\listtext\f1 \u8226\'95\tab}Item\par})")
                                    << QStringLiteral("•\tItem\r");
    // The six bytes after \bin6 are }, NUL, {, back-slash, } and b; the next brace really closes
    // the picture. \bin3 then takes "x}y". Counting is the only way past such data, as its braces
    // mean nothing.
    static const char kBinary[] = "{\\rtf1 a{\\pict\\bin6 }\0{\\}b}c\\bin3 x}yd}";
    // The size comes from the array, less its closing NUL, because the data has a NUL of its own.
    QTest::newRow("binary data skipped, braces in it too")
        << QByteArray(kBinary, sizeof kBinary - 1) << QStringLiteral("acd");
    // A hidden \par must go too, or an empty line would appear between a and b.
    QTest::newRow("hidden text dropped")
        << QByteArray(R"({\rtf1 a{\v hidden\par}b\v c\v0 d})") << QStringLiteral("abd");
    // A tab stands between cells, with none after the last. In the second row \par has already
    // ended the line after C2 and the other cell is empty, so neither a tab nor an empty line is
    // added.
    QTest::newRow("table: cells by tabs, rows by line ends")
        << QByteArray(
               R"({\rtf1\trowd\cellx1\cellx2\pard\intbl A\cell B\cell\row)"
               R"(\trowd\cellx1\cellx2{\pard\intbl C1\par C2\par}\cell\cell\row\pard after\par})")
        << QStringLiteral("A\tB\rC1\rC2\rafter\r");
    // The first closing brace at the outer level ends the reading, whatever follows it.
    QTest::newRow("document ends with its outer group")
        << QByteArray(R"({\rtf1 a}b{\rtf1 c})") << QStringLiteral("a");
    QTest::newRow("enscript's version-less header")
        << QByteArray(R"({\rtf\ansi\deff0 x\line})") << QStringLiteral("x\r");
}

void tst_RtfReader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(paneText(rtf), text);
}

void tst_RtfReader::formats_data()
{
    // One entry for each character of the text, counting paragraph ends.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("formats");

    const QString bold = QStringLiteral("bold");
    QTest::newRow("bold on and off") << QByteArray(R"({\rtf1 a\b b\b0 c\b1 d})")
                                     << QStringLiteral("abcd") << QStringList {{}, bold, {}, bold};
    // A double underline is reported as a plain one.
    QTest::newRow("italic, underline and their ends")
        << QByteArray(R"({\rtf1\i a\i0 b\ul c\ul0 d\uldb e\ulnone f\strike g})")
        << QStringLiteral("abcdefg")
        << QStringList {QStringLiteral("italic"),    {}, QStringLiteral("underline"), {},
                        QStringLiteral("underline"), {}, QStringLiteral("strike")};
    // The inner group adds underline to what it inherits, and each brace undoes only what its own
    // group set.
    QTest::newRow("a group's end restores the format")
        << QByteArray(R"({\rtf1 {\b\i a{\ul b}c}d})") << QStringLiteral("abcd")
        << QStringList {QStringLiteral("bold italic"),
                        QStringLiteral("bold italic underline"),
                        QStringLiteral("bold italic"),
                        {}};
    QTest::newRow("\\plain resets the character format")
        << QByteArray(R"({\rtf1{\colortbl;\red255\green0\blue0;}\b\cf1 a\plain b})")
        << QStringLiteral("ab") << QStringList {QStringLiteral("bold #ff0000"), {}};
    // The table starts with an empty entry, so index 0 is the default colour, 1 is red and 2 is
    // blue. Indexes 9 and -1 are not in the table and take the default as well.
    QTest::newRow("colours from the table; 0 and unknown indexes are the default colour")
        << QByteArray(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
                      R"(a\cf1 r\cf2 b\cf0 n\cf9 x\cf-1 y})")
        << QStringLiteral("arbnxy")
        << QStringList {{}, QStringLiteral("#ff0000"), QStringLiteral("#0000ff"), {}, {}, {}};
    // Without the leading semicolon the green entry itself is number 0, and \cf0 must use it.
    QTest::newRow("a first entry that names a colour is colour 0")
        << QByteArray(R"({\rtf1{\colortbl\red0\green128\blue0;}\cf0 g})") << QStringLiteral("g")
        << QStringList {QStringLiteral("#008000")};
    // The third entry is for the CR, which carries formatting like any character.
    QTest::newRow("\\pard keeps the character format")
        << QByteArray(R"({\rtf1\b a\par\pard b})") << QStringLiteral("a\rb")
        << QStringList {bold, bold, bold};
    // 1,000 levels are within the depth limit, so each has its own state; the 5,000 of the next
    // row are past it.
    QTest::newRow("deep groups keep their own format")
        << "{\\rtf1 " + QByteArray(1000, '{') + "\\b a" + QByteArray(1000, '}') + "b}"
        << QStringLiteral("ab") << QStringList {bold, {}};
    // Past the depth limit groups share one state: a format set there would outlive its group.
    QTest::newRow("formatting beyond the depth limit is ignored, never leaked")
        << "{\\rtf1 " + QByteArray(5000, '{') + "\\b a\\plain\\i" + QByteArray(5000, '}') + "b}"
        << QStringLiteral("ab") << QStringList {{}, {}};
}

void tst_RtfReader::formats()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QStringList, formats);
    QTextDocument document;
    // Comparing the text first makes the loop's positions valid: a wrong length ends the test
    // here, before the list of formats is indexed.
    QCOMPARE(paneText(rtf, document), text);
    for (int i = 0; i < text.size(); ++i)
        QVERIFY2(
            describe(document, i) == formats.at(i),
            qPrintable(QStringLiteral("character %1 is '%2'").arg(i).arg(describe(document, i))));
}

void tst_RtfReader::longRunsKeepEveryCharacter()
{
    // Long runs go to the document in pieces; no piece may cut a character in two, neither a
    // double-byte character nor a UTF-16 pair.
    const int filler = (1 << 20) - 1;
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932 " + QByteArray(filler, 'a')
        + R"(\'82\'a0\u55357?\u56832?\'82\'a0)" + QByteArray(filler, 'b') + R"(\u55357?\u56832?})";
    const QString text = paneText(rtf);
    // Two fillers and 6 more: one for each あ and two for each emoji, which takes two UTF-16 units.
    QCOMPARE(text.size(), 2 * filler + 6);
    QCOMPARE(text.mid(filler, 4), QStringLiteral("あ😀あ"));
    QCOMPARE(text.right(3), QStringLiteral("b😀"));
    // With the length already right, this shows that no piece of the run was lost or repeated in
    // place of other text.
    QCOMPARE(text.count(QLatin1Char('a')), filler);
}

// The word ends at the first byte that is not a letter, or with the data. In "{\rtf1" the digit
// ends it, while in "{\rtfoo" the letters run on and make another word. Nothing may come before
// the brace, and case matters.
void tst_RtfReader::recognisesOnlyTheRtfControlWord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("rtf");
    QTest::newRow("version 1") << QByteArray("{\\rtf1\\ansi x}") << true;
    QTest::newRow("no version") << QByteArray("{\\rtf\\ansi x}") << true;
    QTest::newRow("only the start") << QByteArray("{\\rtf") << true;
    QTest::newRow("a longer word") << QByteArray("{\\rtfoo} notes") << false;
    QTest::newRow("leading space") << QByteArray(" {\\rtf1 x}") << false;
    QTest::newRow("other case") << QByteArray("{\\RTF1 x}") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_RtfReader::recognisesOnlyTheRtfControlWord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, rtf);
    QCOMPARE(RtfReader::isRtf(bytes), rtf);
}

void tst_RtfReader::notRtfAfterAllLoadsAsPlainText()
{
    const QString path = m_dir.filePath(QStringLiteral("notes.txt"));
    // The back-slashes must show as typed, "\b" included, while the line ends still become CR as
    // in other plain text.
    TestFiles::write(path, "{\\rtfoo is how the macro starts}\r\nsecond \\b line\n");
    RichTextBox pane;
    pane.LoadFile(path);
    QCOMPARE(pane.Text(), QStringLiteral("{\\rtfoo is how the macro starts}\rsecond \\b line\r"));
}

// Damaged input still loads and gives what can be read; no row expects a failure. The expected
// texts fix how much survives.
void tst_RtfReader::malformedInputLoads_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // The end of the data closes whatever groups are open.
    QTest::newRow("groups never closed")
        << QByteArray(R"({\rtf1 {\b a{\i b)") << QStringLiteral("ab");
    QTest::newRow("too many closing braces")
        << QByteArray(R"({\rtf1 a}}}}b)") << QStringLiteral("a");
    QTest::newRow("only the header") << QByteArray(R"({\rtf1)") << QString();
    // "\pa" is a complete but unknown word, so it is dropped and not shown as text.
    QTest::newRow("cut inside a control word")
        << QByteArray(R"({\rtf1 ab\pa)") << QStringLiteral("ab");
    // An escape needs two hex digits. With fewer, only the \' goes and what follows stays as text,
    // as in the row with "zz" below.
    QTest::newRow("cut inside a hex escape")
        << QByteArray(R"({\rtf1 a\'4)") << QStringLiteral("a4");
    QTest::newRow("cut after a back-slash") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
    QTest::newRow("broken hex escape") << QByteArray(R"({\rtf1 a\'zzb})") << QStringLiteral("azzb");
    QTest::newRow("cut inside a skipped group")
        << QByteArray(R"({\rtf1 a{\*\x b)") << QStringLiteral("a");
    QTest::newRow("cut inside the font table")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset)") << QString();
    static const char kControls[] = "{\\rtf1 a\0b\x01\x7f c\\'81\\'9d}";
    // Controls in the text are dropped, and so are the bytes 81 and 9D, which Windows-1252 assigns
    // to no character. The space between them stays.
    QTest::newRow("NUL and control bytes in text")
        << QByteArray(kControls, sizeof kControls - 1) << QStringLiteral("ab c");
    // Numbers too big for an int must neither stop the reader nor cost any text.
    QTest::newRow("huge parameters")
        << QByteArray(R"({\rtf1{\colortbl;\red99999999999999999999;}\cf2147483647 x)"
                      R"(\cf-99999999999999999999 y\f99999999999 z\b-99999999999999 w})")
        << QStringLiteral("xyzw");
    // The count would swallow everything, but skipping still ends at the group's brace, and d is
    // shown.
    QTest::newRow("huge \\uc") << QByteArray(R"({\rtf1 {\uc99999999999999999999\u233 abc}d})")
                               << QStringLiteral("éd");
    // The large value shows as U+FFFF and the negative one as nothing. Each still takes the ? as
    // its fallback.
    QTest::newRow("huge \\u") << QByteArray(R"({\rtf1 \u99999999999999?x\u-99999999999999?y})")
                              << QStringLiteral("\uFFFFxy");
    // The length reaches past the end of the data, so everything after the word is skipped. A
    // negative length, in the next row, skips nothing.
    QTest::newRow("huge \\bin") << QByteArray(R"({\rtf1 a\bin99999999999999999999 b})")
                                << QStringLiteral("a");
    QTest::newRow("negative \\bin") << QByteArray(R"({\rtf1 a\bin-5 b})") << QStringLiteral("ab");
    // An unknown charset gives way to the document's code page, in which E9 is é.
    QTest::newRow("huge font and charset numbers")
        << QByteArray(R"({\rtf1{\fonttbl{\f-2147483648\fcharset2147483647 x;}}\f-2147483648 )"
                      R"(\'e9})")
        << QStringLiteral("é");
    // A word of a million letters is one unknown word, and the space after it is still its
    // delimiter.
    QTest::newRow("endless control word")
        << "{\\rtf1 \\" + QByteArray(1 << 20, 'x') + " a}" << QStringLiteral("a");
    QTest::newRow("endless parameter")
        << "{\\rtf1 \\b" + QByteArray(1 << 20, '9') + " a}" << QStringLiteral("a");
    // Meant for a reader that calls itself for each group, which could run out of stack here.
    // "after" shows that the braces were counted correctly all the way back.
    QTest::newRow("100000 nested groups around text")
        << "{\\rtf1 " + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + " after}"
        << QStringLiteral("deep after");
    QTest::newRow("100000 nested groups never closed")
        << "{\\rtf1 " + repeated("{\\b ", 100000) + "x" << QStringLiteral("x");
    // Past the limit a skipped group must still be skipped and must end at its own brace: "hidden"
    // goes, b stays, and c after 5,000 closings is still inside the document.
    QTest::newRow("text and skipped groups beyond the depth limit") << "{\\rtf1 "
            + QByteArray(5000, '{') + "\\b a{\\*\\x hidden}b" + QByteArray(5000, '}')
            + "c}" << QStringLiteral("abc");
    // Groups inside skipped data have to be counted too, or the picture would end at the first
    // closing brace.
    QTest::newRow("100000 nested groups inside a skipped group")
        << "{\\rtf1{\\pict" + QByteArray(100000, '{') + QByteArray(100000, '}') + "}after}"
        << QStringLiteral("after");
    QTest::newRow("a million colour table entries")
        << "{\\rtf1{\\colortbl" + repeated("\\red255;", 1000000) + "}\\cf2 r}"
        << QStringLiteral("r");
}

void tst_RtfReader::malformedInputLoads()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QElapsedTimer timer;
    timer.start();
    // The reading happens inside this comparison, so the timer, started before it, covers the
    // whole of it.
    QCOMPARE(paneText(rtf), text);
    QVERIFY2(timer.elapsed() < kHangGuardMs, qPrintable(QString::number(timer.elapsed())));
}

void tst_RtfReader::mutatedFixturesLoad()
{
    // Seeded, so a failure comes back on every run; the bytes are those that steer the reader.
    std::mt19937 random(20240611);
    // Draws use sizeof less 1, which leaves out the string's closing NUL.
    static constexpr char kAlphabet[] = "{}\\'*;0123456789-abuvcfinpr \x80\xff\r\n";
    // Gives 0 to bound - 1, and 0 when the bound is 0, which keeps the range valid for an array
    // that edits have emptied. All choices come from the one generator, so adding or removing a
    // draw changes every edit after it.
    const auto pick = [&random](qsizetype bound) {
        return std::uniform_int_distribution<qsizetype>(0, qMax<qsizetype>(0, bound - 1))(random);
    };
    for (const char *name : {"libreoffice.rtf", "pandoc.rtf", "enscript.rtf"}) {
        const QByteArray original = TestFiles::read(fixturePath(name));
        QVERIFY(!original.isEmpty());
        for (int round = 0; round < 200; ++round) {
            // Each round starts from the intact file, so damage does not pile up beyond its own 1
            // to 8 edits.
            QByteArray bytes = original;
            const int edits = 1 + int(pick(8));
            for (int e = 0; e < edits; ++e) {
                const qsizetype at = pick(bytes.size());
                switch (pick(4)) {
                case 0: // a stray byte
                    bytes.insert(at, kAlphabet[pick(sizeof kAlphabet - 1)]);
                    break;
                case 1: // a piece lost
                    // Takes 1 to 64 bytes, or fewer where the data ends sooner. This is how the
                    // array can become empty.
                    bytes.remove(at, 1 + pick(64));
                    break;
                case 2: // a piece doubled
                    bytes.insert(at, bytes.mid(at, 1 + pick(64)));
                    break;
                default: // a byte changed
                    // Inserting and removing at 0 work on an empty array, but writing a byte needs
                    // one to be there.
                    if (at < bytes.size())
                        bytes[at] = kAlphabet[pick(sizeof kAlphabet - 1)];
                    break;
                }
            }
            // About one round in four also loses its tail, anywhere from the last byte to the
            // whole file.
            if (pick(4) == 0)
                bytes.truncate(pick(bytes.size()));
            QElapsedTimer timer;
            timer.start();
            // Nobody knows the right text of a damaged file, so only two things are asked: that
            // reading ends, and that the text is not longer than the data.
            const QString text = paneText(bytes);
            QVERIFY2(timer.elapsed() < kHangGuardMs, name);
            // Every character that the reader shows comes from at least one byte of the file.
            QVERIFY2(text.size() <= bytes.size(),
                     qPrintable(QStringLiteral("%1 round %2").arg(QLatin1String(name)).arg(round)));
        }
    }
}

void tst_RtfReader::findDifferencesAsOnPlainText()
{
    // Declared before the forms, so it is there for everything they do and outlives them. Its list
    // is checked at the end.
    ScriptedDialogs dialogs;
    // Document 1 is pandoc's file (bold and italic runs, no colour of its own), document 2 the
    // same text as plain text with some lines changed, dropped and added.
    const QString rtfPath = fixturePath("pandoc.rtf");
    // Takes the text from the RTF file itself, so the plain copy of document 1 has the same
    // characters and the two comparisons differ only in formatting.
    RichTextBox reader;
    reader.LoadFile(rtfPath);
    const QString text1 = reader.Text();
    QString text2 = text1;
    // One line is dropped, one changed and one added, so each kind of difference occurs once.
    text2.replace(QStringLiteral("Plain opening line.\r"), QString())
        .replace(QStringLiteral("Привет, мир"), QStringLiteral("Привет!"))
        .append(QStringLiteral("An added line\r"));
    const QString plainPath1 = m_dir.filePath(QStringLiteral("document1.txt"));
    const QString plainPath2 = m_dir.filePath(QStringLiteral("document2.txt"));
    // The text has CR line ends, which loading accepts as they are, so the pane shows it
    // unchanged.
    TestFiles::write(plainPath1, text1.toUtf8());
    TestFiles::write(plainPath2, text2.toUtf8());

    std::unique_ptr<Form1> plainForm;
    const ComparisonResult plain = findDifferences(plainPath1, plainPath2, plainForm);
    std::unique_ptr<Form1> rtfForm;
    // Document 2 is the same plain file both times; only the form of document 1 differs.
    const ComparisonResult rich = findDifferences(rtfPath, plainPath2, rtfForm);

    QCOMPARE(rich.texts, plain.texts);
    QCOMPARE(rich.redMasks, plain.redMasks);
    // These are the lines of document 1 that document 2 lacks, in their own order: the dropped one
    // and the old form of the changed one. The added line belongs to document 2 and is not among
    // them.
    QCOMPARE(rich.texts.at(2), QStringLiteral("Plain opening line.\rRussian: Привет, мир\r"));
    // Equal masks would also match if nothing had been coloured, so at least one red character is
    // required.
    QVERIFY(rich.redMasks.at(0).contains(QLatin1Char('^')));
    // The red of a difference joins the file's own formatting instead of replacing it.
    const int bold = int(text1.indexOf(QLatin1String("bold words")));
    const int red = int(text1.indexOf(QLatin1String("Russian")));
    // This line is the same in both documents and keeps its bold without any red. The Russian line
    // had no formatting and differs, so red is all it shows.
    QCOMPARE(describe(*rtfForm->RichTextBox1->document(), bold), QStringLiteral("bold"));
    QCOMPARE(describe(*rtfForm->RichTextBox1->document(), red), QStringLiteral("#ff0000"));
    // Neither loading nor comparing may have shown a message.
    QVERIFY(dialogs.messages.isEmpty());
}

// The panes and forms are widgets and need the application object that this sets up first.
QTEST_MAIN(tst_RtfReader)
#include "tst_rtf_reader.moc"
